"""Line-art glyphs drawn into a 100 x 100 box (scaled by the caller): function tiles, button icons."""

from artlib import RED, CYAN, INK, FONT


def _s(d, w=6, col=INK, extra=""):
    return (f'<path d="{d}" fill="none" stroke="{col}" stroke-width="{w}" stroke-linecap="round" '
            f'stroke-linejoin="round" {extra}/>')


def _f(d, col=INK, extra=""):
    return f'<path d="{d}" fill="{col}" {extra}/>'


def _t(x, y, s, size, col=INK, weight="bold"):
    return (f'<text x="{x}" y="{y}" font-family="{FONT}" font-size="{size}" font-weight="{weight}" '
            f'fill="{col}" text-anchor="middle">{s}</text>')


MOUSE = "M50,10 C72,10 80,24 80,44 V66 C80,84 68,92 50,92 C32,92 20,84 20,66 V44 C20,24 28,10 50,10 Z"
LEFT = "M50,10 C28,10 20,24 20,44 V48 H50 Z"
RIGHT = "M50,10 C72,10 80,24 80,44 V48 H50 Z"


def mouse(part=None, col=RED):
    out = []
    if part == "left":
        out.append(_f(LEFT, col))
    elif part == "right":
        out.append(_f(RIGHT, col))
    out.append(_s(MOUSE, 5))
    out.append(_s("M20,48 H80 M50,10 V48", 4))
    wheel_col = col if part == "wheel" else INK
    out.append(f'<rect x="45" y="20" width="10" height="18" rx="5" fill="{wheel_col}"/>')
    if part == "fire":
        out.append(_f(LEFT, col))
        out.append(_s("M8,30 L0,24 M8,42 L-2,42 M8,54 L0,60", 4, col))
    return "".join(out)


def side(back=True):
    arrow = "M30,50 H70 M30,50 L46,34 M30,50 L46,66" if back else "M30,50 H70 M70,50 L54,34 M70,50 L54,66"
    return _s(rrect_d(14, 22, 72, 56, 16), 5) + _s(arrow, 7, RED)


def rrect_d(x, y, w, h, r):
    return (f"M{x + r},{y} H{x + w - r} Q{x + w},{y} {x + w},{y + r} V{y + h - r} "
            f"Q{x + w},{y + h} {x + w - r},{y + h} H{x + r} Q{x},{y + h} {x},{y + h - r} "
            f"V{y + r} Q{x},{y} {x + r},{y} Z")


def scroll(direction):
    wheel = f'<rect x="38" y="22" width="24" height="56" rx="12" fill="none" stroke="{INK}" stroke-width="5"/>'
    ribs = _s("M43,40 H57 M43,50 H57 M43,60 H57", 3)
    arrows = {
        "up": _s("M50,4 L38,16 M50,4 L62,16", 6, RED),
        "down": _s("M50,96 L38,84 M50,96 L62,84", 6, RED),
        "left": _s("M8,50 L20,38 M8,50 L20,62 M8,50 H30", 6, RED),
        "right": _s("M92,50 L80,38 M92,50 L80,62 M92,50 H70", 6, RED),
    }
    return wheel + ribs + arrows[direction]


def dpi(label, sub=None):
    out = [_s(rrect_d(10, 22, 80, 56, 12), 5), _t(50, 60, "DPI", 26)]
    if sub:
        out.append(f'<circle cx="80" cy="24" r="15" fill="{RED}"/>')
        out.append(_t(80, 32, sub, 22))
    if label == "loop":
        out.append(_s("M28,88 C40,98 60,98 72,88 M72,88 L66,80 M72,88 L62,92", 4, RED))
    if label == "fire":
        out.append(_s("M50,4 C58,12 44,14 50,22", 4, RED))
    return "".join(out)


def lock(axis):
    out = [_s("M50,8 V92 M8,50 H92", 3, INK, 'opacity="0.5"')]
    if axis == "y":
        out.append(_s("M50,14 V86 M50,14 L40,24 M50,14 L60,24 M50,86 L40,76 M50,86 L60,76", 6))
    else:
        out.append(_s("M14,50 H86 M14,50 L24,40 M14,50 L24,60 M86,50 L76,40 M86,50 L76,60", 6))
    out.append(f'<rect x="58" y="60" width="30" height="24" rx="4" fill="{RED}"/>')
    out.append(_s("M64,60 V52 C64,42 82,42 82,52 V60", 4, RED))
    return "".join(out)


def keyboard():
    out = [_s(rrect_d(6, 26, 88, 50, 8), 5)]
    for row, y in enumerate((36, 48)):
        for i in range(6):
            out.append(f'<rect x="{14 + i * 12.5}" y="{y}" width="9" height="8" rx="2" fill="{INK}"/>')
    out.append(f'<rect x="26" y="60" width="48" height="8" rx="2" fill="{RED}"/>')
    return "".join(out)


def macro():
    return (_s(rrect_d(8, 14, 84, 72, 10), 5) + _t(40, 64, "M", 36)
            + _f("M62,36 L84,50 L62,64 Z", RED))


def speaker(kind):
    out = [_f("M14,38 H30 L52,20 V80 L30,62 H14 Z", INK)]
    if kind == "up":
        out.append(_s("M64,50 H90 M77,37 V63", 6, RED))
    elif kind == "down":
        out.append(_s("M64,50 H90", 6, RED))
    else:
        out.append(_s("M64,38 L88,62 M88,38 L64,62", 6, RED))
    return "".join(out)


def media(kind):
    if kind == "play":
        return _f("M30,18 L80,50 L30,82 Z", INK)
    if kind == "playpause":
        return _f("M16,22 L52,50 L16,78 Z", INK) + _f("M62,22 H72 V78 H62 Z M80,22 H90 V78 H80 Z", RED)
    if kind == "ff":
        return _f("M10,24 L48,50 L10,76 Z M50,24 L88,50 L50,76 Z", INK) + _s("M10,90 H88", 4, RED)
    if kind == "next":
        return _f("M14,22 L58,50 L14,78 Z", INK) + _f("M66,22 H78 V78 H66 Z", RED)
    return _f("M86,22 L42,50 L86,78 Z", INK) + _f("M22,22 H34 V78 H22 Z", RED)


def gear(col=INK):
    teeth = "".join(
        f'<rect x="44" y="6" width="12" height="18" rx="3" fill="{col}" transform="rotate({a} 50 50)"/>'
        for a in range(0, 360, 45))
    return teeth + f'<circle cx="50" cy="50" r="28" fill="{col}"/><circle cx="50" cy="50" r="12" fill="#202428"/>'


def house():
    return _s("M12,50 L50,16 L88,50 M24,40 V86 H76 V40", 6) + _f("M42,86 V62 H58 V86 Z", RED)


def computer():
    return (_s(rrect_d(10, 14, 80, 54, 6), 5) + _s("M38,84 H62 M50,68 V84", 5)
            + f'<rect x="20" y="24" width="60" height="34" fill="{RED}" opacity="0.85"/>')


def calculator():
    out = [_s(rrect_d(20, 6, 60, 88, 8), 5), f'<rect x="30" y="16" width="40" height="18" rx="2" fill="{RED}"/>']
    for r in range(3):
        for c in range(3):
            out.append(f'<rect x="{30 + c * 14}" y="{44 + r * 14}" width="10" height="10" rx="2" fill="{INK}"/>')
    return "".join(out)


def sliders():
    out = []
    for i, (x, k) in enumerate(((25, 30), (50, 62), (75, 44))):
        out.append(_s(f"M{x},12 V88", 5))
        out.append(f'<rect x="{x - 10}" y="{k}" width="20" height="12" rx="3" fill="{RED if i == 1 else INK}"/>')
    return "".join(out)


def profile(label=None):
    out = [_s(rrect_d(22, 12, 60, 44, 6), 4, INK, 'opacity="0.45"'),
           _s(rrect_d(14, 24, 64, 50, 6), 5)]
    if label:
        out.append(_t(46, 64, label, 34))
    else:
        out.append(_s("M34,88 C54,98 78,92 86,74 M86,74 L76,76 M86,74 L90,84", 5, RED))
    return "".join(out)


def lift():
    return (_s("M8,84 H92", 6) + _s(MOUSE.replace("10", "10"), 4, INK, 'transform="translate(25,4) scale(0.5)"')
            + _s("M50,62 V76 M44,70 L50,76 L56,70", 4, RED) + _s("M22,52 V76 M16,58 L22,52 L28,58", 4, RED))


def no_function():
    return (f'<circle cx="50" cy="50" r="36" fill="none" stroke="{INK}" stroke-width="6"/>'
            + _s("M25,75 L75,25", 6, RED))


def angle_snap():
    return (_s("M10,80 C30,60 40,90 56,58 C66,40 76,52 90,30", 4, INK, 'opacity="0.45"')
            + _s("M10,74 L90,30", 6, RED) + _s("M10,90 H90", 3))


def launch():
    return (f'<g transform="translate(10,10) scale(0.8)">{gear()}</g>'
            + _s("M60,90 L90,60 M90,60 H72 M90,60 V78", 5, RED))


def report_rate():
    return _s("M4,50 H20 L28,20 L40,80 L52,20 L64,80 L72,50 H96", 6, RED)


def manager():
    return mouse() + f'<g transform="translate(52,52) scale(0.45)">{gear(RED)}</g>'


def other():
    return "".join(f'<circle cx="{x}" cy="50" r="9" fill="{INK if x != 50 else RED}"/>' for x in (22, 50, 78))


def macro_edit():
    return _s(rrect_d(8, 18, 70, 64, 8), 5) + _s("M20,36 H56 M20,50 H48 M20,64 H40", 5) + \
        _s("M56,76 L88,44 L80,36 L48,68 Z", 4, RED)


def lift_adjust():
    return _s("M8,82 H92", 6) + _s("M50,68 V18 M36,32 L50,18 L64,32", 7, RED) + _s("M30,74 H70", 4)
