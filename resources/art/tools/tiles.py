"""The 120 x 120 function pictures of the button settings dialog, and the application icon."""

import glyphs
from artlib import Svg, rrect, panel, INK, RED, RED_HOT, RED_DEEP, CYAN, G0, G2, G3, G4, G5, G6

# Picture number, what the function is, and its glyph. The numbers are fixed: the program names
# them in its function table.
TILES = [
    (129, "Left click", lambda: glyphs.mouse("left")),
    (130, "Right click", lambda: glyphs.mouse("right")),
    (131, "Wheel click", lambda: glyphs.mouse("wheel")),
    (132, "Backward", lambda: glyphs.side(True)),
    (133, "Forward", lambda: glyphs.side(False)),
    (134, "Fire button", lambda: glyphs.mouse("fire")),
    (135, "Scroll up", lambda: glyphs.scroll("up")),
    (136, "Scroll down", lambda: glyphs.scroll("down")),
    (137, "Tilt left", lambda: glyphs.scroll("left")),
    (138, "Tilt right", lambda: glyphs.scroll("right")),
    (139, "Adjust DPI", lambda: glyphs.dpi("adjust")),
    (140, "DPI firekey", lambda: glyphs.dpi("fire")),
    (141, "Lock Y-axis", lambda: glyphs.lock("y")),
    (142, "Lock X-axis", lambda: glyphs.lock("x")),
    (143, "DPI+", lambda: glyphs.dpi("plus", "+")),
    (144, "DPI-", lambda: glyphs.dpi("minus", "\u2212")),
    (145, "DPI loop", lambda: glyphs.dpi("loop")),
    (146, "Keyboard", glyphs.keyboard),
    (147, "Macro", glyphs.macro),
    (148, "Volume up", lambda: glyphs.speaker("up")),
    (149, "Volume down", lambda: glyphs.speaker("down")),
    (150, "Mute", lambda: glyphs.speaker("mute")),
    (151, "Play", lambda: glyphs.media("play")),
    (152, "Play/Pause", lambda: glyphs.media("playpause")),
    (153, "Fast forward", lambda: glyphs.media("ff")),
    (154, "Next track", lambda: glyphs.media("next")),
    (155, "Previous track", lambda: glyphs.media("prev")),
    (156, "Launch setting", glyphs.launch),
    (157, "Home page", glyphs.house),
    (158, "My computer", glyphs.computer),
    (159, "Calculator", glyphs.calculator),
    (160, "Media setup", glyphs.sliders),
    (161, "Profile switch", lambda: glyphs.profile()),
    (162, "Profile", lambda: glyphs.profile("P")),
    (163, "Adjust lift", glyphs.lift),
    (164, "No function", glyphs.no_function),
    (165, "Angle snapping", glyphs.angle_snap),
]


def tile(glyph):
    svg = Svg(120, 120)
    panel(svg, 3, 2, 114, 114, 16, top=G5, bottom=G2, shadow=False)
    halo = svg.radial([(0, RED, 0.22), (1, RED, 0)], cx=0.5, cy=0.45, r=0.5)
    svg.add(f'<path d="{rrect(3, 2, 114, 114, 16)}" fill="{halo}"/>')
    svg.add(f'<g transform="translate(24,22) scale(0.72)">{glyph}</g>')
    svg.add(f'<path d="M30,110 H90" stroke="{CYAN}" stroke-width="1.4" opacity="0.55" stroke-linecap="round"/>')
    return svg.render()


ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def app_icon(size):
    """The program's icon: the red KORVEN shield with a mouse cut-out on a graphite disc."""
    svg = Svg(size, size)
    k = size / 256
    svg.add(f'<g transform="scale({k})">')
    disc = svg.radial([(0, G6), (0.7, G3), (1, G0)], cx=0.4, cy=0.35, r=0.7)
    svg.add(f'<path d="{rrect(8, 8, 240, 240, 56)}" fill="{disc}"/>')
    svg.add(f'<path d="{rrect(9, 9, 238, 238, 55)}" fill="none" stroke="{G6}" stroke-width="3"/>')
    shield = "M128,30 L212,66 L198,160 L128,228 L58,160 L44,66 Z"
    fill = svg.linear([(0, RED_HOT), (1, RED_DEEP)])
    svg.add(f'<path d="{shield}" fill="{fill}" stroke="#000" stroke-opacity="0.4" stroke-width="3"/>')
    sw = 22 if size >= 32 else 30
    svg.add(f'<path d="M98,78 V170 M162,78 L106,124 L162,170" fill="none" stroke="{INK}" stroke-width="{sw}" '
            'stroke-linecap="round" stroke-linejoin="round"/>')
    svg.add("</g>")
    return svg.render()


def write_all(out):
    for n, _name, g in TILES:
        out(n, 120, 120, tile(g()))
    for s in ICON_SIZES:
        out(f"icon_{s}", s, s, app_icon(s))
