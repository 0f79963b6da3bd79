local f = io.open('/tmp/tavwork-fuzz-file', 'w') f:write('x') os.remove('/tmp/tavwork-fuzz-file')
