#!/usr/bin/env python3
"""Writes the image seeds of the image and texture fuzz targets that no library of ours writes,
each a small picture of a colour gradient with a disc, encoded here:

  progressive.jpg   16x16 colour JPEG in progressive coding: an interleaved DC scan, then two
                    spectral bands (1-5, 6-63) of AC scans for each component
  rle.tga           16x8 32-bit TGA, run-length coded, with packets that cross rows
  rgba16.png        8x8 PNG of 16 bits a channel with alpha
  dxt5_mips.dds     16x16 DXT5 with its whole mip chain (five levels)
  rle8.bmp,         16x8 run-length coded BMPs of 8 and 4 bits a texel (runs, literal runs, a
  rle4.bmp          move, the ends of rows and of the image)
  rle8_wide_short_rows.bmp  1100x8 run-length coded BMP of 96 bytes whose rows end early (a
                    short run, then the end of the row)
  rle8_top_down.bmp 1100x8 run-length coded BMP stored top-down, which that coding forbids
  rle8_cut.bmp      the wide one cut inside its codes

into fuzz/seeds/image_file/ and fuzz/seeds/texture_upload/. Only the standard library is used.

Run from anywhere: python3 mediasrc/textures/make_image_seeds.py
(or `cmake --build build --target fuzz_seeds`, which also remakes the Ogg seeds)
"""
import math
import os
import struct
import zlib

SEEDS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir, "fuzz", "seeds")
FOLDERS = ("image_file", "texture_upload")


def picture(x, y, width, height):
    """(r, g, b, a) of the seed picture: a gradient with a disc, alpha falling off to the right."""
    inside = (x - width / 2 + 0.5) ** 2 + (y - height / 2 + 0.5) ** 2 < (min(width, height) / 3) ** 2
    r = 255 * x // max(width - 1, 1)
    g = 255 * y // max(height - 1, 1)
    b = 230 if inside else 40
    a = 255 - 200 * x // max(width - 1, 1)
    return r, g, b, a


# ---- JPEG, progressive -------------------------------------------------------------------

# (horizontal, vertical) frequency of each coefficient in the order the file stores them.
ZIGZAG = sorted(((u, v) for v in range(8) for u in range(8)),
                key=lambda p: (p[0] + p[1], p[0] if (p[0] + p[1]) % 2 == 0 else p[1]))
QUANT = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
         14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
         49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]  # rows of the block


def dct_block(samples):
    """The quantised coefficients of an 8x8 block (rows of samples), in zigzag order."""
    out = []
    for u, v in ZIGZAG:
        total = 0.0
        for y in range(8):
            for x in range(8):
                total += (samples[y][x] - 128) * math.cos((2 * x + 1) * u * math.pi / 16) * \
                    math.cos((2 * y + 1) * v * math.pi / 16)
        cu = math.sqrt(0.5) if u == 0 else 1.0
        cv = math.sqrt(0.5) if v == 0 else 1.0
        out.append(int(round(0.25 * cu * cv * total / QUANT[v * 8 + u])))
    return out


def magnitude(value):
    """The JPEG size category of a value and its extra bits."""
    size = abs(value).bit_length()
    return size, (value if value >= 0 else value + (1 << size) - 1)


class BitWriter:
    def __init__(self):
        self.bytes = bytearray()
        self.acc = 0
        self.count = 0

    def put(self, value, count):
        for i in reversed(range(count)):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.count += 1
            if self.count == 8:
                self.bytes.append(self.acc)
                if self.acc == 0xFF:
                    self.bytes.append(0)
                self.acc, self.count = 0, 0

    def finish(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.bytes)


def huffman_table(symbols):
    """A canonical code giving every symbol used the same length (never the code of all ones)."""
    used = sorted(set(symbols))
    length = max(1, len(used).bit_length())
    counts = [0] * 16
    counts[length - 1] = len(used)
    codes = {s: (i, length) for i, s in enumerate(used)}
    return counts, used, codes


def progressive_jpeg(width, height):
    ycc = []  # per component, rows of samples
    for c in range(3):
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                r, g, b, _ = picture(x, y, width, height)
                value = (0.299 * r + 0.587 * g + 0.114 * b, 128 - 0.168736 * r - 0.331264 * g + 0.5 * b,
                         128 + 0.5 * r - 0.418688 * g - 0.081312 * b)[c]
                row.append(max(0, min(255, int(round(value)))))
            rows.append(row)
        ycc.append(rows)
    blocks = [[dct_block([row[bx * 8:bx * 8 + 8] for row in comp[by * 8:by * 8 + 8]])
               for by in range(height // 8) for bx in range(width // 8)] for comp in ycc]

    # Each scan as a list of (table, symbol, extra bits, count); tables: "dc" or "ac".
    scans = []
    dc_scan, last = [], [0, 0, 0]
    for i in range(len(blocks[0])):
        for c in range(3):
            diff = blocks[c][i][0] - last[c]
            last[c] = blocks[c][i][0]
            size, bits = magnitude(diff)
            dc_scan.append(("dc", size, bits, size))
    scans.append(((1, 2, 3), 0, 0, dc_scan))
    for start, end in ((1, 5), (6, 63)):
        for c in range(3):
            scan = []
            for block in blocks[c]:
                run = 0
                for k in range(start, end + 1):
                    if block[k] == 0:
                        run += 1
                        continue
                    while run > 15:
                        scan.append(("ac", 0xF0, 0, 0))
                        run -= 16
                    size, bits = magnitude(block[k])
                    scan.append(("ac", (run << 4) | size, bits, size))
                    run = 0
                if run:
                    scan.append(("ac", 0x00, 0, 0))  # the end of this block's band
            scans.append(((c + 1,), start, end, scan))

    tables = {kind: huffman_table([s for _, _, _, scan in scans for t, s, _, _ in scan if t == kind])
              for kind in ("dc", "ac")}

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = b"\xff\xd8"
    out += segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00")
    out += segment(0xDB, b"\x00" + bytes(QUANT[v * 8 + u] for u, v in ZIGZAG))
    out += segment(0xC2, struct.pack(">BHHB", 8, height, width, 3) + b"".join(
        struct.pack(">BBB", c + 1, 0x11, 0) for c in range(3)))
    for kind, table_class in (("dc", 0), ("ac", 1)):
        counts, used, _ = tables[kind]
        out += segment(0xC4, bytes([table_class << 4]) + bytes(counts) + bytes(used))
    for components, start, end, scan in scans:
        header = bytes([len(components)]) + b"".join(bytes([c, 0x00]) for c in components)
        out += segment(0xDA, header + bytes([start, end, 0]))
        bits = BitWriter()
        for kind, symbol, extra, count in scan:
            code, length = tables[kind][2][symbol]
            bits.put(code, length)
            bits.put(extra, count)
        out += bits.finish()
    return out + b"\xff\xd9"


# ---- TGA, PNG, DDS and BMP ---------------------------------------------------------------

def rle_tga(width, height):
    """Type 10, 32 bits, rows from the top: runs of equal texels and raw packets, 128 at most."""
    # Odd rows repeat each fourth texel, so they code as runs; even rows as raw packets.
    texels = [bytes(picture(x - x % 4, y, width, height)[i] for i in (2, 1, 0, 3)) if y % 2 else
              bytes(picture(x, y, width, height)[i] for i in (2, 1, 0, 3))
              for y in range(height) for x in range(width)]
    body = bytearray()
    at = 0
    while at < len(texels):
        run = 1
        while at + run < len(texels) and run < 128 and texels[at + run] == texels[at]:
            run += 1
        if run > 1:
            body += bytes([0x80 | (run - 1)]) + texels[at]
            at += run
            continue
        raw = 1
        while at + raw < len(texels) and raw < 128 and texels[at + raw] != texels[at + raw - 1]:
            raw += 1
        body += bytes([raw - 1]) + b"".join(texels[at:at + raw])
        at += raw
    return struct.pack("<BBBHHBHHHHBB", 0, 0, 10, 0, 0, 0, 0, 0, width, height, 32, 0x28) + bytes(body)


def png16(width, height):
    """Colour type 6 (RGBA), 16 bits a channel; rows with filter 0 (none) and 1 (sub) in turn."""
    raw = bytearray()
    for y in range(height):
        row = [v * 256 + (x * 37 + y * 11) % 200 for x in range(width) for v in picture(x, y, width, height)]
        if y % 2 == 0:
            raw += b"\x00" + b"".join(struct.pack(">H", v) for v in row)
        else:
            packed = b"".join(struct.pack(">H", v) for v in row)
            raw += b"\x01" + bytes((packed[i] - (packed[i - 8] if i >= 8 else 0)) & 0xFF for i in range(len(packed)))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 16, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def rgb565(r, g, b):
    return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)


def dxt5_block(x0, y0, side):
    """One DXT5 block of the picture scaled to `side`: the corner colours, each texel the nearer."""
    texels = [picture(min(x0 + i % 4, side - 1), min(y0 + i // 4, side - 1), side, side) for i in range(16)]
    alphas = [t[3] for t in texels]
    a0, a1 = max(alphas), min(alphas)
    alpha_bits = 0
    for i, a in enumerate(alphas):
        # 8-alpha mode (a0 > a1): codes 0 and 1 the ends, 2..7 between from a0 towards a1.
        level = 0 if a0 == a1 else round((a0 - a) * 7 / (a0 - a1))
        code = 0 if level == 0 else 1 if level == 7 else level + 1
        alpha_bits |= code << (3 * i)
    # The colours of the lightest and the darkest texel at the ends; each texel takes the
    # nearest of the four colours along that line (DXT5 always has four).
    light = [sum(t[:3]) for t in texels]
    high, low = max(light), min(light)
    c0, c1 = rgb565(*texels[light.index(high)][:3]), rgb565(*texels[light.index(low)][:3])
    colour_bits = 0
    for i, value in enumerate(light):
        share = 1.0 if high == low else (value - low) / (high - low)  # 1 at c0, 0 at c1
        code = min(((0, 1.0), (2, 2 / 3), (3, 1 / 3), (1, 0.0)), key=lambda c: abs(c[1] - share))[0]
        colour_bits |= code << (2 * i)
    return (bytes([a0, a1]) + alpha_bits.to_bytes(6, "little") + struct.pack("<HHI", c0, c1, colour_bits))


def dxt5_dds(side):
    levels = side.bit_length()
    body = b""
    for level in range(levels):
        s = max(side >> level, 1)
        body += b"".join(dxt5_block(bx * 4, by * 4, s) for by in range((s + 3) // 4) for bx in range((s + 3) // 4))
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000
    header = struct.pack("<4sIIIIIII44x", b"DDS ", 124, flags, side, side, (side // 4) ** 2 * 16, 0, levels)
    pixel_format = struct.pack("<II4sIIIII", 32, 0x4, b"DXT5", 0, 0, 0, 0, 0)
    caps = struct.pack("<IIII4x", 0x8 | 0x1000 | 0x400000, 0, 0, 0)
    return header + pixel_format + caps + body


def rle_bmp(bits, width, height):
    """BI_RLE8 (bits 8) or BI_RLE4 (bits 4) of a palette of 16 colours, rows from the bottom."""
    palette = [(16 * i, 255 - 16 * i, 128 + 8 * i) for i in range(16)]
    codes = bytearray()
    for y in range(height):  # from the bottom
        index = [(x // 3 + y) % 16 for x in range(width)]
        if y == 0:  # a run of the whole row
            codes += bytes([width, 0x55 if bits == 4 else 5])
        elif y == 1:  # literal texels, padded to a word
            codes += bytes([0, width])
            if bits == 8:
                codes += bytes(index) + (b"\x00" if width % 2 else b"")
            else:
                packed = bytes((index[i] << 4) | (index[i + 1] if i + 1 < width else 0) for i in range(0, width, 2))
                codes += packed + (b"\x00" if len(packed) % 2 else b"")
        elif y == 2:  # a run, then a move of three to the right and one up
            codes += bytes([4, 0x99 if bits == 4 else 9, 0, 2, 3, 1])
            continue  # the move took the row's end with it
        else:
            at = 0
            while at < width:
                run = 1
                while at + run < width and index[at + run] == index[at]:
                    run += 1
                codes += bytes([run, index[at] * 17 if bits == 4 else index[at]])
                at += run
        codes += b"\x00\x00"  # the end of the row
    codes += b"\x00\x01"  # the end of the image
    colours = b"".join(bytes([b, g, r, 0]) for r, g, b in palette)
    data_at = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 1 if bits == 8 else 2, len(codes), 2835, 2835,
                       16, 0)
    return struct.pack("<2sIHHI", b"BM", data_at + len(codes), 0, 0, data_at) + info + colours + bytes(codes)


def rle_bmp_of_short_rows(height_sign=1):
    """A wide RLE8 image of two colours whose every row is a short run and the escape that ends it."""
    width, height = 1100, 8
    codes = b"\x04\x01\x00\x00" * (height - 1) + b"\x02\x01\x02\x00\x00\x01"
    colours = bytes([0, 0, 0, 0, 0, 0, 255, 0])
    data_at = 14 + 40 + len(colours)
    info = struct.pack("<IiiHHIIiiII", 40, width, height * height_sign, 1, 8, 1, len(codes), 2835, 2835, 2, 0)
    return struct.pack("<2sIHHI", b"BM", data_at + len(codes), 0, 0, data_at) + info + colours + codes


def main():
    seeds = {
        "progressive.jpg": progressive_jpeg(16, 16),
        "rle.tga": rle_tga(16, 8),
        "rgba16.png": png16(8, 8),
        "dxt5_mips.dds": dxt5_dds(16),
        "rle8.bmp": rle_bmp(8, 16, 8),
        "rle4.bmp": rle_bmp(4, 16, 8),
        "rle8_wide_short_rows.bmp": rle_bmp_of_short_rows(),
        "rle8_top_down.bmp": rle_bmp_of_short_rows(-1),
        "rle8_cut.bmp": rle_bmp_of_short_rows()[:-3],
    }
    for folder in FOLDERS:
        os.makedirs(os.path.join(SEEDS, folder), exist_ok=True)
        for name, data in seeds.items():
            with open(os.path.join(SEEDS, folder, name), "wb") as out:
                out.write(data)
    print("make_image_seeds: wrote %s into fuzz/seeds/%s" % (", ".join(seeds), " and fuzz/seeds/".join(FOLDERS)))


if __name__ == "__main__":
    main()
