#!/usr/bin/env python3
"""Writes the programs' icon: a grey horizontal bar with a black outline on a transparent
ground, one drawing at every size.

    python3 tools/make_icon.py OUT.ico              Windows: 16, 24, 32, 48, 64 and 256 pixels,
                                                    32-bit colour with alpha, 256 as PNG
    python3 tools/make_icon.py --png SIZE OUT.png   the desktop's, SIZE x SIZE

The same arguments give the same bytes each time.
"""
import struct
import sys
import zlib

BLACK, LIGHT_GREY, DARK_GREY = (0, 0, 0), (192, 192, 192), (128, 128, 128)
ICON_SIZES = [16, 24, 32, 48, 64, 256]
# Windows reads the largest size as PNG data; the small ones as bitmaps, which every version
# of Windows reads.
PNG_FROM = 256


def image(size):
    """Rows top first: None for transparent, else (red, green, blue)."""
    left, right = size // 16, size - 1 - size // 16
    top, bottom = size * 11 // 32, size - 1 - size * 11 // 32
    line = max(1, size // 32)  # the outline's width, so that it stays visible when large
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            if not (left <= x <= right and top <= y <= bottom):
                row.append(None)
            elif min(x - left, right - x, y - top, bottom - y) < line:
                row.append(BLACK)
            elif y < top + 2 * line:
                row.append(LIGHT_GREY)  # a lighter top edge, as lit from above
            else:
                row.append(DARK_GREY)
        rows.append(row)
    return rows


def png(size):
    """The icon as an RGBA PNG."""
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data +
                struct.pack('>I', zlib.crc32(kind + data)))

    raw = b''
    for row in image(size):
        raw += b'\0' + b''.join(b'\0\0\0\0' if p is None else bytes(p) + b'\xff' for p in row)
    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def bitmap(size):
    """An icon image as Windows stores it: a 32-bit BGRA bitmap, bottom row first, twice as
    high in its header, then the 1-bit mask (set where transparent), rows of whole 32 bits."""
    rows = list(reversed(image(size)))
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = b''.join(b'\0\0\0\0' if p is None else bytes(reversed(p)) + b'\xff'
                      for row in rows for p in row)
    mask = b''
    for row in rows:
        bits = ''.join('1' if p is None else '0' for p in row)
        line = bytes(int(bits[i:i + 8].ljust(8, '0'), 2) for i in range(0, size, 8))
        mask += line + b'\0' * (-len(line) % 4)
    return header + colour + mask


def ico():
    datas = [png(s) if s >= PNG_FROM else bitmap(s) for s in ICON_SIZES]
    out = struct.pack('<HHH', 0, 1, len(ICON_SIZES))
    offset = 6 + 16 * len(ICON_SIZES)
    for s, d in zip(ICON_SIZES, datas):
        # 256 is written as 0; no palette; one plane of 32 bits.
        out += struct.pack('<BBBBHHII', s % 256, s % 256, 0, 0, 1, 32, len(d), offset)
        offset += len(d)
    return out + b''.join(datas)


if __name__ == '__main__':
    if len(sys.argv) == 4 and sys.argv[1] == '--png':
        data = png(int(sys.argv[2]))
    elif len(sys.argv) == 2:
        data = ico()
    else:
        sys.exit(__doc__)
    with open(sys.argv[-1], 'wb') as f:
        f.write(data)
