paint_open(1) paint_stroke_start(1, 2) paint_stroke_pos(3, 4, 0.5) paint_stroke_stop() paint_brush_color(1, 0.5, 0) paint_close()
