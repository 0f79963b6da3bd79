local n = 0 load(function() n = n + 1 if n == 1 then return '\27Lua' end end)
