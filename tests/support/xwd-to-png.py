#!/usr/bin/env python3
"""Writes an X window dump (Xvfb's -fbdir screen file) as PNG: xwd-to-png.py IN.xwd OUT.png.
Handles the TrueColor ZPixmap dumps Xvfb writes at depth 24 with 32 bits per pixel."""
import struct
import sys
import zlib


def main(source, target):
    data = open(source, "rb").read()
    fields = struct.unpack(">25I", data[:100])
    (header_size, _version, pixmap_format, depth, width, height, _xoffset, byte_order, _unit, _bit_order,
     _pad, bits_per_pixel, bytes_per_line, _visual, red_mask, green_mask, blue_mask, _bits_rgb, _entries,
     ncolors) = fields[:20]
    if pixmap_format != 2 or bits_per_pixel != 32 or depth < 24:
        sys.exit(f"unsupported dump: format {pixmap_format}, depth {depth}, {bits_per_pixel} bits per pixel")
    offset = header_size + 12 * ncolors
    order = "<" if byte_order == 0 else ">"
    shifts = [(mask & -mask).bit_length() - 1 for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        start = offset + y * bytes_per_line
        pixels = struct.unpack(f"{order}{width}I", data[start:start + 4 * width])
        row = bytearray(b"\0")  # filter type: none
        for p in pixels:
            row += bytes(((p >> s) & 0xFF) for s in shifts)
        rows.append(bytes(row))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 6)) + chunk(b"IEND", b"")
    open(target, "wb").write(png)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
