"""Writes "tspr" sprite packs: frames of A8R8G8B8 pixels cut into square tiles.

A frame is a dict: width, height, pixels (rows of 0xAARRGGBB ints, width x height), and
optionally hotspot (x, y), point2 (x, y), tile (the tile side, a power of two up to 256) and
border (True: every tile carries a one-pixel ring of the pixels around it, the frame's edge
repeated outside it, so that a filtered draw never reads a neighbour on the atlas page; the
tile side is then two less than a power of two, so that the tile and its ring fill a block).
"""
import struct


def _tiles(width, height, side):
    return [(x, y) for y in range(0, max(height, 1), side) for x in range(0, max(width, 1), side)]


def tile_side(width, height):
    side = 8
    while side < 64 and (side < width or side < height):
        side *= 2
    return side


def pack_bytes(frames):
    head = struct.pack("<IHII", 0, len(frames), 0, 0)
    tables, data = [], []
    for frame in frames:
        w, h = frame["width"], frame["height"]
        ring = 1 if frame.get("border") else 0
        side = frame.get("tile") or tile_side(w + 2 * ring, h + 2 * ring) - 2 * ring
        tiles = _tiles(w, h, side)
        hx, hy = frame.get("hotspot", (0, 0))
        px, py = frame.get("point2", (0, 0))
        tables.append(struct.pack("<13H", w, h, 1, 0, 0, w, h, ring, len(tiles), hx, hy, px, py))
        pixels = frame["pixels"]
        for x, y in tiles:
            tables.append(struct.pack("<HHHh", x, y, side, 0))
            cw, ch = min(side, w - x), min(side, h - y)
            columns = [min(max(c, 0), w - 1) for c in range(x - ring, x + cw + ring)]
            for row in range(y - ring, y + ch + ring):
                line = pixels[min(max(row, 0), h - 1)]
                data.append(struct.pack("<%dI" % len(columns), *(line[c] for c in columns)))
    return head + b"".join(tables) + b"".join(data)


def write_pack(path, frames):
    with open(path, "wb") as out:
        out.write(pack_bytes(frames))
