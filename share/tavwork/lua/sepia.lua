-- Sepia toning.
--   slider 1: strength, 0 (unchanged) to 1 (full tone)
local amount = math.max(0, math.min(1, sliderVal1))
for y = bound_y0, bound_y1 do
    for x = bound_x0, bound_x1 do
        local r, g, b = get_rgb(x, y)
        local tr = math.min(1, 0.393 * r + 0.769 * g + 0.189 * b)
        local tg = math.min(1, 0.349 * r + 0.686 * g + 0.168 * b)
        local tb = math.min(1, 0.272 * r + 0.534 * g + 0.131 * b)
        set_rgb(x, y, r + (tr - r) * amount, g + (tg - g) * amount, b + (tb - b) * amount)
    end
end
