package.cpath = './?.so' require('mod') package.loadlib('probe.so', 'f')
