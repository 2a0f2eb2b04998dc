"""Buttons, check boxes, slider parts, level plates, profile tabs, logo and title strip."""

import glyphs
from artlib import (Svg, rrect, panel, inset, INK, INK_DIM, RED, RED_DEEP, RED_HOT, CYAN, CYAN_DEEP,
                    G0, G1, G2, G3, G4, G5, G6, G7, FONT)


def button(w, h, state, r=7, icon=None):
    """state: "normal", "hover" or "on". The label is drawn by the program."""
    svg = Svg(w, h)
    x, y, bw, bh = 1.5, 1.5, w - 3, h - 4
    svg.add(f'<path d="{rrect(x, y + 1.5, bw, bh, r)}" fill="#000" opacity="0.5"/>')
    if state == "normal":
        top, bot, rim = G5, G2, G6
    elif state == "hover":
        top, bot, rim = "#5a3236", "#2a1416", RED
    else:
        top, bot, rim = "#c8262a", "#6e0b10", RED_HOT
    fill = svg.linear([(0, top), (1, bot)])
    svg.add(f'<path d="{rrect(x, y, bw, bh, r)}" fill="{fill}"/>')
    gloss = svg.linear([(0, "#ffffff", 0.18), (0.5, "#ffffff", 0.04), (0.51, "#ffffff", 0), (1, "#ffffff", 0)])
    svg.add(f'<path d="{rrect(x + 1, y + 1, bw - 2, bh - 2, r - 1)}" fill="{gloss}"/>')
    svg.add(f'<path d="{rrect(x, y, bw, bh, r)}" fill="none" stroke="{rim}" stroke-width="1" '
            f'opacity="{0.9 if state != "normal" else 0.7}"/>')
    if state != "normal":
        svg.add(f'<path d="M{x + r + 4},{y + bh - 1} H{x + bw - r - 4}" stroke="{CYAN if state == "on" else RED}" '
                f'stroke-width="1.2" opacity="0.8"/>')
    if icon is not None:
        s = (h - 20) / 100
        cy = y + bh / 2
        well = rrect(x + 6, cy - (h - 14) / 2, h - 14 + 4, h - 14, 5)
        svg.add(f'<path d="{well}" fill="#000" opacity="0.28"/>')
        svg.add(f'<g transform="translate({x + 8 + (h - 14 + 4 - 100 * s) / 2 - 2},{cy - 50 * s}) scale({s})">'
                f'{icon}</g>')
    return svg.render()


def caption(kind, hover):
    svg = Svg(42, 42)
    c = 21
    if hover:
        col = RED if kind == "close" else G6
        fill = svg.radial([(0, col, 0.95), (1, col, 0.55)])
        svg.add(f'<circle cx="{c}" cy="{c}" r="16" fill="{fill}"/>')
        svg.add(f'<circle cx="{c}" cy="{c}" r="16" fill="none" stroke="{RED_HOT if kind == "close" else G7}"/>')
    else:
        fill = svg.linear([(0, G4), (1, G2)])
        svg.add(f'<circle cx="{c}" cy="{c}" r="16" fill="{fill}" stroke="{G6}" stroke-width="1"/>')
    if kind == "close":
        d = f"M{c - 6},{c - 6} L{c + 6},{c + 6} M{c + 6},{c - 6} L{c - 6},{c + 6}"
    else:
        d = f"M{c - 7},{c + 1} H{c + 7}"
    svg.add(f'<path d="{d}" stroke="{INK}" stroke-width="2.4" stroke-linecap="round"/>')
    return svg.render()


def close_small(hover):
    svg = Svg(32, 32)
    if hover:
        svg.add(f'<circle cx="16" cy="16" r="13" fill="{RED}"/>')
    else:
        svg.add(f'<circle cx="16" cy="16" r="13" fill="{G3}" stroke="{G6}"/>')
    svg.add(f'<path d="M11,11 L21,21 M21,11 L11,21" stroke="{INK}" stroke-width="2.2" stroke-linecap="round"/>')
    return svg.render()


def checkbox(ticked):
    svg = Svg(24, 24)
    inset(svg, 2, 2, 20, 20, 4, top="#050607", bottom=G3)
    svg.add(f'<path d="{rrect(2.5, 2.5, 19, 19, 4)}" fill="none" stroke="{G7}" stroke-width="1"/>')
    if ticked:
        fill = svg.linear([(0, RED_HOT), (1, RED)])
        svg.add(f'<path d="{rrect(4, 4, 16, 16, 3)}" fill="{fill}"/>')
        svg.add(f'<path d="M7.5,12.5 L10.8,15.8 L16.8,8.5" fill="none" stroke="{INK}" stroke-width="2.4" '
                'stroke-linecap="round" stroke-linejoin="round"/>')
    return svg.render()


def knob():
    svg = Svg(24, 24)
    svg.add(f'<circle cx="12" cy="13" r="10" fill="#000" opacity="0.45"/>')
    fill = svg.radial([(0, "#ffffff"), (0.5, "#d7dbe0"), (1, "#8a9199")], cx=0.4, cy=0.35, r=0.7)
    svg.add(f'<circle cx="12" cy="12" r="9.5" fill="{fill}" stroke="{G2}" stroke-width="1"/>')
    svg.add(f'<circle cx="12" cy="12" r="3.5" fill="{RED}"/>')
    return svg.render()


def track():
    svg = Svg(120, 11)
    fill = svg.linear([(0, RED_HOT), (0.5, RED), (1, RED_DEEP)])
    svg.add(f'<path d="{rrect(0, 0.5, 120, 10, 5)}" fill="{fill}"/>')
    svg.add(f'<path d="M5,2.5 H115" stroke="#ffffff" stroke-width="1" opacity="0.35"/>')
    return svg.render()


def level_plate(current):
    svg = Svg(318, 67)
    if current:
        panel(svg, 2, 2, 314, 61, 8, top="#3a2427", bottom="#1c1214", edge=RED, shadow=False)
        svg.add(f'<path d="{rrect(2.5, 2.5, 313, 60, 8)}" fill="none" stroke="{RED}" stroke-width="1.2"/>')
    else:
        panel(svg, 2, 2, 314, 61, 8, top=G4, bottom=G2, shadow=False)
    # badge for "Lv.n" at the left: 88 pixels wide
    badge = svg.linear([(0, RED if current else G5), (1, RED_DEEP if current else G3)])
    svg.add(f'<path d="{rrect(8, 8, 74, 49, 6)}" fill="{badge}"/>')
    svg.add(f'<path d="{rrect(8.5, 8.5, 73, 48, 6)}" fill="none" stroke="{RED_HOT if current else G6}" '
            'opacity="0.8"/>')
    svg.add(f'<path d="M88,12 V55" stroke="{G0}" stroke-width="1"/><path d="M89,12 V55" stroke="{G6}" '
            'stroke-width="1" opacity="0.5"/>')
    return svg.render()


def profile_tab(n, current):
    w, h = 120, 36
    svg = Svg(w, h)
    d = f"M2,{h} V10 Q2,2 10,2 H{w - 10} Q{w - 2},2 {w - 2},10 V{h} Z"
    if current:
        fill = svg.linear([(0, "#4a2a2e"), (1, "#24161a")])
        svg.add(f'<path d="{d}" fill="{fill}" stroke="{RED}" stroke-width="1"/>')
        svg.add(f'<path d="M10,2.8 H{w - 10}" stroke="{RED_HOT}" stroke-width="1.6"/>')
    else:
        fill = svg.linear([(0, G4), (1, G2)])
        svg.add(f'<path d="{d}" fill="{fill}" stroke="{G6}" stroke-width="1" opacity="0.95"/>')
    badge_col = RED if current else G6
    svg.add(f'<path d="{rrect(7, 8, 22, 22, 5)}" fill="{badge_col}"/>')
    svg.text(18, 24, str(n), 14, fill=INK, weight="bold", anchor="middle")
    return svg.render()


def popup_button(w, h, hover):
    return button(w, h, "hover" if hover else "normal", r=6)


def dialog_button(state):
    return button(170, 45, state, r=8)


def macro_shortcut(hover):
    svg = Svg(165, 147)
    panel(svg, 4, 4, 157, 137, 10, top=G5 if not hover else "#4a2a2e", bottom=G2 if not hover else "#201214",
          edge=RED if hover else G6, shadow=False)
    svg.add(f'<g transform="translate(42,22) scale(0.8)">{glyphs.macro_edit()}</g>')
    svg.add(f'<path d="M24,124 H141" stroke="{CYAN if hover else G6}" stroke-width="2" stroke-linecap="round"/>')
    return svg.render()


def logo():
    svg = Svg(260, 46)
    s = 1.0
    cx, cy = 22, 23
    shield = (f"M{cx},{cy - 20 * s} L{cx + 17 * s},{cy - 12 * s} L{cx + 14 * s},{cy + 8 * s} "
              f"L{cx},{cy + 20 * s} L{cx - 14 * s},{cy + 8 * s} L{cx - 17 * s},{cy - 12 * s} Z")
    fill = svg.linear([(0, RED_HOT), (1, RED_DEEP)])
    svg.add(f'<path d="{shield}" fill="{fill}"/>')
    svg.add(f'<path d="M{cx - 6},{cy - 10} V{cy + 10} M{cx + 7},{cy - 10} L{cx - 4},{cy} L{cx + 7},{cy + 10}" '
            f'fill="none" stroke="{INK}" stroke-width="3" stroke-linecap="round" stroke-linejoin="round"/>')
    svg.text(52, 34, "KORVEN", 29, fill=INK, weight="bold", spacing=4)
    return svg.render()


def title_strip():
    w, h = 700, 20
    svg = Svg(w, h)
    line = svg.linear([(0, RED, 1), (0.25, RED, 0.6), (1, RED, 0)], x2=1, y2=0)
    svg.add(f'<path d="M0,17 H{w}" stroke="{line}" stroke-width="1.5"/>')
    svg.text(2, 11, "Q-KAL SERIES", 10, fill=RED, weight="bold", spacing=3.2)
    svg.text(136, 11, "GAMING MOUSE CONFIGURATION", 10, fill=INK_DIM, weight="bold", spacing=3.2)
    return svg.render()


LARGE_BUTTONS = {
    # (normal, selected): icon
    (381, 382): glyphs.report_rate,
    (377, 378): glyphs.manager,
    (379, 380): glyphs.other,
    (375, 376): glyphs.lift_adjust,
    (383, 384): glyphs.macro_edit,
}


def write_all(out):
    for (n, s), icon in LARGE_BUTTONS.items():
        out(n, 154, 49, button(154, 49, "normal", icon=icon()))
        out(s, 154, 49, button(154, 49, "on", icon=icon()))
    out(350, 154, 45, button(154, 45, "normal"))
    out(351, 154, 45, button(154, 45, "on"))
    out(166, 42, 42, caption("close", False))
    out(194, 42, 42, caption("close", True))
    out(195, 42, 42, caption("min", False))
    out(196, 42, 42, caption("min", True))
    out(171, 24, 24, checkbox(True))
    out(172, 24, 24, checkbox(False))
    out(332, 24, 24, knob())
    out(334, 120, 11, track())
    out(385, 318, 67, level_plate(False))
    out(386, 318, 67, level_plate(True))
    for i in range(5):
        out(435 + i, 120, 36, profile_tab(i + 1, False))
        out(440 + i, 120, 36, profile_tab(i + 1, True))
    out(191, 262, 45, popup_button(262, 45, False))
    out(192, 262, 45, popup_button(262, 45, True))
    out(353, 136, 45, popup_button(136, 45, False))
    out(354, 136, 45, popup_button(136, 45, True))
    out(445, 32, 32, close_small(False))
    out(446, 32, 32, close_small(True))
    out(461, 170, 45, dialog_button("normal"))
    out(462, 170, 45, dialog_button("hover"))
    out(463, 170, 45, dialog_button("on"))
    out(323, 165, 147, macro_shortcut(False))
    out(324, 165, 147, macro_shortcut(True))
    out(434, 260, 46, logo())
    out(457, 700, 20, title_strip())
