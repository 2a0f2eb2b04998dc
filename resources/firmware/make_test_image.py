#!/usr/bin/env python3
"""Writes a synthetic firmware image for the simulated boot loaders (qkalctl --simulate=isp7500
or isp7b00): the right size, header and option words for the chip, and a body that is plainly
not firmware. It produces the same bytes as sim/SyntheticFirmware.cpp, which the tests use.

    make_test_image.py SN8F2288 out.bin [--version 1.41:0001] [--variant N] [--seed N]

The body carries the version record a simulated mouse reports after the image was programmed into
its boot loader: "QKAL-SIM-FW" at body offset 0x200, then the firmware version (the minor number of
the version text: 1.41 gives 41) and the variant (default: the chip's first model, 1 or 3; 2 or 4
makes the mouse come back as the other product of its generation).
"""
import argparse
import struct

BODY_TEXT = b"SYNTHETIC TEST IMAGE - NOT FIRMWARE "
MARK = b"SYNTHETIC TEST IMAGE - NOT FIRMWARE"
VERSION_TAG = b"QKAL-SIM-FW"
VERSION_AT = 0x200

CHIPS = {
    # chip: (program bytes, boot loader bytes, checked bytes, identifier, identifier word,
    #        option word, header fields 1, 4, 5)
    "SN8F2288": (0x6000, 16, 0x5000, 0x00280300, 0x288C, 0x2FFC, "00002FF8", "00060001", "00022700"),
    "SN8F22E88B": (0x8000, 0, 0x7600, 0x00000A00, 0x3C10, 0x3FFC, "00003F00", "00060001", "00022840"),
}


def minor_number(version):
    digits = ""
    for c in version.partition(".")[2]:
        if not c.isdigit():
            break
        digits += c
    return min(int(digits[:4]), 255) if digits else 0


def make_image(chip, version="1.41:0001", seed=0, variant=0):
    size, first, checked, ident, id_word, opt_word, f1, f4, f5 = CHIPS[chip]
    body = bytearray(b"\xff" * size)
    for i in range(first, checked):
        body[i] = BODY_TEXT[(i + seed) % len(BODY_TEXT)]
    if not variant:
        variant = 3 if chip == "SN8F22E88B" else 1
    record = VERSION_TAG + bytes([minor_number(version), variant])
    body[VERSION_AT:VERSION_AT + len(record)] = record
    struct.pack_into("<I", body, 2 * id_word, ident)
    last = sum(body[:checked]) & 0xFFFF
    struct.pack_into("<HHHH", body, 2 * opt_word, 0x0002, 0x0000, 0xFA5A, last)
    header = bytearray(256)

    def field(text):
        text = text[:15]
        return (" " * (15 - len(text)) + text + " ").encode("ascii")

    header[0:16] = field(chip)
    header[16:32] = field(version)
    header[32:72] = (f1 + "%08X" % (0x00060000 | last) + "%08X" % (size // 2) + f4 + f5).encode("ascii")
    # The mark by which the program refuses this image for anything but a simulated boot loader.
    header[128:128 + len(MARK)] = MARK
    return bytes(header + body)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("chip", choices=sorted(CHIPS))
    parser.add_argument("output")
    parser.add_argument("--version", default="1.41:0001")
    parser.add_argument("--variant", type=int, default=0, choices=range(0, 256), metavar="N")
    parser.add_argument("--seed", type=int, default=0)
    args = parser.parse_args()
    with open(args.output, "wb") as out:
        out.write(make_image(args.chip, args.version, args.seed, args.variant))


if __name__ == "__main__":
    main()
