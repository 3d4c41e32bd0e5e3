#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a Windows shortcut (.lnk, the Shell Link format) and prints what it points at, one field a
line:  target=..., working_dir=..., icon=..., icon_index=N.   lnk.py FILE"""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def c_string(data, at):
    return data[at:data.index(b"\0", at)].decode("latin-1")


def parse(data):
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    icon_index = struct.unpack_from("<i", data, 56)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    fields = {"target": "", "working_dir": "", "icon": "", "icon_index": str(icon_index)}
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _, base, _, suffix = struct.unpack_from("<7I", data, at)
        if info_flags & 1:  # a local path: the base and the common suffix
            fields["target"] = c_string(data, at + base) + c_string(data, at + suffix)
        if header >= 0x24:  # the same in UTF-16, when present
            base_w = struct.unpack_from("<I", data, at + 28)[0]
            if base_w:
                end = data.index(b"\0\0", at + base_w)
                end += (end - (at + base_w)) % 2
                fields["target"] = data[at + base_w:end].decode("utf-16-le")
        at += size
    for flag, name in ((HAS_NAME, "name"), (HAS_RELATIVE_PATH, "relative_path"),
                       (HAS_WORKING_DIR, "working_dir"), (HAS_ARGUMENTS, "arguments"),
                       (HAS_ICON_LOCATION, "icon")):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            width = 2 if flags & IS_UNICODE else 1
            raw = data[at + 2:at + 2 + count * width]
            fields[name] = raw.decode("utf-16-le" if width == 2 else "latin-1").rstrip("\0")
            at += 2 + count * width
    return fields


def main():
    with open(sys.argv[1], "rb") as f:
        fields = parse(f.read())
    for key in ("target", "working_dir", "icon", "icon_index"):
        print(f"{key}={fields[key]}")


main()
