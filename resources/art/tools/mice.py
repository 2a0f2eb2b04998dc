"""The two mouse models seen from above (640 x 400) and one overlay per button.

Each button is described once, as a path in picture coordinates; the base picture draws it as part
of the mouse and its overlay fills exactly the same path with the lit glow, so the hit region that
the program builds from an overlay matches the button the user sees.

Q-KAL10 (12 buttons, `Short9`) and Q-KAL20 (18 buttons, `Long64`); the button lists below are in
the order of the user interface (UI button k edits device button buttonMap[k]).
"""

from artlib import Svg, rrect, RED, RED_DEEP, RED_HOT, CYAN, G0, G1, G2, G3, G4, G5, G6, G7

W, H = 640, 400


def _bbox(d):
    """Bounding box of a path made of absolute commands with x,y pairs (as written here)."""
    import re
    xs, ys = [], []
    for x, y in re.findall(r"(-?\d+(?:\.\d+)?),(-?\d+(?:\.\d+)?)", d):
        xs.append(float(x))
        ys.append(float(y))
    for cmd, v in re.findall(r"([HV])(-?\d+(?:\.\d+)?)", d):
        (xs if cmd == "H" else ys).append(float(v))
    return min(xs), min(ys), max(xs), max(ys)


def _bbox_x(d):
    x0, _, x1, _ = _bbox(d)
    return x0, x1



def chevron(cx, y, w, h, up):
    """A small arrow pad (scroll up / down) centred on cx, top at y."""
    if up:
        return (f"M{cx},{y} L{cx + w / 2},{y + h - 3} Q{cx + w / 2},{y + h} {cx + w / 2 - 4},{y + h} "
                f"H{cx - w / 2 + 4} Q{cx - w / 2},{y + h} {cx - w / 2},{y + h - 3} Z")
    return (f"M{cx},{y + h} L{cx + w / 2},{y + 3} Q{cx + w / 2},{y} {cx + w / 2 - 4},{y} "
            f"H{cx - w / 2 + 4} Q{cx - w / 2},{y} {cx - w / 2},{y + 3} Z")


def circle(cx, cy, r):
    return f"M{cx - r},{cy} A{r},{r} 0 1 0 {cx + r},{cy} A{r},{r} 0 1 0 {cx - r},{cy} Z"


class Button:
    def __init__(self, name, d, clip_body=False, style="pad", holes=()):
        self.name = name      # what the button is, for the report and the tests' messages
        # outline in picture coordinates; the holes (smaller buttons that sit on this one) are
        # cut out with the even-odd rule, so that no pixel belongs to two buttons
        self.d = " ".join((d,) + tuple(holes))
        self.clip_body = clip_body  # main buttons are the shell itself: clipped to the body
        self.style = style    # "shell", "wheel", "pad", "arrow", "side", "sniper"
        x0, y0, x1, y1 = _bbox(d)
        self.small = (x1 - x0) * (y1 - y0) < 1200


class Model:
    def __init__(self, name, body, buttons, channel, accents, palm_y, overlay_first, pictures):
        self.name = name
        self.body = body
        self.buttons = buttons
        self.channel = channel
        self.accents = accents
        self.palm_y = palm_y
        self.overlay_first = overlay_first
        self.pictures = pictures  # (base, dimmed, lit)


# ---------------------------------------------------------------- Q-KAL10: compact, 12 buttons
BODY10 = ("M320,18 C368,14 408,24 418,62 C426,100 422,150 420,196 "
          "C418,238 436,276 436,316 C436,366 390,392 320,393 "
          "C250,392 204,366 204,316 C204,290 190,262 184,236 "
          "C178,214 208,204 216,184 C214,140 212,100 222,62 C232,24 272,14 320,18 Z")

L10 = "M150,0 H301 V168 C301,178 292,184 280,185 C250,188 220,184 190,176 L150,176 Z"
R10 = "M339,0 H490 V176 L450,176 C420,184 390,188 360,185 C348,184 339,178 339,168 Z"
CH10 = rrect(301, 34, 38, 150, 12)

Q10 = Model(
    "Q-KAL10",
    BODY10,
    [
        Button("Left button", L10, clip_body=True, style="shell"),
        Button("Right button", R10, clip_body=True, style="shell"),
        Button("Wheel click", rrect(308, 62, 24, 56, 11), style="wheel"),
        Button("Scroll up", chevron(320, 41, 20, 15, True), style="arrow"),
        Button("Scroll down", chevron(320, 124, 20, 15, False), style="arrow"),
        Button("DPI button", rrect(309, 146, 22, 30, 8), style="pad"),
        Button("Side button 1", rrect(184, 206, 22, 22, 6), style="side"),
        Button("Side button 2", rrect(208, 206, 22, 22, 6), style="side"),
        Button("Side button 3", rrect(184, 231, 22, 22, 6), style="side"),
        Button("Side button 4", rrect(208, 231, 22, 22, 6), style="side"),
        Button("Side button 5", rrect(186, 256, 22, 22, 6), style="side"),
        Button("Side button 6", rrect(210, 256, 22, 22, 6), style="side"),
    ],
    CH10,
    # LED strips: two thin light pipes along the palm
    [("M232,214 C228,260 236,300 262,344", 2.2), ("M408,214 C412,260 404,300 378,344", 2.2)],
    300,
    404,
    (400, 401, 449),
)

# ---------------------------------------------------------------- Q-KAL20: large, 18 buttons
BODY20 = ("M320,10 C376,6 420,18 430,58 C440,98 434,150 432,190 "
          "C430,226 452,262 454,306 C456,362 404,394 322,395 "
          "C242,395 188,370 184,330 C182,310 172,302 170,288 "
          "L168,216 C168,200 194,192 204,180 C212,170 212,162 212,156 "
          "C210,120 204,96 212,58 C222,18 264,6 320,10 Z")
EDGE20 = (rrect(218, 66, 12, 36, 5), rrect(218, 108, 12, 36, 5))
# the cut-outs in the left button are 2 pixels larger than the buttons: a seam around each
EDGE20_CUTS = (rrect(216, 64, 16, 40, 7), rrect(216, 106, 16, 40, 7))

L20 = "M140,0 H296 V196 C296,206 288,212 276,213 C248,216 220,210 196,200 L140,200 Z"
R20 = "M344,0 H500 V200 L444,200 C420,210 392,216 364,213 C352,212 344,206 344,196 Z"
CH20 = rrect(296, 30, 48, 196, 14)

Q20 = Model(
    "Q-KAL20",
    BODY20,
    [
        Button("Left button", L20, clip_body=True, style="shell", holes=EDGE20_CUTS),
        Button("Right button", R20, clip_body=True, style="shell"),
        Button("Wheel click", rrect(309, 60, 22, 58, 10), style="wheel"),
        Button("Tilt left", "M299,66 Q305,62 306,70 V108 Q305,116 299,112 Z", style="pad"),
        Button("Tilt right", "M341,66 Q335,62 334,70 V108 Q335,116 341,112 Z", style="pad"),
        Button("DPI up", rrect(306, 144, 28, 20, 7), style="pad"),
        Button("DPI down", rrect(306, 167, 28, 20, 7), style="pad"),
        Button("Mode button", rrect(309, 193, 22, 24, 8), style="pad"),
        Button("Profile button", circle(320, 242, 11), style="pad"),
        Button("Side back", rrect(161, 252, 15, 38, 7), style="side"),
        Button("Side forward", rrect(162, 210, 15, 38, 7), style="side"),
        Button("Sniper button", circle(185, 211, 6), style="sniper"),
        Button("Left edge 1", EDGE20[0], style="side"),
        Button("Left edge 2", EDGE20[1], style="side"),
        Button("Right side 1", rrect(440, 232, 13, 34, 6), style="side"),
        Button("Right side 2", rrect(446, 274, 13, 34, 6), style="side"),
        Button("Scroll down", chevron(320, 124, 20, 14, False), style="arrow"),
        Button("Scroll up", chevron(320, 39, 20, 14, True), style="arrow"),
    ],
    CH20,
    [("M224,228 C222,282 238,330 270,364", 2.6), ("M418,228 C420,282 404,330 372,364", 2.6),
     ("M236,40 C228,60 226,80 226,100", 1.6), ("M404,40 C412,60 414,80 414,100", 1.6)],
    306,
    416,
    (402, 403, 451),
)

MODELS = (Q10, Q20)


def _emblem(svg, cx, cy, scale, lit):
    """KORVEN emblem: a faceted shield with a K cut into it."""
    s = scale
    shield = (f"M{cx},{cy - 20 * s} L{cx + 17 * s},{cy - 12 * s} L{cx + 14 * s},{cy + 8 * s} "
              f"L{cx},{cy + 20 * s} L{cx - 14 * s},{cy + 8 * s} L{cx - 17 * s},{cy - 12 * s} Z")
    k = (f"M{cx - 7 * s},{cy - 10 * s} V{cy + 10 * s} M{cx + 7 * s},{cy - 10 * s} "
         f"L{cx - 5 * s},{cy} L{cx + 7 * s},{cy + 10 * s}")
    if lit:
        svg.add(f'<path d="{shield}" fill="{RED}" opacity="0.55" filter="{svg.blur(5)}"/>')
    fill = svg.linear([(0, G5), (1, G2)])
    svg.add(f'<path d="{shield}" fill="{fill}" stroke="{RED if lit else G7}" stroke-width="{1.2 * s}"/>')
    svg.add(f'<path d="{k}" fill="none" stroke="{RED_HOT if lit else "#b9c0c8"}" '
            f'stroke-width="{2.6 * s}" stroke-linecap="round" stroke-linejoin="round"/>')


def _draw_button(svg, b, body_clip):
    """Draws one button as part of the mouse."""
    g_open = f'<g clip-path="{body_clip}">' if b.clip_body else "<g>"
    svg.add(g_open)
    if b.style == "shell":
        fill = svg.radial([(0, G6), (0.55, G4), (1, G2)], cx=0.5, cy=0.25, r=0.75)
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="{fill}"/>')
        gloss = svg.linear([(0, "#ffffff", 0.16), (0.5, "#ffffff", 0.03), (1, "#ffffff", 0)])
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="{gloss}"/>')
        x0, y0, x1, y1 = _bbox(b.d)
        left_side = (x0 + x1) / 2 < W / 2
        sx = x0 + 62 if left_side else x1 - 62
        sheen = svg.radial([(0, "#ffffff", 0.16), (1, "#ffffff", 0)], cx=0.5, cy=0.5, r=0.5)
        svg.add(f'<ellipse cx="{sx}" cy="72" rx="36" ry="62" fill="{sheen}" '
                f'clip-path="{svg.clip(b.d, evenodd=True)}"/>')
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="none" stroke="{G0}" stroke-width="3"/>')
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="none" stroke="{G6}" stroke-width="0.8" opacity="0.7"/>')
    elif b.style == "wheel":
        fill = svg.linear([(0, G2), (0.5, G6), (1, G2)], x1=0, y1=0, x2=1, y2=0)
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="{fill}" stroke="{G0}" stroke-width="1.5"/>')
        x0, x1 = _bbox_x(b.d)
        clip = svg.clip(b.d, evenodd=True)
        ribs = "".join(f"M{x0},{y} H{x1}" for y in range(60, 124, 5))
        svg.add(f'<path d="{ribs}" stroke="{G0}" stroke-width="1.6" opacity="0.75" clip-path="{clip}"/>')
        svg.add(f'<path d="M{(x0 + x1) / 2},58 V126" stroke="{RED}" stroke-width="2" opacity="0.8" '
                f'clip-path="{clip}"/>')
    elif b.style == "arrow":
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="{G5}" stroke="{G0}" stroke-width="1"/>')
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="none" stroke="#ffffff" stroke-width="0.6" opacity="0.25"/>')
    elif b.style == "sniper":
        fill = svg.radial([(0, RED_HOT), (0.7, RED), (1, RED_DEEP)], cx=0.4, cy=0.35, r=0.7)
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="{fill}" stroke="{G0}" stroke-width="1.5"/>')
    else:  # pad, side
        fill = svg.linear([(0, G6), (1, G3)])
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="{fill}" stroke="{G0}" stroke-width="1.5"/>')
        svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="none" stroke="#ffffff" stroke-width="0.7" opacity="0.18"/>')
    svg.add("</g>")


# The mice are drawn at this scale about the picture's centre, so that the 18-button model fits
# between the stage's left edge and the level column with its flank buttons clear of the plates.
SCALE = 0.82
_SCALED = f'<g transform="translate({W / 2} {H / 2}) scale({SCALE}) translate({-W / 2} {-H / 2})">'


def mouse_picture(model, variant):
    """variant: "base", "dimmed" (a button is being edited) or "lit" (lighting shown)."""
    svg = Svg(W, H)
    svg.add(_SCALED)
    body_clip = svg.clip(model.body)
    # floor shadow: soft and translucent, so it never counts as part of the body
    svg.add(f'<path d="{model.body}" transform="translate(6,10)" fill="#000" opacity="0.55" '
            f'filter="{svg.blur(9)}"/>')
    # shell
    shell = svg.radial([(0, G5), (0.6, G3), (1, G1)], cx=0.45, cy=0.55, r=0.65)
    svg.add(f'<path d="{model.body}" fill="{shell}"/>')
    # palm texture: fine diagonal knurl
    knurl = svg.pattern(6, 6, f'<path d="M0,6 L6,0" stroke="#000" stroke-width="1.2" opacity="0.35"/>')
    palm = rrect(250, model.palm_y - 60, 140, 150, 60)
    svg.add(f'<g clip-path="{body_clip}"><path d="{palm}" fill="{knurl}" opacity="0.55"/></g>')
    # side grips
    grips = svg.pattern(5, 5, f'<circle cx="2.5" cy="2.5" r="1.1" fill="#000" opacity="0.55"/>')
    svg.add(f'<g clip-path="{body_clip}"><path d="M150,190 H236 V370 H150 Z M404,190 H480 V370 H404 Z" '
            f'fill="{grips}"/></g>')
    # body highlight and rim
    hl = svg.linear([(0, "#ffffff", 0.10), (0.4, "#ffffff", 0.02), (1, "#000000", 0.25)])
    svg.add(f'<path d="{model.body}" fill="{hl}"/>')
    # the palm's hump catches the light; the flanks fall into shadow
    hump = svg.radial([(0, "#ffffff", 0.10), (0.6, "#ffffff", 0.03), (1, "#ffffff", 0)], cx=0.5, cy=0.5, r=0.5)
    svg.add(f'<g clip-path="{body_clip}"><ellipse cx="322" cy="{model.palm_y - 10}" rx="120" ry="90" '
            f'fill="{hump}"/></g>')
    flank = svg.linear([(0, "#000", 0.35), (0.18, "#000", 0), (0.82, "#000", 0), (1, "#000", 0.45)], x2=1, y2=0)
    svg.add(f'<path d="{model.body}" fill="{flank}"/>')
    # centre channel
    ch = svg.linear([(0, G0), (1, G2)])
    svg.add(f'<path d="{model.channel}" fill="{ch}" stroke="#000" stroke-width="1"/>')
    for b in model.buttons:
        _draw_button(svg, b, body_clip)
    # accent light pipes
    lit = variant == "lit"
    for d, wdt in model.accents:
        if lit:
            svg.add(f'<g clip-path="{body_clip}"><path d="{d}" stroke="{RED}" stroke-width="{wdt * 4}" '
                    f'fill="none" opacity="0.6" filter="{svg.blur(3)}"/></g>')
        svg.add(f'<path d="{d}" stroke="{RED if lit else RED_DEEP}" stroke-width="{wdt}" fill="none" '
                f'stroke-linecap="round" opacity="{1 if lit else 0.85}"/>')
    _emblem(svg, 320, model.palm_y + 30, 0.9, lit)
    svg.add(f'<path d="{model.body}" fill="none" stroke="{G0}" stroke-width="2"/>')
    # rim light along the upper left of the shell, kept inside the body
    rim_light = svg.linear([(0, "#dfe6ee", 0.55), (0.45, "#dfe6ee", 0.08), (1, "#dfe6ee", 0)], x1=0, y1=0, x2=0.8, y2=1)
    svg.add(f'<g clip-path="{body_clip}"><path d="{model.body}" fill="none" stroke="{rim_light}" '
            f'stroke-width="3"/></g>')
    rim = svg.linear([(0, G7, 0.9), (0.5, G5, 0.3), (1, G0, 0.0)], x1=0, y1=0, x2=1, y2=1)
    svg.add(f'<path d="{model.body}" fill="none" stroke="{rim}" stroke-width="1" transform="translate(0.5,0.5)"/>')
    if variant == "dimmed":
        svg.add(f'<path d="{model.body}" fill="#000" opacity="0.45"/>')
        for b in model.buttons:
            if b.style != "shell":
                svg.add(f'<path d="{b.d}" fill-rule="evenodd" fill="#000" opacity="0.1"/>')
    svg.add("</g>")
    return svg.render()


def overlay_picture(model, button):
    """Transparent everywhere except over the button, which glows red with a cyan rim."""
    svg = Svg(W, H)
    svg.add(_SCALED)
    clip = svg.clip(button.d, evenodd=True)
    body_clip = svg.clip(model.body)
    centre = RED if button.small else "#ff6a58"
    glow = svg.radial([(0, centre, 0.97), (0.55, RED, 0.9), (1, RED_DEEP, 0.85)],
                      cx=0.5, cy=0.45, r=0.7)
    outer = f'<g clip-path="{body_clip}">' if button.clip_body else "<g>"
    svg.add(outer + f'<g clip-path="{clip}">')
    svg.add(f'<path d="{button.d}" fill-rule="evenodd" fill="{glow}"/>')
    gloss = svg.linear([(0, "#ffffff", 0.12 if button.small else 0.3), (0.45, "#ffffff", 0.04),
                        (1, "#ffffff", 0)])
    svg.add(f'<path d="{button.d}" fill-rule="evenodd" fill="{gloss}"/>')
    if button.small:
        svg.add(f'<path d="{button.d}" fill-rule="evenodd" fill="none" stroke="{CYAN}" stroke-width="1.6" opacity="0.9"/>')
    else:
        svg.add(f'<path d="{button.d}" fill-rule="evenodd" fill="none" stroke="{CYAN}" stroke-width="3"/>')
        svg.add(f'<path d="{button.d}" fill-rule="evenodd" fill="none" stroke="{CYAN}" stroke-width="9" opacity="0.35" '
                f'filter="{svg.blur(2)}"/>')
    svg.add("</g></g></g>")
    return svg.render()


def write_all(out):
    for m in MODELS:
        base, dimmed, lit = m.pictures
        out(base, W, H, mouse_picture(m, "base"))
        out(dimmed, W, H, mouse_picture(m, "dimmed"))
        out(lit, W, H, mouse_picture(m, "lit"))
        for i, b in enumerate(m.buttons):
            out(m.overlay_first + i, W, H, overlay_picture(m, b))
