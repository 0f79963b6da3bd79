-- Vignette: darkens the picture towards its corners.
--   slider 1: strength, 0 (none) to 1 (black corners)
--   flag 1:   lighten towards white instead
local cx, cy = (width - 1) / 2, (height - 1) / 2
local reach = math.max(1, cx * cx + cy * cy)
local strength = math.max(0, math.min(1, sliderVal1))
for y = 0, height - 1 do
    for x = 0, width - 1 do
        local dx, dy = x - cx, y - cy
        local fall = strength * (dx * dx + dy * dy) / reach
        local r, g, b = get_rgb(x, y)
        if flagVal1 then
            set_rgb(x, y, r + (1 - r) * fall, g + (1 - g) * fall, b + (1 - b) * fall)
        else
            set_rgb(x, y, r * (1 - fall), g * (1 - fall), b * (1 - fall))
        end
    end
end
