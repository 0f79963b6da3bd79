-- Invert: every colour byte c becomes 255 - c; transparency stays as it was.
-- Colours arrive as byte / 255 and are stored as trunc(value x 255), so half a step is added to land
-- on the exact byte.
local half = 0.5 / 255
for y = bound_y0, bound_y1 do
    for x = bound_x0, bound_x1 do
        local r, g, b = get_rgb(x, y)
        set_rgb(x, y, 1 - r + half, 1 - g + half, 1 - b + half)
    end
end
