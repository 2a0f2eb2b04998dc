#!/usr/bin/env python3
"""Writes the golden macro files of this folder from the file layout alone (it shares no code
with the program). Run it from anywhere; with --check it compares instead of writing.

Layout: text magic | (6.2 only) text reserved, empty | i64 saved time | text name |
i32 mode (one byte in the button dialog's form) | u32 byte count | instruction bytes.
A text is FF FE FF, then the count of UTF-16 units (one byte below 255, else FF and a u16),
then the units little-endian; a text without FF FE FF is a count byte and 8-bit characters.
"""
import pathlib
import struct
import sys

MAY_6TH_2014 = 1399334400  # 2014-05-06 00:00 UTC


def text(s):
    units = s.encode("utf-16-le")
    n = len(units) // 2
    count = bytes([n]) if n < 255 else b"\xff" + struct.pack("<H", n)
    return b"\xff\xfe\xff" + count + units


def ansi(s):
    raw = s.encode("latin-1")
    return bytes([len(raw)]) + raw


def macro(version, name, mode, code, one_byte_mode=False):
    out = text("_@_MF6.%d_" % version)
    if version == 2:
        out += text("")
    out += struct.pack("<q", MAY_6TH_2014)
    out += name
    out += bytes([mode]) if one_byte_mode else struct.pack("<i", mode)
    return out + struct.pack("<I", len(code)) + bytes(code)


JUMP = [0x83, 0x2C, 0x88, 0x0A, 0x84, 0x2C]  # key down Space, wait 10, key up Space
FILES = {
    "jump_v62.mf": macro(2, text("Jump"), 9, JUMP),
    "jump_v61.mf": macro(1, text("Jump"), 9, JUMP),
    "long_name_v62.mf": macro(2, text("N" * 300), 8, []),
    "button_dialog_v62.mf": macro(2, text("macro_2014-05-06"), 10,
                                  [0x85, 0xE9, 0x00, 0x89, 0xE8, 0x03, 0x85, 0x00, 0x00], one_byte_mode=True),
    "ansi_name_v61.mf": macro(1, ansi("Caf\u00e9"), 8, [0x20, 0x88, 0x40, 0x40]),
}

if __name__ == "__main__":
    folder = pathlib.Path(__file__).resolve().parent
    check = "--check" in sys.argv[1:]
    bad = 0
    for name, data in FILES.items():
        path = folder / name
        if check:
            if path.read_bytes() != data:
                print("differs:", name)
                bad += 1
        else:
            path.write_bytes(data)
    sys.exit(1 if bad else 0)
