#!/usr/bin/env python3
"""Draws the program's icon and logo: a damascus billet with wavy light and dark steel layers.

One scene description feeds both the vector file and the rasterised PNG/JPEG files, so they match.
Standard library only. Run from anywhere: python3 assets/make_images.py
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

LIGHT, DARK, MID = (0xDF, 0xE4, 0xEA), (0x35, 0x3B, 0x44), (0x8E, 0x96, 0x9F)
GOLD = (0xE8, 0xC1, 0x5A)
BAND_ORDER = (LIGHT, DARK, MID, DARK)


def hexcol(c):
    return "#%02x%02x%02x" % c


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Billet:
    """A rounded bar whose layer boundaries are sine waves; amplitude and phase drift give the flow."""

    def __init__(self, x, y, w, h, r, bands, wavelength, stroke, grow=0.0):
        self.x, self.y, self.w, self.h, self.r = x, y, w, h, r
        self.bands, self.wavelength, self.stroke, self.grow = bands, wavelength, stroke, grow

    def boundary(self, i, px):
        # Boundary i (1..bands-1) between band i-1 and band i; 0 and bands lie outside the bar.
        d = self.h / self.bands
        if i <= 0:
            return self.y - d
        if i >= self.bands:
            return self.y + self.h + d
        along = (px - self.x) / self.w
        centre = 1.0 - abs(2.0 * i / self.bands - 1.0) * 0.55
        amp = 0.85 * d * centre * (1.0 - self.grow + self.grow * along)
        phase = 0.35 * i + 2.0 * math.pi * (px - self.x) / self.wavelength
        return self.y + i * d + amp * math.sin(phase)

    def band_colour(self, j):
        return BAND_ORDER[j % len(BAND_ORDER)]

    def shade(self, py):
        # Gloss at the top, shadow at the bottom: (colour, alpha) laid over the bands.
        t = (py - self.y) / self.h
        if t < 0.4:
            return (255, 255, 255), 0.28 * (1.0 - t / 0.4)
        if t > 0.6:
            return (0, 0, 0), 0.30 * (t - 0.6) / 0.4
        return (0, 0, 0), 0.0


def rounded_rect_sd(px, py, x, y, w, h, r):
    """Signed distance to a rounded rectangle (negative inside)."""
    cx, cy = x + w / 2.0, y + h / 2.0
    qx = abs(px - cx) - (w / 2.0 - r)
    qy = abs(py - cy) - (h / 2.0 - r)
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - r


class Image:
    def __init__(self, width, height, background=None, panel=None):
        self.width, self.height = width, height
        self.background = background  # opaque colour behind everything, or None for transparent
        self.panel = panel  # (x, y, w, h, r, top colour, bottom colour, border colour, border width)
        self.billets = []


def sample(img, px, py, cache):
    """Straight RGBA (floats 0..255, alpha 0..1) of the scene at one point."""
    col, alpha = (img.background, 1.0) if img.background else ((0, 0, 0), 0.0)

    def over(c, a):
        nonlocal col, alpha
        if a <= 0.0:
            return
        out_a = a + alpha * (1.0 - a)
        col = tuple((c[i] * a + col[i] * alpha * (1.0 - a)) / out_a for i in range(3))
        alpha = out_a

    if img.panel:
        x, y, w, h, r, top, bottom, border, bw = img.panel
        sd = rounded_rect_sd(px, py, x, y, w, h, r)
        if sd <= 0.0:
            over(mix(top, bottom, min(max((py - y) / h, 0.0), 1.0)), 1.0)
            if sd > -bw:
                over(border, 1.0)
    for b in img.billets:
        sd = rounded_rect_sd(px, py, b.x, b.y, b.w, b.h, b.r)
        if sd > b.stroke / 2.0:
            continue
        if sd <= 0.0:
            key = (id(b), px)
            ys = cache.get(key)
            if ys is None:
                ys = cache[key] = [b.boundary(i, px) for i in range(1, b.bands)]
            j = sum(1 for yb in ys if yb < py)
            over(b.band_colour(j), 1.0)
            over(*b.shade(py))
        if abs(sd) <= b.stroke / 2.0:
            over(GOLD, 1.0)
    return col, alpha


def render(img, ss=4):
    rows = []
    cache = {}
    for py in range(img.height):
        row = bytearray()
        for px in range(img.width):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(ss):
                for sx in range(ss):
                    c, a = sample(img, px + (sx + 0.5) / ss, py + (sy + 0.5) / ss, cache)
                    acc[0] += c[0] * a
                    acc[1] += c[1] * a
                    acc[2] += c[2] * a
                    acc[3] += a
            n = ss * ss
            a = acc[3] / n
            if a > 0.0:
                rgb = [min(255, int(round(acc[i] / acc[3]))) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb) + bytes([min(255, int(round(a * 255)))])
        rows.append(bytes(row))
        if len(cache) > 200000:
            cache.clear()
    return rows


def write_png(path, width, height, rows):
    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


# ---- Baseline JPEG (4:4:4, standard tables), for the image slot that wants a .jpg ----

ZIGZAG = [
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21,
    28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61,
    54, 47, 55, 62, 63]
Q_LUMA = [
    16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29,
    51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92, 49, 64, 78, 87, 103, 121,
    120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
Q_CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
            47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))
AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7D], bytes.fromhex(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f02433627282090a161718191a25262728292a3435363738"
    "393a434445464748494a535455565758595a636465666768696a737475767778797a838485868788898a92939495969798999aa2a3a4a5"
    "a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae1e2e3e4e5e6e7e8e9eaf1f2f3f4f5f6f7f8f9fa"))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], bytes.fromhex(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f11718191a262728292a353637"
    "38393a434445464748494a535455565758595a636465666768696a737475767778797a82838485868788898a92939495969798999aa2a3"
    "a4a5a6a7a8a9aab2b3b4b5b6b7b8b9bac2c3c4c5c6c7c8c9cad2d3d4d5d6d7d8d9dae2e3e4e5e6e7e8e9eaf2f3f4f5f6f7f8f9fa"))


def huffman_codes(table):
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


class BitWriter:
    def __init__(self):
        self.out, self.acc, self.n = bytearray(), 0, 0

    def put(self, value, length):
        for i in range(length - 1, -1, -1):
            self.acc = (self.acc << 1) | ((value >> i) & 1)
            self.n += 1
            if self.n == 8:
                self.out.append(self.acc)
                if self.acc == 0xFF:
                    self.out.append(0)
                self.acc, self.n = 0, 0

    def flush(self):
        while self.n:
            self.put(1, 1)


def magnitude(v):
    size = abs(v).bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


COS = [[math.cos((2 * x + 1) * u * math.pi / 16) for x in range(8)] for u in range(8)]


def fdct(block):
    # Separable 8x8 DCT-II: rows first, then columns.
    scale = [math.sqrt(0.125)] + [0.5] * 7
    tmp = [0.0] * 64
    for y in range(8):
        row = block[y * 8:(y + 1) * 8]
        for u in range(8):
            cu = COS[u]
            tmp[y * 8 + u] = scale[u] * sum(row[x] * cu[x] for x in range(8))
    out = [0.0] * 64
    for u in range(8):
        col = [tmp[y * 8 + u] for y in range(8)]
        for v in range(8):
            cv = COS[v]
            out[v * 8 + u] = scale[v] * sum(col[y] * cv[y] for y in range(8))
    return out


def scaled_quant(table, quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [min(255, max(1, (q * scale + 50) // 100)) for q in table]


def write_jpeg(path, width, height, rgb_rows, quality=92):
    ql, qc = scaled_quant(Q_LUMA, quality), scaled_quant(Q_CHROMA, quality)
    codes = [(huffman_codes(DC_LUMA), huffman_codes(AC_LUMA)), (huffman_codes(DC_CHROMA), huffman_codes(AC_CHROMA))]
    planes = [[], [], []]
    for r in rgb_rows:
        for px in r:
            R, G, B = px
            planes[0].append(0.299 * R + 0.587 * G + 0.114 * B - 128)
            planes[1].append(-0.168736 * R - 0.331264 * G + 0.5 * B)
            planes[2].append(0.5 * R - 0.418688 * G - 0.081312 * B)
    bw = BitWriter()
    prev_dc = [0, 0, 0]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                block = [planes[c][min(by + y, height - 1) * width + min(bx + x, width - 1)]
                         for y in range(8) for x in range(8)]
                q = ql if c == 0 else qc
                coef = fdct(block)
                zz = [int(round(coef[ZIGZAG[i]] / q[ZIGZAG[i]])) for i in range(64)]
                dc_codes, ac_codes = codes[0 if c == 0 else 1]
                size, bits = magnitude(zz[0] - prev_dc[c])
                prev_dc[c] = zz[0]
                bw.put(*dc_codes[size])
                bw.put(bits, size)
                run = 0
                for i in range(1, 64):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run > 15:
                        bw.put(*ac_codes[0xF0])
                        run -= 16
                    size, bits = magnitude(zz[i])
                    bw.put(*ac_codes[(run << 4) | size])
                    bw.put(bits, size)
                    run = 0
                if run:
                    bw.put(*ac_codes[0x00])
    bw.flush()

    def segment(marker, data):
        return bytes([0xFF, marker]) + struct.pack(">H", len(data) + 2) + data

    def dht(cls, ident, table):
        counts, symbols = table
        return bytes([(cls << 4) | ident]) + bytes(counts) + bytes(symbols)

    with open(path, "wb") as f:
        f.write(b"\xff\xd8")
        f.write(segment(0xE0, b"JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00"))
        f.write(segment(0xDB, b"\x00" + bytes(ql[ZIGZAG[i]] for i in range(64))
                        + b"\x01" + bytes(qc[ZIGZAG[i]] for i in range(64))))
        f.write(segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + b"\x01\x11\x00\x02\x11\x01\x03\x11\x01"))
        f.write(segment(0xC4, dht(0, 0, DC_LUMA) + dht(1, 0, AC_LUMA) + dht(0, 1, DC_CHROMA) + dht(1, 1, AC_CHROMA)))
        f.write(segment(0xDA, b"\x03\x01\x00\x02\x11\x03\x11\x00\x3f\x00"))
        f.write(bytes(bw.out))
        f.write(b"\xff\xd9")


# ---- Vector output ----

def svg_billet(b, uid, step=2.0):
    def curve(i):
        xs = [b.x - 1 + k * step for k in range(int((b.w + 2) / step) + 1)] + [b.x + b.w + 1]
        return [(x, b.boundary(i, x)) for x in xs]

    parts = ['<clipPath id="bar%s"><rect x="%g" y="%g" width="%g" height="%g" rx="%g"/></clipPath>'
             % (uid, b.x, b.y, b.w, b.h, b.r),
             '<linearGradient id="shade%s" x1="0" y1="0" x2="0" y2="1">' % uid
             + '<stop offset="0" stop-color="#fff" stop-opacity="0.28"/>'
             + '<stop offset="0.4" stop-color="#fff" stop-opacity="0"/>'
             + '<stop offset="0.6" stop-color="#000" stop-opacity="0"/>'
             + '<stop offset="1" stop-color="#000" stop-opacity="0.3"/></linearGradient>']
    body = ['<g clip-path="url(#bar%s)">' % uid]
    for j in range(b.bands):
        top, bottom = curve(j), curve(j + 1)
        pts = top + list(reversed(bottom))
        d = "M" + " L".join("%.1f %.1f" % p for p in pts) + " Z"
        body.append('<path fill="%s" d="%s"/>' % (hexcol(b.band_colour(j)), d))
    body.append('<rect x="%g" y="%g" width="%g" height="%g" fill="url(#shade%s)"/>' % (b.x, b.y, b.w, b.h, uid))
    body.append('</g>')
    body.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="none" stroke="%s" stroke-width="%g"/>'
                % (b.x, b.y, b.w, b.h, b.r, hexcol(GOLD), b.stroke))
    return parts, body


def write_svg(path, img):
    defs, body = [], []
    if img.panel:
        x, y, w, h, r, top, bottom, border, bw = img.panel
        defs.append('<linearGradient id="bg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="%s"/>'
                    '<stop offset="1" stop-color="%s"/></linearGradient>' % (hexcol(top), hexcol(bottom)))
        body.append('<rect x="%g" y="%g" width="%g" height="%g" rx="%g" fill="url(#bg)" stroke="%s" stroke-width="%g"/>'
                    % (x + bw / 2, y + bw / 2, w - bw, h - bw, r - bw / 2, hexcol(border), bw))
    for k, b in enumerate(img.billets):
        d, g = svg_billet(b, k)
        defs += d
        body += g
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                % (img.width, img.height, img.width, img.height))
        f.write("<defs>\n" + "\n".join(defs) + "\n</defs>\n")
        f.write("\n".join(body) + "\n</svg>\n")


def icon_scene(background=None):
    img = Image(256, 256, background=background,
                panel=(8, 8, 240, 240, 48, (0x1C, 0x31, 0x50), (0x0A, 0x14, 0x24), (0x33, 0x52, 0x7A), 3))
    img.billets.append(Billet(26, 74, 204, 108, 14, bands=9, wavelength=96, stroke=4))
    return img


def logo_scene():
    # Sized for the header's 132 x 52 logo cell (four times over), transparent around the bar.
    img = Image(528, 208)
    img.billets.append(Billet(14, 44, 500, 120, 18, bands=9, wavelength=150, stroke=6, grow=0.6))
    return img


def main():
    icon = icon_scene()
    write_svg(os.path.join(HERE, "icon.svg"), icon)
    rows = render(icon)
    for name in ("icono.png",):
        write_png(os.path.join(HERE, name), icon.width, icon.height, rows)
    opaque = icon_scene(background=(0x0A, 0x14, 0x24))
    rgb = [[tuple(r[i:i + 3]) for i in range(0, len(r), 4)] for r in render(opaque)]
    write_jpeg(os.path.join(HERE, "icono.jpg"), opaque.width, opaque.height, rgb)
    logo = logo_scene()
    write_svg(os.path.join(HERE, "logo.svg"), logo)
    rows = render(logo)
    for name in ("QOV.png",):
        write_png(os.path.join(HERE, name), logo.width, logo.height, rows)


if __name__ == "__main__":
    main()
