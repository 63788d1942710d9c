#!/usr/bin/env python3
"""Renders a terminal screen captured with `tmux capture-pane -p -e` to a PNG, drawing every cell
with a PC console font (a PSF font with a Unicode table, such as Debian's Lat15-VGA16), so that the
picture looks as the PC's text display would.

usage: render_screen.py CAPTURE FONT.psf[.gz][:FALLBACK.psf[.gz]...] OUT.png [COLUMNS ROWS]

No one console font holds every code page 437 glyph, so a character missing from the first font is
drawn from the next one that has it.
"""
import gzip
import re
import struct
import sys
import zlib

# The VGA text palette; ANSI colour n (red = 1) is PC colour ANSI_TO_PC[n] (red = 4).
VGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
DEFAULT_FG, DEFAULT_BG = VGA[7], VGA[0]


def load_psf(path):
    """Returns (width, height, glyph bitmaps, {code point: glyph index})."""
    data = open(path, 'rb').read()
    if data[:2] == b'\x1f\x8b':
        data = gzip.decompress(data)
    if data[:2] == b'\x36\x04':  # PSF1
        mode, height = data[2], data[3]
        count = 512 if mode & 1 else 256
        width, size, offset = 8, height, 4
        glyphs = [data[offset + i * size: offset + (i + 1) * size] for i in range(count)]
        table = {}
        pos = offset + count * size
        if mode & 2:
            for i in range(count):
                while pos + 1 < len(data):
                    (cp,) = struct.unpack_from('<H', data, pos)
                    pos += 2
                    if cp == 0xFFFF:
                        break
                    if cp != 0xFFFE:
                        table.setdefault(cp, i)
        return width, height, glyphs, table
    magic, _, header, flags, count, size, height, width = struct.unpack_from('<8I', data)
    if magic != 0x864AB572:
        raise SystemExit('not a PSF font: ' + path)
    glyphs = [data[header + i * size: header + (i + 1) * size] for i in range(count)]
    table = {}
    pos = header + count * size
    if flags & 1:
        for i in range(count):
            end = data.index(b'\xff', pos)
            entry = data[pos:end].split(b'\xfe')[0]
            for ch in entry.decode('utf-8', 'replace'):
                table.setdefault(ord(ch), i)
            pos = end + 1
    return width, height, glyphs, table


class Cell:
    __slots__ = ('ch', 'fg', 'bg', 'bold', 'reverse', 'underline')

    def __init__(self, ch=' ', fg=None, bg=None, bold=False, reverse=False, underline=False):
        self.ch, self.fg, self.bg = ch, fg, bg
        self.bold, self.reverse, self.underline = bold, reverse, underline


def colour_256(n):
    if n < 8:
        return VGA[ANSI_TO_PC[n]]
    if n < 16:
        return VGA[ANSI_TO_PC[n - 8] + 8]
    if n < 232:
        n -= 16
        steps = [0, 95, 135, 175, 215, 255]
        return (steps[n // 36], steps[(n // 6) % 6], steps[n % 6])
    v = 8 + (n - 232) * 10
    return (v, v, v)


def apply_sgr(params, pen):
    codes = [int(p) if p else 0 for p in params.split(';')] if params else [0]
    i = 0
    while i < len(codes):
        c = codes[i]
        if c == 0:
            pen.update(fg=None, bg=None, bold=False, reverse=False, underline=False)
        elif c == 1:
            pen['bold'] = True
        elif c == 4:
            pen['underline'] = True
        elif c == 7:
            pen['reverse'] = True
        elif c == 22:
            pen['bold'] = False
        elif c == 24:
            pen['underline'] = False
        elif c == 27:
            pen['reverse'] = False
        elif 30 <= c <= 37:
            pen['fg'] = VGA[ANSI_TO_PC[c - 30]]
        elif 90 <= c <= 97:
            pen['fg'] = VGA[ANSI_TO_PC[c - 90] + 8]
        elif 40 <= c <= 47:
            pen['bg'] = VGA[ANSI_TO_PC[c - 40]]
        elif 100 <= c <= 107:
            pen['bg'] = VGA[ANSI_TO_PC[c - 100] + 8]
        elif c == 39:
            pen['fg'] = None
        elif c == 49:
            pen['bg'] = None
        elif c in (38, 48) and i + 1 < len(codes):
            key = 'fg' if c == 38 else 'bg'
            if codes[i + 1] == 5 and i + 2 < len(codes):
                pen[key] = colour_256(codes[i + 2])
                i += 2
            elif codes[i + 1] == 2 and i + 4 < len(codes):
                pen[key] = tuple(codes[i + 2:i + 5])
                i += 4
        i += 1


def parse_capture(text, columns, rows):
    screen = [[Cell() for _ in range(columns)] for _ in range(rows)]
    pen = dict(fg=None, bg=None, bold=False, reverse=False, underline=False)
    for r, line in enumerate(text.split('\n')[:rows]):
        c = 0
        for m in re.finditer(r'\x1b\[([0-9;]*)m|(.)', line):
            if m.group(2) is None:
                apply_sgr(m.group(1), pen)
            elif c < columns:
                screen[r][c] = Cell(m.group(2), **pen)
                c += 1
    return screen


def render(screen, fonts, out):
    width, height = fonts[0][0], fonts[0][1]
    fonts = [f for f in fonts if f[:2] == (width, height)]

    def glyph_of(ch):
        for _, _, glyphs, table in fonts:
            if ord(ch) in table:
                return glyphs[table[ord(ch)]]
        _, _, glyphs, table = fonts[0]
        return glyphs[table.get(0xFFFD, 0)]

    rows, columns = len(screen), len(screen[0])
    row_bytes = (width + 7) // 8
    pixels = bytearray()
    for r in range(rows):
        for y in range(height):
            pixels.append(0)  # PNG filter type of the scanline
            for cell in screen[r]:
                fg = cell.fg or DEFAULT_FG
                bg = cell.bg or DEFAULT_BG
                if cell.bold and fg in VGA[:8]:
                    fg = VGA[VGA.index(fg) + 8]
                if cell.reverse:
                    fg, bg = bg, fg
                glyph = glyph_of(cell.ch)
                line = glyph[y * row_bytes:(y + 1) * row_bytes]
                for x in range(width):
                    on = line[x // 8] & (0x80 >> (x % 8))
                    if cell.underline and y == height - 1:
                        on = True
                    pixels.extend(fg if on else bg)

    def chunk(kind, payload):
        return (struct.pack('>I', len(payload)) + kind + payload
                + struct.pack('>I', zlib.crc32(kind + payload) & 0xFFFFFFFF))

    header = struct.pack('>IIBBBBB', columns * width, rows * height, 8, 2, 0, 0, 0)
    with open(out, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header)
                + chunk(b'IDAT', zlib.compress(bytes(pixels), 9)) + chunk(b'IEND', b''))


def main():
    if len(sys.argv) not in (4, 6):
        raise SystemExit(__doc__)
    columns, rows = (int(sys.argv[4]), int(sys.argv[5])) if len(sys.argv) == 6 else (80, 25)
    text = open(sys.argv[1], encoding='utf-8', errors='replace').read()
    fonts = [load_psf(path) for path in sys.argv[2].split(':')]
    render(parse_capture(text, columns, rows), fonts, sys.argv[3])


if __name__ == '__main__':
    main()
