#!/usr/bin/env python3
"""Writes the textures the engine asks for by name into media/:

  white.tga, white.bmp   8x8 opaque white: the fallback of materials without a texture
  error_texture.dds      16x16 magenta and black checks (4x4 texels each): what a texture
                         view shows when its texture cannot be found
  sun.tga                32x32 the sun's disc: a bright core whose glow fades to transparent
                         at the rim
  clouds.tga             32x32 white clouds of tileable noise in the alpha channel, for the
                         sky plane
  ground.tga             32x32 grass with patches of bare earth, of tileable noise, for the
                         ground under the title screen's walk
  figure_skin.tga,       4x4 of one colour each: the demo figure's skin and its clothes, the
  figure_cloth.tga       colours of its materials (the lit model shader multiplies them by
                         the light)
  host_cloth.tga         4x4 of one green: the clothes of the demo game's host, the figure
                         in other clothes
  crate.tga              16x16 wooden boards with a dark frame, for the physics demo's crates
  ball.tga               4x4 of one red, for the physics demo's balls

Run from anywhere: python3 mediasrc/textures/make_textures.py
"""
import math
import os
import struct

MEDIA = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "media")


def tga(width, height, pixel):
    """Uncompressed 32-bit true-colour TGA, rows from the top; pixel(x, y) gives (b, g, r, a)."""
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 0x28)
    body = b"".join(bytes(pixel(x, y)) for y in range(height) for x in range(width))
    return header + body


def bmp(width, height, pixel):
    """Uncompressed 24-bit BMP, rows from the bottom, each padded to four bytes."""
    row_bytes = (width * 3 + 3) & ~3
    rows = []
    for y in reversed(range(height)):
        row = b"".join(bytes(pixel(x, y)[:3]) for x in range(width))
        rows.append(row + b"\0" * (row_bytes - len(row)))
    image = b"".join(rows)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(image), 0, 0, 14 + len(info))
    return header + info + image


def dds(width, height, pixel):
    """Uncompressed A8R8G8B8 DDS with one mip level."""
    caps_texture, flags = 0x1000, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000  # caps, height, width, pitch, format
    pixel_format = struct.pack("<II4sIIIII", 32, 0x41, b"\0\0\0\0", 32,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header = struct.pack("<IIIIIII", 124, flags, height, width, width * 4, 0, 1) + b"\0" * 44
    header += pixel_format + struct.pack("<IIIII", caps_texture, 0, 0, 0, 0)
    body = b"".join(bytes(pixel(x, y)) for y in range(height) for x in range(width))
    return b"DDS " + header + body


def white(x, y):
    return (255, 255, 255, 255)


def checks(x, y):
    return (255, 0, 255, 255) if ((x // 4) + (y // 4)) % 2 == 0 else (0, 0, 0, 255)


def sun(x, y):
    r = math.hypot(x - 15.5, y - 15.5) / 16.0
    alpha = 1.0 if r < 0.55 else max(0.0, 1.0 - (r - 0.55) / 0.45) ** 2
    return (210, 245, 255, round(255 * alpha))


def lattice(i, j, period, salt):
    """A value in 0..1 fixed by the lattice point (wrapped by the period) and the salt."""
    h = ((i % period) * 73856093) ^ ((j % period) * 19349663) ^ (salt * 83492791)
    h = (h ^ (h >> 13)) * 1274126177 & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65535.0


def noise(x, y, period, salt):
    """Smooth value noise over a lattice of period x period cells across 32 texels; it tiles."""
    fx, fy = x * period / 32.0, y * period / 32.0
    i, j = int(fx), int(fy)
    tx, ty = fx - i, fy - j
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    top = lattice(i, j, period, salt) * (1 - tx) + lattice(i + 1, j, period, salt) * tx
    bottom = lattice(i, j + 1, period, salt) * (1 - tx) + lattice(i + 1, j + 1, period, salt) * tx
    return top * (1 - ty) + bottom * ty


def clouds(x, y):
    n = 0.65 * noise(x, y, 4, 1) + 0.35 * noise(x, y, 8, 2)
    alpha = min(1.0, max(0.0, (n - 0.4) * 2.5)) * 0.85
    return (255, 255, 255, round(255 * alpha))


def ground(x, y):
    earth = min(1.0, max(0.0, (noise(x, y, 4, 3) - 0.55) * 4.0))
    shade = 0.8 + 0.4 * noise(x, y, 16, 4)
    grass, soil = (52, 128, 78), (50, 84, 118)  # b, g, r
    return tuple(min(255, round(shade * (g + (s - g) * earth))) for g, s in zip(grass, soil)) + (255,)


def crate(x, y):
    frame = x < 2 or y < 2 or x > 13 or y > 13
    seam = y % 4 == 1
    shade = 0.55 if frame else (0.75 if seam else 0.9 + 0.2 * noise(x * 2, y * 2, 8, 5))
    wood = (60, 120, 176)  # b, g, r
    return tuple(min(255, round(shade * c)) for c in wood) + (255,)


def solid(b, g, r):
    return lambda x, y: (b, g, r, 255)


def main():
    files = {
        "white.tga": tga(8, 8, white),
        "white.bmp": bmp(8, 8, white),
        "error_texture.dds": dds(16, 16, checks),
        "sun.tga": tga(32, 32, sun),
        "clouds.tga": tga(32, 32, clouds),
        "ground.tga": tga(32, 32, ground),
        "figure_skin.tga": tga(4, 4, solid(0x90, 0xb0, 0xe0)),
        "figure_cloth.tga": tga(4, 4, solid(0xa0, 0x50, 0x30)),
        "host_cloth.tga": tga(4, 4, solid(0x38, 0x88, 0x40)),
        "crate.tga": tga(16, 16, crate),
        "ball.tga": tga(4, 4, solid(0x30, 0x40, 0xd0)),
    }
    for name, data in files.items():
        with open(os.path.join(MEDIA, name), "wb") as out:
            out.write(data)
        print("wrote media/" + name)


if __name__ == "__main__":
    main()
