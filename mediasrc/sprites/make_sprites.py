#!/usr/bin/env python3
"""Writes the sprite packs the engine asks for by name into media/ ("tspr" files).

Each pack is made from ordinary images: the PNG files in mediasrc/sprites/images/<pack>/,
one a frame, named <frame number>.png, listed with their hotspots in packs.txt. Edit an
image (or add one and a line in packs.txt) and run the command again to remake the packs.
The images are drawn by ImageMagick when they are missing, so a fresh tree makes them too.

Fonts are rendered from the DejaVu fonts (Debian package fonts-dejavu-core) with
ImageMagick: frame i is the character 32 + i, its width the glyph's advance, its hotspot
the top left.

  font_system   DejaVu Sans 11 pixels, white (tinted by the drawing colour)
  font_base     DejaVu Sans 14 pixels, white (particle text)
  font_title    DejaVu Serif Bold 18 pixels, white
  font_large    DejaVu Serif Bold 40 pixels, white (the title screen's heading)

The demo game's location pages are painted like the skins, one pack each, stretched over the
page: "backdrop_hillside" (a hill with a round door at dusk) and "backdrop_burrow" (the room
inside it), "backdrop_pond" (the pond beside the hill, with the puzzle's standing stone) and
"backdrop_maze" (the tunnels under the hill, the corridors where the maze page's paths run).
Their horizon lies where the pages' cameras see the ground's horizon, so the figure stands on
the painted ground. The pond page's own pieces: the water ("pond_water", rippled), the reeds
("reeds", swaying), the puzzle's stones ("puzzle_pieces") and the stair the stone opens
("stair_hole").

Run from anywhere: python3 mediasrc/sprites/make_sprites.py
"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MEDIA = os.path.join(HERE, os.pardir, os.pardir, "media")
IMAGES = os.path.join(HERE, "images")
FONTS = "/usr/share/fonts/truetype/dejavu"
sys.dont_write_bytecode = True  # keeps the source tree free of __pycache__
sys.path.insert(0, HERE)
import tspr  # noqa: E402

# The maze page's corridors in page pixels, as its paths list them (media/game/maze.tjml).
MAZE_CORRIDORS = [
    [(120, 560), (120, 460), (300, 460)],
    [(300, 460), (300, 560), (520, 560)],
    [(300, 460), (300, 360)],
    [(300, 360), (160, 360), (160, 280)],
    [(300, 360), (480, 360)],
    [(480, 360), (480, 460), (660, 460)],
    [(480, 360), (480, 280), (640, 280)],
    [(660, 460), (660, 560), (760, 560)],
]

# What each missing image is drawn as: size and ImageMagick drawing arguments.
BEVEL = ["-fill", "#9a9aa8", "-stroke", "#3a3a48"]
SHAPES = {
    "raised": ("64x24", BEVEL + ["-draw", "roundrectangle 0,0 63,23 5,5"]),
    "pressed": ("64x24", ["-fill", "#6a6a78", "-stroke", "#2a2a38", "-draw", "roundrectangle 0,0 63,23 5,5"]),
    "hover": ("64x24", ["-fill", "#b0b0c4", "-stroke", "#3a3a48", "-draw", "roundrectangle 0,0 63,23 5,5"]),
    "disabled": ("64x24", ["-fill", "#5a5a5a80", "-stroke", "#30303080", "-draw", "roundrectangle 0,0 63,23 5,5"]),
    "small": ("16x16", BEVEL + ["-draw", "roundrectangle 0,0 15,15 3,3"]),
    "small_pressed": ("16x16", ["-fill", "#6a6a78", "-stroke", "#2a2a38", "-draw", "roundrectangle 0,0 15,15 3,3"]),
    "arrow_up": ("16x16", BEVEL + ["-draw", "roundrectangle 0,0 15,15 3,3", "-fill", "#202028",
                                   "-draw", "polygon 4,11 12,11 8,4"]),
    "arrow_down": ("16x16", BEVEL + ["-draw", "roundrectangle 0,0 15,15 3,3", "-fill", "#202028",
                                     "-draw", "polygon 4,5 12,5 8,12"]),
    "arrow_left": ("16x16", BEVEL + ["-draw", "roundrectangle 0,0 15,15 3,3", "-fill", "#202028",
                                     "-draw", "polygon 11,4 11,12 4,8"]),
    "arrow_right": ("16x16", BEVEL + ["-draw", "roundrectangle 0,0 15,15 3,3", "-fill", "#202028",
                                      "-draw", "polygon 5,4 5,12 12,8"]),
    "thumb": ("12x20", BEVEL + ["-draw", "roundrectangle 0,0 11,19 3,3"]),
    "track": ("8x8", ["-fill", "#404050", "-draw", "rectangle 0,0 7,7"]),
    "box": ("14x14", ["-fill", "#e8e8f0", "-stroke", "#3a3a48", "-draw", "rectangle 0,0 13,13"]),
    "box_checked": ("14x14", ["-fill", "#e8e8f0", "-stroke", "#3a3a48", "-draw", "rectangle 0,0 13,13",
                              "-stroke", "#202028", "-strokewidth", "2", "-draw", "line 3,7 6,10",
                              "-draw", "line 6,10 11,3"]),
    "bevel_center": ("8x8", ["-fill", "#7a7a88", "-draw", "rectangle 0,0 7,7"]),
    "bevel_corner_lt": ("4x4", ["-fill", "#d0d0dc", "-draw", "rectangle 0,0 3,3"]),
    "bevel_corner_rt": ("4x4", ["-fill", "#a0a0ac", "-draw", "rectangle 0,0 3,3"]),
    "bevel_corner_lb": ("4x4", ["-fill", "#a0a0ac", "-draw", "rectangle 0,0 3,3"]),
    "bevel_corner_rb": ("4x4", ["-fill", "#404050", "-draw", "rectangle 0,0 3,3"]),
    "bevel_light_v": ("4x8", ["-fill", "#d0d0dc", "-draw", "rectangle 0,0 3,7"]),
    "bevel_light_h": ("8x4", ["-fill", "#d0d0dc", "-draw", "rectangle 0,0 7,3"]),
    "bevel_dark_v": ("4x8", ["-fill", "#404050", "-draw", "rectangle 0,0 3,7"]),
    "bevel_dark_h": ("8x4", ["-fill", "#404050", "-draw", "rectangle 0,0 7,3"]),
    "dot8": ("8x8", ["-fill", "white", "-stroke", "#202020", "-draw", "circle 3.5,3.5 3.5,0.5"]),
    "handle6": ("6x6", ["-fill", "white", "-stroke", "#202020", "-draw", "rectangle 0,0 5,5"]),
    "cross": ("9x9", ["-stroke", "white", "-draw", "line 4,0 4,8", "-draw", "line 0,4 8,4"]),
    "angle": ("16x8", ["-fill", "white", "-draw", "polygon 0,2 10,2 10,0 15,4 10,7 10,5 0,5"]),
    "cursor": ("16x22", ["-fill", "white", "-stroke", "black", "-draw",
                         "polygon 0,0 0,18 4,14 7,21 10,20 7,13 12,13"]),
    "glow": ("16x16", ["radial-gradient:white-none", "-composite"]),
    "puff": ("32x32", ["radial-gradient:#d8d8d8b0-none", "-composite"]),
    "square": ("8x8", ["-fill", "white", "-draw", "rectangle 0,0 7,7"]),
    "cursor_busy": ("16x16", ["-fill", "none", "-stroke", "white", "-strokewidth", "2",
                              "-draw", "circle 8,8 8,2"]),
    # Two footprints, the game cursor's "walk" state.
    "cursor_walk": ("16x16", ["-fill", "white", "-stroke", "black", "-draw", "ellipse 4.5,9 2.5,4 0,360",
                              "-draw", "ellipse 11.5,6 2.5,4 0,360"]),
    # The demo's pages, 400 x 300 with the ground's horizon at y = 90.
    "hillside": ("400x300", [
        "(", "-size", "400x90", "gradient:#141c3c-#d0744a", ")", "-geometry", "+0+0", "-composite",
        "-fill", "#ffffffb0", "-draw", "point 30,12", "-draw", "point 95,30", "-draw", "point 22,52",
        "-draw", "point 330,62", "-draw", "point 380,48", "-draw", "point 300,10",
        "-fill", "#f6e2a8", "-draw", "circle 352,24 352,13",
        "-fill", "#2b3522", "-draw", "polygon 0,90 0,74 60,66 120,72 280,70 340,64 400,72 400,90",
        "-fill", "#3f5a2c", "-draw", "rectangle 0,90 400,300",
        "-fill", "#4c6a33", "-draw", "polygon 0,170 400,160 400,300 0,300",
        "-fill", "#5a7c3a", "-draw", "polygon 0,240 400,228 400,300 0,300",
        "-fill", "#2e3f24", "-draw", "ellipse 200,136 150,106 180,360",
        "-fill", "#7a6a48", "-draw", "polygon 186,134 214,134 330,300 70,300",
        "-fill", "#1e1610", "-draw", "ellipse 200,134 27,42 180,360",
        "-fill", "#6a3a1c", "-draw", "ellipse 200,134 23,38 180,360",
        "-fill", "#e0b040", "-draw", "circle 212,116 212,113",
        "-fill", "#f0c070", "-draw", "rectangle 112,92 130,106", "-draw", "rectangle 270,92 288,106",
    ]),
    "burrow": ("400x300", [
        "-fill", "#6b4526", "-draw", "rectangle 0,0 400,300",
        "-stroke", "#4a2e18", "-draw", "line 200,90 -400,300", "-draw", "line 200,90 -100,300",
        "-draw", "line 200,90 100,300", "-draw", "line 200,90 200,300", "-draw", "line 200,90 300,300",
        "-draw", "line 200,90 500,300", "-draw", "line 200,90 800,300",
        "-draw", "line 0,190 400,190", "-draw", "line 0,250 400,250", "-stroke", "none",
        "(", "-size", "400x150", "gradient:#5a3a24-#8a5a34", ")", "-geometry", "+0+0", "-composite",
        "-fill", "#4a2e18", "-draw", "rectangle 0,146 400,150",
        "-fill", "#1e1610", "-draw", "ellipse 80,148 27,48 180,360",
        "-fill", "#7a4424", "-draw", "ellipse 80,148 23,44 180,360",
        "-fill", "#e0b040", "-draw", "circle 92,126 92,123",
        "-fill", "#2a2040", "-draw", "circle 300,80 300,56",
        "-fill", "#f6e2a8", "-draw", "circle 307,72 307,67",
        "-stroke", "#3a2412", "-strokewidth", "3", "-draw", "line 276,80 324,80", "-draw", "line 300,56 300,104",
        "-stroke", "none", "-fill", "#ffd28a60", "-draw", "circle 190,54 190,14",
        "-fill", "#ffe0a0", "-draw", "circle 190,54 190,46",
        "-fill", "#4a2e18", "-draw", "rectangle 188,0 192,46",
    ]),
    # The pond beside the hill at dusk: the bank the rippling water lies on, and the standing
    # stone with the three sockets of the puzzle (sun, moon, star; 9 units across here, the
    # pieces' size on the page).
    "pond": ("400x300", [
        "(", "-size", "400x90", "gradient:#141c3c-#d0744a", ")", "-geometry", "+0+0", "-composite",
        "-fill", "#ffffffb0", "-draw", "point 40,20", "-draw", "point 150,12", "-draw", "point 250,40",
        "-draw", "point 370,18",
        "-fill", "#1c2a1a", "-draw", "polygon 0,90 0,60 20,50 40,64 70,44 95,62 130,52 160,66 210,58 "
                                     "240,46 270,62 310,54 350,66 380,50 400,58 400,90",
        "-fill", "#3f5a2c", "-draw", "rectangle 0,90 400,300",
        "-fill", "#4c6a33", "-draw", "polygon 0,160 400,150 400,300 0,300",
        "-fill", "#5a7c3a", "-draw", "polygon 0,250 400,240 400,300 0,300",
        "-fill", "#3a3424", "-draw", "ellipse 150,208 92,40 0,360",
        "-fill", "#2a2a1a", "-draw", "ellipse 150,206 86,36 0,360",
        "-fill", "#24301c", "-draw", "ellipse 315,196 40,8 0,360",
        "-fill", "#6e6e76", "-stroke", "#44444c", "-draw", "polygon 288,196 284,120 292,100 310,92 330,98 "
                                                     "340,118 344,196",
        "-stroke", "none", "-fill", "#5a5a62", "-draw", "polygon 330,98 340,118 344,196 334,196 332,120",
        "-fill", "#34343a", "-draw", "circle 313,125 313,116",
        "-draw", "circle 313,150 313,141", "-fill", "#6e6e76", "-draw", "circle 316,147 316,141",
        "-fill", "#34343a", "-draw", "polygon 313,166 315,172 322,172 316,176 318,183 313,179 308,183 "
                                     "310,176 304,172 311,172",
    ]),
    # The water itself in its bank, on the grass around it (the backdrop's there), drawn over
    # the painted bank and rippled on the page.
    "pond_water": ("172x72", [
        "-fill", "#4c6a33", "-draw", "rectangle 0,0 172,72",
        "-fill", "#3a3424", "-draw", "ellipse 86,37 86,35 0,360",
        "-fill", "#1c3450", "-draw", "ellipse 86,36 80,32 0,360",
        "-fill", "#2a4a6a", "-draw", "ellipse 86,30 74,26 0,360",
        "-fill", "#3a6088", "-draw", "ellipse 86,24 56,14 0,360",
        "-fill", "#e8d8a8a0", "-draw", "ellipse 120,30 5,18 0,360",
        "-fill", "#ffffff60", "-draw", "line 30,40 60,40", "-draw", "line 100,52 140,52", "-draw", "line 50,58 80,58",
    ]),
    # Bulrushes at the water's edge, swaying about their roots.
    "reeds": ("24x50", [
        "-stroke", "#4a6a2a", "-strokewidth", "1.5", "-draw", "line 12,50 12,6", "-draw", "line 6,50 4,14",
        "-draw", "line 18,50 21,18", "-draw", "line 9,50 2,30", "-draw", "line 15,50 23,34",
        "-stroke", "none", "-fill", "#5a3a1c", "-draw", "roundrectangle 10,4 14,16 2,2",
        "-draw", "roundrectangle 2,12 6,22 2,2", "-draw", "roundrectangle 19,16 23,26 2,2",
    ]),
    # The puzzle's three stone pieces, 36 pixels across, each the shape of its socket or, for the
    # moon, a round stone with the crescent inlaid, so that a press anywhere on it picks it up.
    "piece_sun": ("36x36", ["-fill", "#a4a4ac", "-stroke", "#50505a", "-draw", "circle 17.5,17.5 17.5,1",
                            "-fill", "#e0b040", "-stroke", "none", "-draw", "circle 17.5,17.5 17.5,11"]),
    "piece_moon": ("36x36", ["-fill", "#a4a4ac", "-stroke", "#50505a", "-draw", "circle 17.5,17.5 17.5,1",
                             "-fill", "#f6e2a8", "-stroke", "none", "-draw", "circle 15.5,19.5 15.5,8.5",
                             "-fill", "#a4a4ac", "-draw", "circle 20.5,15 20.5,5.5"]),
    "piece_star": ("36x36", ["-fill", "#a4a4ac", "-stroke", "#50505a",
                             "-draw", "polygon 18,0 22,12 35,12 25,20 29,34 18,26 7,34 11,20 1,12 14,12",
                             "-fill", "#f6e2a8", "-stroke", "none", "-draw", "circle 18,18 18,15"]),
    # The stair the stone opens at its foot.
    "stair_hole": ("80x28", [
        "-fill", "#120c08", "-draw", "ellipse 40,14 39,13 0,360",
        "-stroke", "#5a4a38", "-strokewidth", "2", "-draw", "line 18,10 62,10", "-draw", "line 14,17 66,17",
        "-draw", "line 20,23 60,23",
    ]),
    # The tunnels under the hill: earth walls, roots, a lamp-lit floor with the corridors the
    # maze page's paths trace (its points halved), and the round door up into the burrow at
    # the far end.
    "maze": ("400x300", [
        "-fill", "#2a1c12", "-draw", "rectangle 0,0 400,300",
        "(", "-size", "400x92", "gradient:#1a120c-#3a2818", ")", "-geometry", "+0+0", "-composite",
        "-stroke", "#4a3420", "-strokewidth", "2", "-draw", "line 40,0 46,40", "-draw", "line 46,40 40,62",
        "-draw", "line 120,0 116,30", "-draw", "line 230,0 236,52", "-draw", "line 236,52 230,70",
        "-draw", "line 350,0 344,36", "-stroke", "none",
        "-fill", "#1e140c", "-draw", "rectangle 0,90 400,300",
        "-fill", "#0e0a06", "-draw", "ellipse 320,130 18,26 180,360",
        "-fill", "#5a3a20", "-draw", "ellipse 320,130 14,22 180,360",
        "-fill", "#e0b040", "-draw", "circle 328,120 328,118",
        "-stroke", "#6a5034", "-strokewidth", "7",
        *[arg for corridor in MAZE_CORRIDORS for a, b in zip(corridor, corridor[1:])
          for arg in ("-draw", "line %d,%d %d,%d" % (a[0] // 2, a[1] // 2, b[0] // 2, b[1] // 2))],
        "-stroke", "none", "-fill", "#6a5034",  # round corners and ends
        *[arg for corridor in MAZE_CORRIDORS for x, y in corridor
          for arg in ("-draw", "circle %d,%d %d,%d" % (x // 2, y // 2, x // 2 + 3, y // 2))],
        "-stroke", "none", "-fill", "#ffd28a30", "-draw", "circle 150,230 150,200", "-draw", "circle 240,180 240,156",
        "-fill", "#ffe0a0", "-draw", "circle 150,226 150,224", "-draw", "circle 240,176 240,174",
        "-fill", "#9ad0c060", "-draw", "circle 262,280 262,274", "-draw", "circle 80,138 80,132",
        "-draw", "circle 382,280 382,274",
        "-fill", "#3a2a18", "-draw", "polygon 44,300 56,286 64,286 76,300",
    ]),
    # The object tree's node boxes, as wide and high as its nodes (90 x 15), tinted by the tree's
    # colours: a node without children, one with children, the selection's outline drawn over
    # its box, and a node with children on the way to the selection. "blank" fills the frames
    # before them.
    "blank": ("1x1", []),
    "node_leaf": ("90x15", ["-fill", "#b8b8c0", "-stroke", "#484850", "-draw", "roundrectangle 0,0 89,14 3,3"]),
    "node_parent": ("90x15", ["-fill", "#e4e4ec", "-stroke", "#484850", "-draw", "roundrectangle 0,0 89,14 3,3"]),
    "node_selected": ("90x15", ["-fill", "none", "-stroke", "white", "-strokewidth", "2",
                                "-draw", "roundrectangle 1,1 88,13 3,3"]),
    "node_path": ("90x15", ["-fill", "white", "-stroke", "#202028", "-strokewidth", "2",
                            "-draw", "roundrectangle 1,1 88,13 3,3"]),
}


def magick(*args, capture=False):
    result = subprocess.run(["convert", *args], check=True, stdout=subprocess.PIPE if capture else None)
    return result.stdout


def read_image(path):
    """(width, height, rows of 0xAARRGGBB) of an image file."""
    size = subprocess.run(["identify", "-format", "%w %h", path], check=True, stdout=subprocess.PIPE)
    width, height = (int(v) for v in size.stdout.split())
    raw = magick(path, "-depth", "8", "rgba:-", capture=True)
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            r, g, b, a = raw[(y * width + x) * 4:(y * width + x) * 4 + 4]
            row.append((a << 24) | (r << 16) | (g << 8) | b)
        pixels.append(row)
    return width, height, pixels


def skin_frames(pack, lines):
    frames = []
    for number, (shape, hx, hy, border) in enumerate(lines):
        path = os.path.join(IMAGES, pack, "%02d.png" % number)
        if not os.path.exists(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
            size, drawing = SHAPES[shape]
            magick("-size", size, "xc:none", *drawing, "png32:" + path)
        width, height, pixels = read_image(path)
        frames.append({"width": width, "height": height, "pixels": pixels, "hotspot": (hx, hy), "border": border})
    return frames


def label_text(text):
    """The character as ImageMagick's label text, whose '@', '%' and '\\' are special."""
    return {"@": "\\@", "%": "%%", "\\": "\\\\"}.get(text, text)


def font_frames(font, points):
    """Frames for the characters 32 to 126, each as wide as the glyph's label."""
    frames = []
    path = os.path.join(HERE, ".glyph.png")
    for code in range(33, 127):
        magick("-background", "none", "-fill", "white", "-font", os.path.join(FONTS, font),
               "-pointsize", str(points), "label:" + label_text(chr(code)), "png32:" + path)
        width, height, pixels = read_image(path)
        frames.append({"width": width, "height": height, "pixels": pixels, "hotspot": (0, 0)})
    os.remove(path)
    height = frames[0]["height"]
    space = max(2, points * 3 // 10)
    frames.insert(0, {"width": space, "height": height, "pixels": [[0] * space] * height, "hotspot": (0, 0)})
    return frames


def read_packs():
    """packs.txt: lines of pack, shape, hotspot x, hotspot y and optionally "border"; frames
    in the order of the lines."""
    packs = {}
    with open(os.path.join(HERE, "packs.txt")) as listing:
        for line in listing:
            line = line.split("#")[0].split()
            if line:
                border = line[4:] == ["border"]
                packs.setdefault(line[0], []).append((line[1], int(line[2]), int(line[3]), border))
    return packs


def main():
    for pack, lines in read_packs().items():
        tspr.write_pack(os.path.join(MEDIA, pack + ".tspr"), skin_frames(pack, lines))
    tspr.write_pack(os.path.join(MEDIA, "font_system.tspr"), font_frames("DejaVuSans.ttf", 11))
    tspr.write_pack(os.path.join(MEDIA, "font_base.tspr"), font_frames("DejaVuSans.ttf", 14))
    tspr.write_pack(os.path.join(MEDIA, "font_title.tspr"), font_frames("DejaVuSerif-Bold.ttf", 18))
    tspr.write_pack(os.path.join(MEDIA, "font_large.tspr"), font_frames("DejaVuSerif-Bold.ttf", 40))


if __name__ == "__main__":
    main()
