"""Window backgrounds (1024 x 768) and the on-screen keyboard (1000 x 316)."""

from artlib import Svg, rrect, panel, inset, INK, RED, RED_DEEP, RED_HOT, CYAN, G0, G1, G2, G3, G4, G5, G6, G7

W, H = 1024, 768


def _base(svg, header=100):
    fill = svg.linear([(0, "#1d2024"), (0.5, "#15171a"), (1, "#0e0f11")])
    svg.add(f'<rect width="{W}" height="{H}" fill="{fill}"/>')
    hexes = svg.pattern(28, 48.5, '<path d="M14,0 L28,8 V24 L14,32 L0,24 V8 Z M14,32 V48.5" fill="none" '
                        'stroke="#ffffff" stroke-width="0.6" opacity="0.035"/>')
    svg.add(f'<rect width="{W}" height="{H}" fill="{hexes}"/>')
    vign = svg.radial([(0, "#000", 0), (0.7, "#000", 0.15), (1, "#000", 0.55)], cx=0.5, cy=0.45, r=0.75)
    svg.add(f'<rect width="{W}" height="{H}" fill="{vign}"/>')
    band = svg.linear([(0, "#2a2e33"), (1, "#191b1e")])
    svg.add(f'<rect width="{W}" height="{header}" fill="{band}"/>')
    svg.add(f'<rect width="{W}" height="{header}" fill="{hexes}"/>')
    glow = svg.linear([(0, RED, 0), (0.2, RED, 0.9), (0.6, RED, 0.5), (1, RED, 0)], x2=1, y2=0)
    svg.add(f'<rect x="0" y="{header - 2}" width="{W}" height="2" fill="{glow}"/>')
    svg.add(f'<rect x="0" y="{header}" width="{W}" height="10" fill="{svg.linear([(0, "#000", 0.5), (1, "#000", 0)])}"/>')
    # a thin frame so the borderless window has an edge on any desktop
    svg.add(f'<rect x="0.5" y="0.5" width="{W - 1}" height="{H - 1}" fill="none" stroke="{G5}"/>')


def main_background():
    svg = Svg(W, H)
    _base(svg)
    # soft light behind the picture area
    spot = svg.radial([(0, "#343a42", 0.5), (0.6, "#22262b", 0.15), (1, "#000", 0)], cx=0.5, cy=0.5, r=0.5)
    svg.add(f'<ellipse cx="330" cy="400" rx="420" ry="300" fill="{spot}"/>')
    # footer line for the version text
    svg.add(f'<rect x="0" y="738" width="{W}" height="30" fill="#000" opacity="0.25"/>')
    svg.add(f'<rect x="0" y="738" width="{W}" height="1" fill="{G4}"/>')
    return svg.render()


def panel_overlay():
    """Drawn over 370 while a mouse is connected: a stage card on the left for the profile tabs, the
    mouse picture and the level plates (12, 104 to 620, 732), the button list card on the right
    (624, 104 to 994, 492; the list itself is 629, 160 to 983, 481) and the command card below it
    (636, 512 to 982, 732)."""
    svg = Svg(W, H)
    panel(svg, 12, 104, 608, 628, 12, top="#23272c", bottom="#15171a")
    # floor spotlight under the mouse and a rail under the profile tabs
    spot = svg.radial([(0, "#3e454e", 0.6), (0.6, "#252a30", 0.25), (1, "#000", 0)], cx=0.5, cy=0.5, r=0.5)
    svg.add(f'<ellipse cx="316" cy="340" rx="300" ry="190" fill="{spot}"/>')
    rail = svg.linear([(0, RED, 0), (0.08, RED, 0.85), (0.92, RED, 0.85), (1, RED, 0)], x2=1, y2=0)
    svg.add(f'<rect x="20" y="146" width="592" height="2" fill="{rail}"/>')
    svg.add(f'<rect x="20" y="148" width="592" height="8" fill="{svg.linear([(0, "#000", 0.45), (1, "#000", 0)])}"/>')
    svg.add(f'<path d="M28,512 H604" stroke="{G5}" stroke-width="1" opacity="0.7"/>')
    # button list
    panel(svg, 624, 104, 370, 388, 12)
    svg.add(f'<path d="{rrect(634, 118, 6, 24, 2)}" fill="{RED}"/>')
    svg.add(f'<path d="M634,152 H984" stroke="{G6}" stroke-width="1" opacity="0.6"/>')
    inset(svg, 628, 158, 358, 326, 6)
    # commands
    panel(svg, 636, 512, 346, 220, 12)
    svg.add(f'<path d="{rrect(646, 526, 6, 24, 2)}" fill="{CYAN}"/>')
    svg.add(f'<path d="M646,566 H972" stroke="{G6}" stroke-width="1" opacity="0.6"/>')
    return svg.render()


def settings_background():
    """Button settings dialog and macro list: two function columns and a button bar."""
    svg = Svg(W, H)
    _base(svg, header=60)
    panel(svg, 30, 76, 470, 612, 10)
    panel(svg, 514, 76, 480, 612, 10)
    svg.add(f'<path d="{rrect(38, 86, 6, 20, 2)}" fill="{RED}"/><path d="{rrect(522, 86, 6, 20, 2)}" fill="{RED}"/>')
    bar = svg.linear([(0, "#1f2226"), (1, "#121416")])
    svg.add(f'<rect x="0" y="698" width="{W}" height="70" fill="{bar}"/>')
    svg.add(f'<rect x="0" y="698" width="{W}" height="1" fill="{G5}"/>')
    return svg.render()


def editor_background():
    """Macro editor: library panel on the left, macro panel on the right."""
    svg = Svg(W, H)
    _base(svg, header=60)
    panel(svg, 20, 76, 320, 612, 10)
    panel(svg, 354, 76, 650, 612, 10)
    inset(svg, 30, 120, 300, 556, 6)
    inset(svg, 366, 120, 626, 556, 6)
    svg.add(f'<path d="{rrect(28, 86, 6, 20, 2)}" fill="{CYAN}"/><path d="{rrect(362, 86, 6, 20, 2)}" fill="{RED}"/>')
    bar = svg.linear([(0, "#1f2226"), (1, "#121416")])
    svg.add(f'<rect x="0" y="698" width="{W}" height="70" fill="{bar}"/>')
    svg.add(f'<rect x="0" y="698" width="{W}" height="1" fill="{G5}"/>')
    return svg.render()


# On-screen keyboard grid: pitch 43 pixels per unit, caps 4 pixels narrower than their pitch,
# rows 41 pixels high every 50 pixels from y 12; the main block starts at x 17, the navigation
# block at x 672, the keypad at x 811. Each entry: (units wide, or a gap as a negative number).
KB_PITCH, KB_ROW0, KB_ROWSTEP, KB_KEYH = 43, 12, 50, 41
KB_MAIN_X, KB_NAV_X, KB_PAD_X = 17, 672, 811
KB_MAIN = [
    [1, -1, 1, 1, 1, 1, -0.5, 1, 1, 1, 1, -0.5, 1, 1, 1, 1],
    [1] * 13 + [2],
    [1.5] + [1] * 12 + [1.5],
    [1.75] + [1] * 11 + [2.25],
    [2.25] + [1] * 10 + [2.75],
    [1.25, 1.25, 1.25, 6.25, 1.25, 1.25, 1.25, 1.25],
]
KB_NAV = [[1, 1, 1], [1, 1, 1], [1, 1, 1], [], [-1, 1], [1, 1, 1]]
# keypad: (column, row, width units, height rows)
KB_PAD = [(0, 1, 1, 1), (1, 1, 1, 1), (2, 1, 1, 1), (3, 1, 1, 1),
          (0, 2, 1, 1), (1, 2, 1, 1), (2, 2, 1, 1), (3, 2, 1, 2),
          (0, 3, 1, 1), (1, 3, 1, 1), (2, 3, 1, 1),
          (0, 4, 1, 1), (1, 4, 1, 1), (2, 4, 1, 1), (3, 4, 1, 2),
          (0, 5, 2, 1), (2, 5, 1, 1)]


def keyboard_keys():
    """Rectangles (x, y, w, h) of every key cap of the picture: the keys of resources/keyboard.ini
    (the layout the program hit-tests) when that file exists, else the regular grid above."""
    ini_keys = _keys_from_ini()
    if ini_keys:
        return ini_keys
    keys = []
    for block, x0 in ((KB_MAIN, KB_MAIN_X), (KB_NAV, KB_NAV_X)):
        for r, row in enumerate(block):
            x = x0
            y = KB_ROW0 + r * KB_ROWSTEP
            for u in row:
                if u < 0:
                    x += -u * KB_PITCH
                    continue
                keys.append((x, y, u * KB_PITCH - 4, KB_KEYH))
                x += u * KB_PITCH
    for c, r, wu, hr in KB_PAD:
        keys.append((KB_PAD_X + c * KB_PITCH, KB_ROW0 + r * KB_ROWSTEP, wu * KB_PITCH - 4,
                     hr * KB_ROWSTEP - (KB_ROWSTEP - KB_KEYH)))
    return keys


def _keys_from_ini():
    import configparser
    import os
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "keyboard.ini")
    if not os.path.exists(path):
        return []
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    ini.read(path, encoding="utf-8")
    s = ini["SET"] if ini.has_section("SET") else {}
    scale = float(s.get("scale", 1))
    dx, dy = float(s.get("x", 0)), float(s.get("y", 0))
    keys = []
    for name in ini.sections():
        if name.startswith("KEY"):
            k = ini[name]
            keys.append((float(k["x"]) * scale + dx, float(k["y"]) * scale + dy,
                         float(k["width"]) * scale, float(k["height"]) * scale))
    return keys


def keyboard(lit):
    svg = Svg(1000, 316)
    panel(svg, 0, 0, 1000, 316, 10, top="#262a2f", bottom="#121416", shadow=False)
    inset(svg, 1, 35, 998, 280, 8, top="#08090a", bottom="#15171a")
    if lit:
        cap = svg.linear([(0, RED_HOT), (0.55, RED), (1, RED_DEEP)])
        edge = RED_HOT
    else:
        cap = svg.linear([(0, "#4a5058"), (0.55, "#30353b"), (1, "#202327")])
        edge = G7
    for x, y, w, h in keyboard_keys():
        svg.add(f'<path d="{rrect(x, y + 2, w, h - 1, 5)}" fill="#000" opacity="0.6"/>')
        svg.add(f'<path d="{rrect(x, y, w, h - 2, 5)}" fill="{cap}"/>')
        svg.add(f'<path d="{rrect(x + 0.5, y + 0.5, w - 1, h - 3, 5)}" fill="none" stroke="{edge}" '
                f'stroke-width="0.8" opacity="0.6"/>')
        if lit:
            svg.add(f'<path d="M{x + 6},{y + h - 3} H{x + w - 6}" stroke="{CYAN}" stroke-width="1.2" opacity="0.7"/>')
    return svg.render()


def write_all(out):
    out(370, W, H, main_background())
    out(190, W, H, panel_overlay())
    out(387, W, H, settings_background())
    out(233, W, H, editor_background())
    out(398, 1000, 316, keyboard(False))
    out(399, 1000, 316, keyboard(True))
