#!/usr/bin/env python3
"""Writes each player car's own glass, wheel and neon materials to content/materials/cars.

The garage paints one car at a time, so every car needs materials no other car shares.
Run it again after adding a car; the output is the same every time.
"""
import os

# In vehicle-index order, as the open world lists its player cars.
CARS = ["Coupe", "Sedan", "Roadster", "Muscle", "Scrambler", "Cruiser", "Sportbike",
        "Superbike", "Pickup", "Hatchback", "Rally", "Van", "Jeep", "Limo", "Supercar",
        "Hypercar"]

KINDS = {
    "Glass": ('{ "shader": "Standard/Transparent",\n'
              '  "colors": { "_Color": [0, 0, 0, 0.45] },\n'
              '  "floats": { "_Glossiness": 0.95, "_Metallic": 0 },\n'
              '  "textures": { "_DecalsLayer": "GarageCompleteAlpha" } }\n'),
    "Wheel": ('{ "colors": { "_Color": [0.55, 0.55, 0.58] },\n'
              '  "floats": { "_Glossiness": 0.8, "_Metallic": 0.9 } }\n'),
    "Neon": ('{ "colors": { "_Color": [0, 0, 0] },\n'
             '  "textures": { "_FalloffTex": "GarageNeonFalloff", '
             '"_ShadowTex": "GarageNeonFalloff" } }\n'),
}


def main():
    out = os.path.join(os.path.dirname(__file__), "..", "content", "materials", "cars")
    for car in CARS:
        for kind, text in KINDS.items():
            with open(os.path.join(out, f"{car}{kind}.json"), "w", encoding="utf-8") as f:
                f.write(text)


if __name__ == "__main__":
    main()
