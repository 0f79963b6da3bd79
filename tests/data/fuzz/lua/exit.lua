pcall(os.exit, 77) os.exit(1)
