#!/usr/bin/env python3
"""Gives every member of each .deb the mode 0644, as dpkg-deb writes them.

    deb_member_modes.py DEB...

A .deb is an ar archive. CPack's ar writer takes each member's mode from the file it packs,
which follows the umask of the cpack run (rw-rw-r-- under umask 0002), so the same build
would give other bytes for another umask. Only the mode field of each member header changes,
in place; the members themselves are not touched.
"""
import sys

MAGIC = b"!<arch>\n"
HEADER = 60  # name 16, mtime 12, uid 6, gid 6, mode 8, size 10, "`\n" 2
MODE = slice(40, 48)
SIZE = slice(48, 58)


def fix(path):
    with open(path, "r+b") as deb:
        if deb.read(len(MAGIC)) != MAGIC:
            raise SystemExit(f"{path}: not an ar archive")
        while True:
            start = deb.tell()
            header = deb.read(HEADER)
            if not header:
                return
            if len(header) != HEADER or header[58:60] != b"`\n":
                raise SystemExit(f"{path}: a damaged member header at byte {start}")
            size = int(header[SIZE].decode("ascii").strip())
            deb.seek(start + MODE.start)
            deb.write(b"100644".ljust(MODE.stop - MODE.start))
            deb.seek(start + HEADER + size + size % 2)  # members start on even offsets


for path in sys.argv[1:]:
    fix(path)
