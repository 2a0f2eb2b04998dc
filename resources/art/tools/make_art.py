#!/usr/bin/env python3
"""Writes every SVG source of the skin into resources/art/svg/ and the list of pictures
(number, width, height) into resources/art/art_list.txt.

Run it after changing a drawing script and commit the written files: the build renders the SVGs
with rsvg-convert and never runs Python.

    python3 resources/art/tools/make_art.py
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import backgrounds  # noqa: E402
import mice  # noqa: E402
import tiles  # noqa: E402
import widgets  # noqa: E402


def main():
    out_dir = os.path.join(HERE, "..", "svg")
    os.makedirs(out_dir, exist_ok=True)
    for old in os.listdir(out_dir):
        if old.endswith(".svg"):
            os.remove(os.path.join(out_dir, old))
    listed = []

    def out(name, w, h, text):
        if any(n == str(name) for n, _, _ in listed):
            raise SystemExit(f"picture {name} written twice")
        with open(os.path.join(out_dir, f"{name}.svg"), "w", encoding="utf-8") as f:
            f.write(text)
        listed.append((str(name), w, h))

    backgrounds.write_all(out)
    widgets.write_all(out)
    mice.write_all(out)
    tiles.write_all(out)

    with open(os.path.join(HERE, "..", "art_list.txt"), "w", encoding="utf-8") as f:
        f.write("# name width height (written by tools/make_art.py)\n")
        for n, w, h in sorted(listed, key=lambda e: (not e[0].isdigit(), e[0].zfill(4))):
            f.write(f"{n} {w} {h}\n")
    print(f"{len(listed)} pictures written to {os.path.normpath(out_dir)}")


if __name__ == "__main__":
    main()
