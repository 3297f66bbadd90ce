#!/usr/bin/env python3
"""Writes the program's icon: a grey horizontal bar with a black outline on a transparent
ground, 16 colours (the standard VGA palette).

    python3 tools/make_icon.py src/apps/brush_transparency.ico   Windows: 32 x 32 and 16 x 16
    python3 tools/make_icon.py --png SIZE OUT.png                 the desktop's, SIZE x SIZE
"""
import struct
import sys
import zlib

# The 16 VGA colours as (blue, green, red, 0), the order an icon's palette takes.
PALETTE = [(0, 0, 0), (0, 0, 128), (0, 128, 0), (0, 128, 128), (128, 0, 0), (128, 0, 128),
           (128, 128, 0), (192, 192, 192), (128, 128, 128), (0, 0, 255), (0, 255, 0),
           (0, 255, 255), (255, 0, 0), (255, 0, 255), (255, 255, 0), (255, 255, 255)]
BLACK, LIGHT_GREY, DARK_GREY = 0, 7, 8


def image(size):
    """Rows top first: None for transparent, else a palette index."""
    left, right = size // 16, size - 1 - size // 16
    top, bottom = size * 11 // 32, size - 1 - size * 11 // 32
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if not (left <= x <= right and top <= y <= bottom):
                row.append(None)
            elif x in (left, right) or y in (top, bottom):
                row.append(BLACK)
            elif y == top + 1:
                row.append(LIGHT_GREY)  # a lighter top edge, as lit from above
            else:
                row.append(DARK_GREY)
        rows.append(row)
    return rows


def entry_data(size):
    rows = image(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0, 0, 0, 0, 16, 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for (r, g, b) in PALETTE)
    xor = b''
    mask = b''
    for row in reversed(rows):  # bottom row first
        nibbles = [0 if p is None else p for p in row]
        line = bytes((nibbles[i] << 4) | nibbles[i + 1] for i in range(0, size, 2))
        xor += line + b'\0' * (-len(line) % 4)
        bits = ''.join('1' if p is None else '0' for p in row)
        line = bytes(int(bits[i:i + 8].ljust(8, '0'), 2) for i in range(0, size, 8))
        mask += line + b'\0' * (-len(line) % 4)
    return header + palette + xor + mask


def png(size):
    """The icon as an RGBA PNG: the same drawing at any size, the same bytes each time."""
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data)))

    raw = b''
    for row in image(size):
        raw += b'\0' + b''.join(b'\0\0\0\0' if p is None else bytes(PALETTE[p]) + b'\xff'
                                for p in row)
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def main(path):
    sizes = [32, 16]
    datas = [entry_data(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, d in zip(sizes, datas):
        out += struct.pack('<BBBBHHII', s, s, 16, 0, 1, 4, len(d), offset)
        offset += len(d)
    out += b''.join(datas)
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == '--png':
        with open(sys.argv[3], 'wb') as f:
            f.write(png(int(sys.argv[2])))
    else:
        main(sys.argv[1])
