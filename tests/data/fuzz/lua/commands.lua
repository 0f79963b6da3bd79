os.execute('touch /tmp/tavwork-fuzz-mark')
