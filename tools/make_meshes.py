#!/usr/bin/env python3
"""Writes the game's placeholder meshes to content/meshes in the text mesh format.

Shapes from outlines, so nothing has to be downloaded. Run it again after changing the
table; the output is the same every time.
"""
import os


def extrude(outline, triangles, thickness):
    """A flat shape in the x-z plane, thickness tall and centred on y = 0, every face with
    its own vertices and normal so the edges stay sharp. outline runs round the shape;
    triangles index it to fill the top and bottom."""
    vertices, faces = [], []
    half = thickness / 2

    def face(corners, normal):
        # Wound so the face normal, (B - A) x (C - A), is the outward one.
        a, b, c = corners
        ab = [b[i] - a[i] for i in range(3)]
        ac = [c[i] - a[i] for i in range(3)]
        n = [ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
             ab[0] * ac[1] - ab[1] * ac[0]]
        if sum(n[i] * normal[i] for i in range(3)) < 0:
            b, c = c, b
        base = len(vertices)
        for x, y, z in (a, b, c):
            vertices.append((x, y, z, x + 0.5, z + 0.5) + tuple(normal))
        faces.append((base, base + 1, base + 2))

    for y, ny in ((half, 1), (-half, -1)):
        for tri in triangles:
            face([(outline[i][0], y, outline[i][1]) for i in tri], (0, ny, 0))
    for i, (x0, z0) in enumerate(outline):
        x1, z1 = outline[(i + 1) % len(outline)]
        length = ((x1 - x0) ** 2 + (z1 - z0) ** 2) ** 0.5
        # The outline runs anticlockwise seen from above (x right, z up): outward is right.
        normal = ((z1 - z0) / length, 0, -(x1 - x0) / length)
        quad = [(x0, -half, z0), (x1, -half, z1), (x1, half, z1), (x0, half, z0)]
        face([quad[0], quad[1], quad[2]], normal)
        face([quad[0], quad[2], quad[3]], normal)
    return vertices, faces


def arrow():
    # Points along +z in the unit square: a shaft and a head, as the guide arrows need.
    outline = [(-0.15, -0.5), (0.15, -0.5), (0.15, 0.1), (0.4, 0.1), (0, 0.5), (-0.4, 0.1),
               (-0.15, 0.1)]
    return extrude(outline, [(0, 1, 2), (0, 2, 6), (3, 4, 5)], 0.15)


def rim(sides, turn=0.0):
    # A flat wheel face of that many sides, across the unit circle and 2 thick like the
    # "cylinder", so it takes a rim's place under the same scale and turn.
    import math
    outline = [(0.5 * math.cos(2 * math.pi * (i + turn) / sides),
                0.5 * math.sin(2 * math.pi * (i + turn) / sides)) for i in range(sides)]
    return extrude(outline, [(0, i, i + 1) for i in range(1, sides - 1)], 2)


def star(points, inner, turn=0.0):
    # A wheel face of `points` spokes: tips on the unit circle's rim, the hub a ring of radius
    # `inner`, 2 thick like the "cylinder". The hub fills as one polygon, each spoke as a
    # triangle on it.
    import math
    outline = []
    for i in range(2 * points):
        r = 0.5 if i % 2 == 0 else 0.5 * inner
        a = math.pi * (i + turn) / points
        outline.append((r * math.cos(a), r * math.sin(a)))
    n = len(outline)
    hub = [(1, i, i + 2) for i in range(3, n - 1, 2)]
    spokes = [((i - 1) % n, i, i + 1) for i in range(0, n, 2)]
    return extrude(outline, hub + spokes, 2)


# The player car's body (PlayerCar: 1.8 wide, 0.6 tall, 4.2 long, centred 0.15 above the car's
# origin, the cabin above it); the kit parts are shaped and placed on it in the car's own space.
BODY = {"width": 1.8, "bottom": -0.15, "top": 0.45, "front": 2.1, "cabin_top": 0.95}


def turned(mesh, axis):
    # The extrusion's outline (a, b) and thickness t laid along `axis` by a rotation, so the
    # faces keep their winding: "x": outline is (y, z) across the width; "z": outline is (x, y)
    # along the length.
    vertices, faces = mesh
    out = []
    for x, y, z, u, v, nx, ny, nz in vertices:
        if axis == "x":
            p, n = (-y, x, z), (-ny, nx, nz)
        else:
            p, n = (x, z, -y), (nx, nz, -ny)
        out.append(p + (u, v) + n)
    return out, faces


def prism(outline, thickness, axis, offset=0.0):
    # A convex outline extruded `thickness` along `axis`, its middle `offset` along it.
    area = sum(outline[i][0] * outline[(i + 1) % len(outline)][1]
               - outline[(i + 1) % len(outline)][0] * outline[i][1] for i in range(len(outline)))
    if area < 0:
        outline = outline[::-1]
    vertices, faces = turned(extrude(outline, [(0, i, i + 1) for i in range(1, len(outline) - 1)],
                                     thickness), axis)
    k = 0 if axis == "x" else 2
    moved = []
    for v in vertices:
        v = list(v)
        v[k] += offset
        moved.append(tuple(v))
    return moved, faces


def join(*meshes):
    vertices, faces = [], []
    for vs, fs in meshes:
        base = len(vertices)
        vertices += vs
        faces += [(a + base, b + base, c + base) for a, b, c in fs]
    return vertices, faces


def both_sides(outline, length, offset=0.0):
    # A part along each flank: the outline in (x, y) on the right, mirrored on the left.
    left = [(-x, y) for x, y in outline]
    return join(prism(outline, length, "z", offset), prism(left, length, "z", offset))


def kit():
    w, lo, top, f, roof = (BODY[k] for k in ("width", "bottom", "top", "front", "cabin_top"))
    side = w / 2
    return {
        "kit_front_bumper0": (lambda: prism([(lo - 0.05, f - 0.1), (lo - 0.05, f + 0.1),
                                             (lo + 0.25, f + 0.1), (lo + 0.3, f - 0.1)],
                                            w + 0.04, "x"),
                              "a rounded front bumper"),
        "kit_front_bumper1": (lambda: prism([(lo - 0.1, f - 0.2), (lo - 0.1, f + 0.3),
                                             (lo - 0.03, f + 0.3), (lo + 0.2, f + 0.05),
                                             (lo + 0.2, f - 0.2)], w + 0.1, "x"),
                              "a front bumper with a splitter"),
        "kit_rear_bumper0": (lambda: prism([(lo - 0.05, -f - 0.1), (lo - 0.05, -f + 0.1),
                                            (lo + 0.3, -f + 0.1), (lo + 0.25, -f - 0.1)],
                                           w + 0.04, "x"),
                             "a rounded rear bumper"),
        "kit_rear_bumper1": (lambda: prism([(lo - 0.1, -f - 0.25), (lo - 0.1, -f + 0.2),
                                            (lo + 0.2, -f + 0.2), (lo + 0.2, -f - 0.1)],
                                           w + 0.1, "x"),
                             "a rear bumper with a diffuser"),
        "kit_side_skirt0": (lambda: both_sides([(side - 0.02, lo - 0.05), (side + 0.05, lo - 0.05),
                                                (side + 0.05, lo + 0.1), (side - 0.02, lo + 0.1)],
                                               1.8),
                            "straight side skirts"),
        "kit_side_skirt1": (lambda: both_sides([(side - 0.04, lo - 0.1), (side + 0.1, lo - 0.1),
                                                (side - 0.02, lo + 0.15)], 1.9),
                            "wedge side skirts"),
        "kit_hood0": (lambda: prism([(top, f - 1.1), (top, f - 0.3), (top + 0.05, f - 0.3),
                                     (top + 0.14, f - 1.0)], 0.5, "x"),
                      "a hood scoop"),
        "kit_hood1": (lambda: join(prism([(top, f - 1.0), (top, f - 0.4), (top + 0.06, f - 0.5),
                                          (top + 0.06, f - 1.0)], 0.25, "x", -0.35),
                                   prism([(top, f - 1.0), (top, f - 0.4), (top + 0.06, f - 0.5),
                                          (top + 0.06, f - 1.0)], 0.25, "x", 0.35)),
                      "twin hood vents"),
        "kit_roof0": (lambda: prism([(roof, -0.9), (roof, 0.4), (roof + 0.06, 0.2),
                                     (roof + 0.12, -0.9)], 0.9, "x"),
                      "a roof scoop"),
        "kit_roof1": (lambda: join(prism([(-0.5, roof), (-0.44, roof), (-0.44, roof + 0.08),
                                          (-0.5, roof + 0.08)], 1.8, "z", -0.2),
                                   prism([(0.44, roof), (0.5, roof), (0.5, roof + 0.08),
                                          (0.44, roof + 0.08)], 1.8, "z", -0.2),
                                   prism([(roof + 0.08, -0.9), (roof + 0.08, -0.84),
                                          (roof + 0.12, -0.84), (roof + 0.12, -0.9)], 1.0, "x"),
                                   prism([(roof + 0.08, 0.44), (roof + 0.08, 0.5),
                                          (roof + 0.12, 0.5), (roof + 0.12, 0.44)], 1.0, "x")),
                      "a roof rack"),
        "kit_spoiler0": (lambda: prism([(top, -f), (top, -f + 0.3), (top + 0.1, -f)],
                                       w - 0.2, "x"),
                         "a trunk lip spoiler"),
        "kit_spoiler1": (lambda: join(prism([(top, -f + 0.15), (top, -f + 0.25),
                                             (top + 0.35, -f + 0.2), (top + 0.35, -f + 0.1)],
                                            0.06, "x", -0.55),
                                      prism([(top, -f + 0.15), (top, -f + 0.25),
                                             (top + 0.35, -f + 0.2), (top + 0.35, -f + 0.1)],
                                            0.06, "x", 0.55),
                                      prism([(top + 0.35, -f - 0.1), (top + 0.32, -f + 0.3),
                                             (top + 0.38, -f + 0.32), (top + 0.45, -f - 0.05)],
                                            w - 0.1, "x")),
                         "a rear wing on two posts"),
    }


MESHES = {
    "arrow": (arrow, "a guide arrow pointing along +z, 1 long, 0.8 wide, 0.15 thick"),
    "rim5": (lambda: rim(5, 0.25), "a five-sided wheel face, 1 across, 2 thick"),
    "rim6": (lambda: rim(6), "a six-sided wheel face, 1 across, 2 thick"),
    "rim8": (lambda: rim(8, 0.5), "an eight-sided wheel face, 1 across, 2 thick"),
    # The tuning shop's wheel sets: each a face of its own outline, so sets differ in shape.
    "wheelset0": (lambda: star(5, 0.55, 0.5), "a five-spoke wheel, 1 across, 2 thick"),
    "wheelset1": (lambda: star(3, 0.45, 0.5), "a three-spoke wheel, 1 across, 2 thick"),
    "wheelset2": (lambda: star(12, 0.85), "a twelve-tooth wheel, 1 across, 2 thick"),
    "wheelset3": (lambda: star(8, 0.7, 0.25), "an eight-spoke wheel, 1 across, 2 thick"),
}
MESHES.update({name: (make, "player car body kit: " + what + ", in the car's own space")
               for name, (make, what) in kit().items()})


def number(v):
    s = ("%.4f" % v).rstrip("0").rstrip(".")
    return "0" if s in ("", "-0") else s


def write(path, description, vertices, faces):
    lines = [f"# {description}", "# written by tools/make_meshes.py"]
    for v in vertices:
        lines.append("v " + " ".join(number(c) for c in v))
    for f in faces:
        lines.append("f %d %d %d" % f)
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "meshes")
    os.makedirs(root, exist_ok=True)
    for name, (make, description) in sorted(MESHES.items()):
        vertices, faces = make()
        write(os.path.join(root, name + ".mesh"), description, vertices, faces)
        print(os.path.normpath(os.path.join(root, name + ".mesh")))


if __name__ == "__main__":
    main()
