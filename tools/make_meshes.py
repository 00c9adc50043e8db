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


MESHES = {
    "arrow": (arrow, "a guide arrow pointing along +z, 1 long, 0.8 wide, 0.15 thick"),
    "rim5": (lambda: rim(5, 0.25), "a five-sided wheel face, 1 across, 2 thick"),
    "rim6": (lambda: rim(6), "a six-sided wheel face, 1 across, 2 thick"),
    "rim8": (lambda: rim(8, 0.5), "an eight-sided wheel face, 1 across, 2 thick"),
}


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
