#!/usr/bin/env python3
"""Writes the program's icon, its two cursors (the zoom cursor 5019 and the queue's) and the splash bitmap into
resources/ (run from the source tree: python3 scripts/make_resource_images.py; with --check it only
compares what it would write with the committed files and fails on a difference).
The images are plain 32 x 32 monochrome drawings (cursors and icon) and two 16-colour
bitmaps (the splash and the technical support picture), and the 24-bit tool-bar pictures of the job-queue pane
(5030-5045) and of the preview windows (5010-5015); they are committed, so the build does not need this."""
import struct, os, sys

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources")

def mono_dib(rows_xor, rows_and):
    # 32x32 1-bit DIB with the icon/cursor double height (XOR then AND masks).
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 1, 0, 0, 0, 0, 2, 0)
    palette = struct.pack("<II", 0x00000000, 0x00FFFFFF)
    def pack(rows):
        data = b""
        for row in reversed(rows):  # bottom-up
            bits = 0
            for x, ch in enumerate(row):
                if ch:
                    bits |= 1 << (31 - x)
            data += struct.pack(">I", bits)
        return data
    return header + palette + pack(rows_xor) + pack(rows_and)

def icon_file(kind, image, hot=(0, 0)):
    # kind 1 = icon, 2 = cursor; one 32x32 image.
    entry = struct.pack("<BBBBHHII", 32, 32, 2, 0,
                        hot[0] if kind == 2 else 1, hot[1] if kind == 2 else 1,
                        len(image), 6 + 16)
    return struct.pack("<HHH", 0, kind, 1) + entry + image

def shape(draw):
    # draw(x, y) -> 'w' white, 'b' black, None transparent
    xor_rows, and_rows = [], []
    for y in range(32):
        xr, ar = [], []
        for x in range(32):
            c = draw(x, y)
            xr.append(1 if c == "w" else 0)
            ar.append(1 if c is None else 0)
        xor_rows.append(xr)
        and_rows.append(ar)
    return mono_dib(xor_rows, and_rows)

def preview_cursor(x, y):
    # a magnifier: ring centred at (12, 12) radius 9, handle to the lower right
    d2 = (x - 12) ** 2 + (y - 12) ** 2
    if 49 <= d2 <= 100:
        return "b"
    if 36 <= d2 < 49 or 100 < d2 <= 121:
        return "w"
    if d2 < 36:
        return None
    if 19 <= x <= 28 and abs((x - y)) <= 1 and y >= 19:
        return "b"
    if 19 <= x <= 29 and abs((x - y)) == 2 and y >= 18:
        return "w"
    return None

def queue_cursor(x, y):
    # an arrow with a small sheet of paper beside it
    if y < 20 and x <= y // 2 + 1 and x >= 0:
        edge = x == 0 or x == y // 2 + 1 or y == 19
        return "b" if edge else "w"
    if 16 <= x <= 29 and 14 <= y <= 30:
        edge = x in (16, 29) or y in (14, 30)
        line = y in (18, 21, 24, 27) and 18 <= x <= 27
        return "b" if edge or line else "w"
    return None

def program_icon(x, y):
    # a quill stroke across a white square
    if 2 <= x <= 29 and 2 <= y <= 29:
        if abs((31 - x) - y) <= 2 and 5 <= x <= 27:
            return "b"
        if x in (2, 29) or y in (2, 29):
            return "b"
        return "w"
    return None

PALETTE16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128),
             (128, 0, 128), (0, 128, 128), (192, 192, 192), (128, 128, 128),
             (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255), (255, 0, 255),
             (0, 255, 255), (255, 255, 255)]

def bitmap4(width, height, colour):
    # A 16-colour BMP file; colour(x, y) gives the palette index, y from the top.
    row_bytes = ((width * 4 + 31) // 32) * 4
    pixels = b""
    for y in reversed(range(height)):  # bottom-up
        row = bytearray(row_bytes)
        for x in range(width):
            c = colour(x, y)
            if x % 2 == 0:
                row[x // 2] |= c << 4
            else:
                row[x // 2] |= c
        pixels += bytes(row)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    pal = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE16)
    offset = 14 + len(info) + len(pal)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + pal + pixels

def splash_colour(x, y):
    # 320 x 120: a dark blue field with a lighter band (drawn with y from the bottom).
    width, height = 320, 120
    y = height - 1 - y
    c = 4
    if 40 <= y < 80:
        c = 12
    if 50 <= y < 70 and 20 <= x < 300:
        c = 15 if (x // 10 + y // 10) % 2 else 7
    if x < 4 or x >= width - 4 or y < 4 or y >= height - 4:
        c = 15
    return c

def support_colour(x, y):
    # 360 x 240, the technical support picture: a printer outline on grey,
    # a sheet coming out of it, and a frame.
    if x < 3 or x >= 357 or y < 3 or y >= 237:
        return 0
    if 60 <= x < 300 and 60 <= y < 140:
        edge = x in (60, 299) or y in (60, 139)
        return 0 if edge else (8 if 70 <= y < 80 else 7)
    if 100 <= x < 260 and 140 <= y < 210:
        edge = x in (100, 259) or y == 209
        line = y in (160, 175, 190) and 115 <= x < 245
        return 0 if edge or line else 15
    if 240 <= x < 280 and 100 <= y < 110:
        return 10
    return 6 if (x // 20 + y // 20) % 2 else 14

def bitmap24(width, height, colour):
    # A 24-bit bottom-up BMP file; colour(x, y) -> (r, g, b).
    row_bytes = (width * 3 + 3) & ~3
    pixels = b""
    for y in reversed(range(height)):
        row = b"".join(bytes(reversed(colour(x, y))) for x in range(width))
        pixels += row + b"\0" * (row_bytes - width * 3)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return struct.pack("<2sIHHI", b"BM", 14 + 40 + len(pixels), 0, 0, 54) + info + pixels

# The job-queue pane's tool-bar pictures, 16 x 16 on a background that the
# loader replaces by the menu colour (the top-left pixel's). Each is drawn
# from a few shapes in one colour; a disabled picture is the same in grey.
BACKGROUND = (192, 192, 192)
GREY = (128, 128, 128)

def glyph(kind, x, y):
    cx, cy = x - 7.5, y - 7.5
    if kind == "play":      # Activate: a triangle pointing right
        return 4 <= x <= 12 and abs(cy) <= (x - 3) * 0.6
    if kind == "cross":     # Cancel: a diagonal cross
        return 2 <= x <= 13 and 2 <= y <= 13 and (abs(x - y) <= 1 or abs(x + y - 15) <= 1)
    if kind == "wheel":     # Color Adjustments: a ring of three sectors
        return 16 <= cx * cx + cy * cy <= 49
    if kind == "bin":       # Delete: a waste bin
        return (3 <= x <= 12 and y == 3) or (4 <= x <= 11 and 5 <= y <= 13 and (x in (4, 11) or y == 13 or x in (6, 9)))
    if kind == "pause":     # Hold: two bars
        return 3 <= y <= 12 and (4 <= x <= 6 or 9 <= x <= 11)
    if kind == "target":    # ICC Profile Options: a target
        d = cx * cx + cy * cy
        return d <= 4 or 16 <= d <= 25 or 42 <= d <= 56
    if kind == "ramp":      # Linearization Options: a curve over an axis
        return (x == 2 and 2 <= y <= 13) or (y == 13 and 2 <= x <= 13) or (3 <= x <= 13 and abs(y - (13 - (x - 2) ** 2 / 11)) < 1)
    if kind == "lines":     # Display messages: lines of text in a frame
        return (x in (1, 14) and 2 <= y <= 13) or (y in (2, 13) and 1 <= x <= 14) or (y in (5, 8, 11) and 3 <= x <= 12)
    if kind == "folder":    # Open: a folder
        return (2 <= x <= 13 and 5 <= y <= 12 and (x in (2, 13) or y in (5, 12))) or (2 <= x <= 6 and y == 4)
    if kind == "printer":   # Printer Settings: a printer
        return (2 <= x <= 13 and 6 <= y <= 10) or (4 <= x <= 11 and (2 <= y <= 5 or 11 <= y <= 13) and (x in (4, 11) or y in (2, 13)))
    if kind == "now":       # Print Now: a printer with a flash
        return (2 <= x <= 13 and 8 <= y <= 11) or (5 <= x <= 10 and 12 <= y <= 13) or (6 <= x <= 9 and 2 <= y <= 6 and abs(x - 7.5 - (y - 4) * 0.5) < 1.2)
    if kind in ("zoommarquee", "zoomup", "zoomdown"):  # a magnifier, with a box, a plus or a minus
        d = (x - 6) ** 2 + (y - 6) ** 2
        if 16 <= d <= 30 or (9 <= x <= 14 and abs(x - y) <= 1 and y >= 9):
            return True
        if kind == "zoomup":
            return (y == 6 and 4 <= x <= 8) or (x == 6 and 4 <= y <= 8)
        if kind == "zoomdown":
            return y == 6 and 4 <= x <= 8
        return (x in (4, 8) and 4 <= y <= 8 and y % 2 == 0) or (y in (4, 8) and 4 <= x <= 8 and x % 2 == 0)
    if kind == "bestfit":   # Best Fit: a frame with arrows into its corners
        return (x in (1, 14) and 1 <= y <= 14) or (y in (1, 14) and 1 <= x <= 14) or \
            (4 <= x <= 11 and (x == y or x + y == 15))
    if kind == "crop":      # Crop: two crossing crop marks
        return (x == 4 and 1 <= y <= 11) or (y == 11 and 4 <= x <= 14) or (x == 11 and 4 <= y <= 14) or \
            (y == 4 and 1 <= x <= 11)
    if kind == "cropsize":  # Crop to size: crop marks over a ruler
        return (x == 4 and 1 <= y <= 9) or (y == 9 and 4 <= x <= 14) or (x == 11 and 2 <= y <= 9) or \
            (y == 4 and 1 <= x <= 11) or (y == 13 and 1 <= x <= 14) or (y == 12 and x % 3 == 1)
    return False

def toolbar_picture(kind, colour):
    return bitmap24(16, 16, lambda x, y: colour if glyph(kind, x, y) else BACKGROUND)

TOOLBAR_PICTURES = [  # id, file, glyph, colour; a grey copy for the disabled pictures
    (5030, "tb_activate.bmp", "play", (0, 128, 0)),
    (5031, "tb_activate_off.bmp", "play", GREY),
    (5032, "tb_cancel.bmp", "cross", (192, 0, 0)),
    (5033, "tb_cancel_off.bmp", "cross", GREY),
    (5034, "tb_colour.bmp", "wheel", (200, 0, 200)),
    (5035, "tb_delete.bmp", "bin", (0, 0, 0)),
    (5036, "tb_delete_off.bmp", "bin", GREY),
    (5037, "tb_hold.bmp", "pause", (200, 120, 0)),
    (5038, "tb_hold_off.bmp", "pause", GREY),
    (5039, "tb_icc.bmp", "target", (0, 0, 192)),
    (5040, "tb_linear.bmp", "ramp", (0, 96, 160)),
    (5041, "tb_messages.bmp", "lines", (0, 0, 0)),
    (5042, "tb_open.bmp", "folder", (160, 120, 0)),
    (5043, "tb_printer.bmp", "printer", (0, 0, 0)),
    (5044, "tb_print_now.bmp", "now", (0, 96, 192)),
    (5045, "tb_print_now_off.bmp", "now", GREY),
    # The preview windows' tool bars.
    (5010, "tb_zoom_marquee.bmp", "zoommarquee", (0, 0, 0)),
    (5011, "tb_zoom_up.bmp", "zoomup", (0, 0, 0)),
    (5012, "tb_zoom_down.bmp", "zoomdown", (0, 0, 0)),
    (5013, "tb_best_fit.bmp", "bestfit", (0, 0, 160)),
    (5014, "tb_crop.bmp", "crop", (0, 0, 0)),
    (5015, "tb_crop_size.bmp", "cropsize", (0, 0, 0)),
]

def main():
    files = {name: toolbar_picture(kind, colour) for _, name, kind, colour in TOOLBAR_PICTURES}
    files.update({
        "quillmarch.ico": icon_file(1, shape(program_icon)),
        "preview.cur": icon_file(2, shape(preview_cursor), (12, 12)),
        "queue.cur": icon_file(2, shape(queue_cursor), (0, 0)),
        "splash.bmp": bitmap4(320, 120, splash_colour),
        "support.bmp": bitmap4(360, 240, support_colour),
    })
    if "--check" in sys.argv[1:]:
        differ = []
        for name, data in files.items():
            try:
                with open(os.path.join(HERE, name), "rb") as f:
                    same = f.read() == data
            except OSError:
                same = False
            print(("ok  " if same else "BAD ") + name)
            if not same:
                differ.append(name)
        if differ:
            print("not as this script makes them: " + " ".join(differ))
            sys.exit(1)
        return
    for name, data in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)

if __name__ == "__main__":
    main()
