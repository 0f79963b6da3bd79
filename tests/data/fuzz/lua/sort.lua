table.sort({5, 3, 1, 4, 2}, function(a, b) return true end)
