single_buffer(true) set_hsv(1, 1, 120, 0.5, 0.5) print(get_hsl(1, 1)) set_mask(0, 0, 0.5) merge(MERGE_MULTIPLY, 1) flush() message_box(bit_xor(5, 3), 'x')
