"""Small SVG writing helpers and the palette shared by every picture of the skin.

The pictures are plain SVG text so that a designer can open and touch up any single file; the
scripts only save us from drawing 250 pictures by hand.
"""

from dataclasses import dataclass, field

# Palette: graphite panels, light text, the red accent of the level bars and the cyan of the
# macro windows' pill labels.
INK = "#fefefe"
INK_DIM = "#a6a6a6"
RED = "#fe2121"
RED_DEEP = "#a10d12"
RED_HOT = "#ff6a5a"
CYAN = "#20ffff"
CYAN_DEEP = "#0b8f96"
G0 = "#0b0c0e"   # deepest graphite
G1 = "#141619"
G2 = "#1c1f23"
G3 = "#25292e"
G4 = "#30353b"
G5 = "#3d434a"
G6 = "#4d545c"
G7 = "#6a727b"
FONT = "DejaVu Sans"


@dataclass
class Svg:
    width: int
    height: int
    defs: list = field(default_factory=list)
    body: list = field(default_factory=list)
    _ids: int = 0

    def uid(self, stem):
        self._ids += 1
        return f"{stem}{self._ids}"

    def defn(self, text):
        self.defs.append(text)

    def add(self, text):
        self.body.append(text)

    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, units=None):
        gid = self.uid("lg")
        u = f' gradientUnits="{units}"' if units else ""
        self.defn(f'<linearGradient id="{gid}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}"{u}>'
                  + "".join(_stop(s) for s in stops) + "</linearGradient>")
        return f"url(#{gid})"

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None, units=None, transform=None):
        gid = self.uid("rg")
        f = ""
        if fx is not None:
            f = f' fx="{fx}" fy="{fy}"'
        u = f' gradientUnits="{units}"' if units else ""
        t = f' gradientTransform="{transform}"' if transform else ""
        self.defn(f'<radialGradient id="{gid}" cx="{cx}" cy="{cy}" r="{r}"{f}{u}{t}>'
                  + "".join(_stop(s) for s in stops) + "</radialGradient>")
        return f"url(#{gid})"

    def blur(self, std):
        fid = self.uid("bl")
        self.defn(f'<filter id="{fid}" x="-50%" y="-50%" width="200%" height="200%">'
                  f'<feGaussianBlur stdDeviation="{std}"/></filter>')
        return f"url(#{fid})"

    def clip(self, path_d, evenodd=False):
        cid = self.uid("cp")
        rule = ' clip-rule="evenodd"' if evenodd else ""
        self.defn(f'<clipPath id="{cid}"><path d="{path_d}"{rule}/></clipPath>')
        return f"url(#{cid})"

    def pattern(self, w, h, content):
        pid = self.uid("pt")
        self.defn(f'<pattern id="{pid}" width="{w}" height="{h}" patternUnits="userSpaceOnUse">'
                  f"{content}</pattern>")
        return f"url(#{pid})"

    def text(self, x, y, s, size, fill=INK, weight="normal", anchor="start", spacing=0,
             opacity=1.0, family=FONT):
        self.add(f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" '
                 f'font-weight="{weight}" fill="{fill}" text-anchor="{anchor}" '
                 f'letter-spacing="{spacing}" opacity="{opacity}">{_esc(s)}</text>')

    def render(self):
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.width}" '
                f'height="{self.height}" viewBox="0 0 {self.width} {self.height}">\n'
                "<defs>\n" + "\n".join(self.defs) + "\n</defs>\n"
                + "\n".join(self.body) + "\n</svg>\n")


def _stop(s):
    off, col = s[0], s[1]
    op = s[2] if len(s) > 2 else 1
    return f'<stop offset="{off}" stop-color="{col}" stop-opacity="{op}"/>'


def _esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def rrect(x, y, w, h, r):
    """Path of a rounded rectangle (same figure as the program's rounded-rectangle builder)."""
    r = min(r, w / 2, h / 2)
    return (f"M{x + r},{y} H{x + w - r} Q{x + w},{y} {x + w},{y + r} V{y + h - r} "
            f"Q{x + w},{y + h} {x + w - r},{y + h} H{x + r} Q{x},{y + h} {x},{y + h - r} "
            f"V{y + r} Q{x},{y} {x + r},{y} Z")


def panel(svg, x, y, w, h, r=8, top=G4, bottom=G2, edge=G6, shadow=True, edge_opacity=0.9):
    """A raised graphite card: soft shadow, vertical gradient, light top edge, dark rim."""
    if shadow:
        svg.add(f'<path d="{rrect(x + 1, y + 4, w, h, r)}" fill="#000" opacity="0.55" '
                f'filter="{svg.blur(5)}"/>')
    fill = svg.linear([(0, top), (1, bottom)])
    svg.add(f'<path d="{rrect(x, y, w, h, r)}" fill="{fill}"/>')
    rim = svg.linear([(0, edge, edge_opacity), (0.5, G3, 0.6), (1, G0, 0.9)])
    svg.add(f'<path d="{rrect(x + 0.5, y + 0.5, w - 1, h - 1, r)}" fill="none" '
            f'stroke="{rim}" stroke-width="1"/>')


def inset(svg, x, y, w, h, r=6, top=G0, bottom=G2):
    """A sunken well: darker gradient, inner shadow at the top, light lower lip."""
    fill = svg.linear([(0, top), (1, bottom)])
    svg.add(f'<path d="{rrect(x, y, w, h, r)}" fill="{fill}"/>')
    lip = svg.linear([(0, "#000", 0.8), (0.7, G3, 0.3), (1, G6, 0.7)])
    svg.add(f'<path d="{rrect(x + 0.5, y + 0.5, w - 1, h - 1, r)}" fill="none" stroke="{lip}"/>')
