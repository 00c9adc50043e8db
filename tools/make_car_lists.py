#!/usr/bin/env python3
"""Writes every per-car list of the scenes and prefabs from the car table, content/cars/cars.json.

A list that holds one entry per player car (the gameplay manager's cars and homes, the parked
cars, the house's records, the garage's drive cars, paint lists, catalogue, turntable models
and repair entries, the car slider's buttons, the menu's showroom and prices, the test-drive
spots' display cars, and which materials each car gets its own copy of) is rewritten from the
table, in its order, which is the vehicle index. Only those lists change: the rest of each
file stays byte for byte, and running it again changes nothing.

  python3 tools/make_car_lists.py              rewrite the lists that differ
  python3 tools/make_car_lists.py --check      change nothing; exit 1 naming each list that differs
  python3 tools/make_car_lists.py --content D  the same on another content folder

Exit status 2, with one line naming the table's car and field, for a table that cannot be used.
"""
import argparse
import json
import os
import re
import sys

TABLE = "cars/cars.json"
CAR_KEYS = {"name", "model", "plate", "materials", "home", "slider", "menuPrice", "catalogue",
            "repairPrices", "showroom", "wheelSets", "bodyKits", "performance"}
MATERIAL_ROLES = ("body", "glass", "wheels", "neon")
CATALOGUE_STATS = ("price", "HorsePower", "Torque", "BrakeTorque")
# The performance shop's categories: the table's name, the shop's level list and its bonus field.
# Four levels each (0 stock), as many as the street car's stages.
PERFORMANCE = (("engine", "CarEngine", "HP"), ("turbo", "CarTurbo", "NM"), ("brake", "CarBrake", "BNM"),
               ("n2o", "CarN2O", "NM"), ("clutch", "CarClutch", "NM"))
PERFORMANCE_LEVELS = 4
# The car slider's rows: the operation a button calls, its height, and how many fit across.
SLIDER_ROWS = {"Bring Beside": ("OnSelectCar", 70), "Drive Now": ("OnRewardedCar", -110)}
SLIDER_ROW_CARS = 8
# The menu's turntable models: which part wears which of the car's materials, in file order.
SHOWROOM_MODELS = {
    "ShowroomCar": [("Wheel FL", "wheels"), ("Wheel FR", "wheels"), ("Wheel RL", "wheels"),
                    ("Wheel RR", "wheels"), ("Body", "body"), ("Cabin", "glass")]
    # The body kit wears the car's paint.
    + [(f"Tuning/Kit/{part} {i}", "body") for part in ("Front Bumper", "Rear Bumper", "Side Skirt",
                                                       "Hood", "Roof", "Spoiler") for i in (0, 1)],
    "ShowroomBike": [("Wheel F", "wheels"), ("Wheel R", "wheels"), ("Frame", "body"),
                     ("Tank", "body")],
}
WHEELS = ("Wheel FL", "Wheel FR", "Wheel RL", "Wheel RR")


class TableError(Exception):
    pass


# ---- the table ---------------------------------------------------------------------------------

def merged(defaults, car):
    out = dict(defaults)
    for k, v in car.items():
        out[k] = merged(out[k], v) if isinstance(v, dict) and isinstance(out.get(k), dict) else v
    return out


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def is_int(v):
    return isinstance(v, int) and not isinstance(v, bool)


def read_table(content):
    path = os.path.join(content, TABLE)
    try:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
    except OSError as e:
        raise TableError(f"{TABLE}: cannot be read: {e.strerror}")
    except json.JSONDecodeError as e:
        raise TableError(f"{TABLE}: line {e.lineno}, column {e.colno}: {e.msg}")
    if not isinstance(doc, dict) or set(doc) - {"defaults", "cars"}:
        raise TableError(f"{TABLE}: expected an object with \"defaults\" and \"cars\"")
    defaults = doc.get("defaults", {})
    cars = doc.get("cars")
    if not isinstance(defaults, dict):
        raise TableError(f"{TABLE}: defaults: expected an object")
    if not isinstance(cars, list) or not cars:
        raise TableError(f"{TABLE}: cars: expected a list of cars")
    table, names, bodies = [], {}, {}
    for i, raw in enumerate(cars):
        if not isinstance(raw, dict):
            raise TableError(f"{TABLE}: cars[{i}]: expected an object")
        car = merged(defaults, raw)
        name = car.get("name")
        where = f"{TABLE}: cars[{i}] ({name})" if isinstance(name, str) else f"{TABLE}: cars[{i}]"
        check_car(car, where, content)
        if name in names:
            raise TableError(f"{where} > name: also car {names[name]}'s name")
        names[name] = i
        body = car["materials"]["body"]
        if body in bodies:
            raise TableError(f"{where} > materials.body: \"{body}\" is also {bodies[body]}'s paint; "
                             "each car's body is a material of its own")
        bodies[body] = name
        table.append(car)
    for row in SLIDER_ROWS:
        inRow = [c["name"] for c in table if c["slider"] == row]
        if len(inRow) > SLIDER_ROW_CARS:
            raise TableError(f"{TABLE}: slider: the \"{row}\" row holds {SLIDER_ROW_CARS} cars, "
                             f"{inRow[SLIDER_ROW_CARS]} is the {SLIDER_ROW_CARS + 1}th")
    return table


def check_car(car, where, content):
    def fail(field, why):
        raise TableError(f"{where} > {field}: {why}")

    def need_file(field, folder, name, ext, what):
        if not isinstance(name, str) or not name:
            fail(field, f"expected a {what} name")
        if ".." in name.split("/") or name.startswith("/"):
            fail(field, f"\"{name}\" leaves the content folder")
        if not os.path.isfile(os.path.join(content, folder, name + ext)):
            fail(field, f"no {what} named \"{name}\" ({folder}/{name}{ext})")

    def vec3(field, v):
        if not (isinstance(v, list) and len(v) == 3 and all(is_number(x) for x in v)):
            fail(field, "expected [x, y, z]")

    unknown = sorted(set(car) - CAR_KEYS)
    if unknown:
        fail(unknown[0], "not a car field")
    for key in sorted(CAR_KEYS):
        if key not in car:
            fail(key, "missing")
    name = car["name"]
    if not isinstance(name, str) or not re.fullmatch(r"[A-Za-z0-9][A-Za-z0-9 _-]*", name):
        fail("name", "expected letters, digits, spaces, '-' or '_'")
    need_file("name", "cardata", name, ".json", "car data")
    need_file("model", "resources", car["model"], ".prefab.json", "prefab")
    if not isinstance(car["plate"], str) or not car["plate"]:
        fail("plate", "expected the path of the plate label inside the model")
    mats = car["materials"]
    if not isinstance(mats, dict):
        fail("materials", "expected an object")
    for role in sorted(set(mats) - set(MATERIAL_ROLES)):
        fail(f"materials.{role}", f"not one of {', '.join(MATERIAL_ROLES)}")
    for role in MATERIAL_ROLES:
        need_file(f"materials.{role}", "materials", mats.get(role), ".json", "material")
    vec3("home", car["home"])
    if car["slider"] not in SLIDER_ROWS:
        fail("slider", "expected " + " or ".join(f"\"{r}\"" for r in SLIDER_ROWS))
    if not is_int(car["menuPrice"]) or car["menuPrice"] < 0:
        fail("menuPrice", "expected a whole number of coins, 0 or more")
    cat = car["catalogue"]
    if not isinstance(cat, dict):
        fail("catalogue", "expected an object")
    for key in sorted(set(cat) - set(CATALOGUE_STATS)):
        fail(f"catalogue.{key}", "not a catalogue field")
    for key in CATALOGUE_STATS:
        ok = is_int(cat.get(key)) and cat[key] >= 0 if key == "price" else is_number(cat.get(key))
        if not ok:
            fail(f"catalogue.{key}", "expected a whole number, 0 or more" if key == "price"
                 else "expected a number")
    prices = car["repairPrices"]
    if not (isinstance(prices, list) and len(prices) == 3 and all(is_int(p) and p >= 0 for p in prices)):
        fail("repairPrices", "expected three whole numbers, one per damage level")
    show = car["showroom"]
    if not isinstance(show, dict) or set(show) - {"prefab", "scale", "parts"}:
        fail("showroom", "expected an object of prefab, scale and parts")
    if show.get("prefab") not in SHOWROOM_MODELS:
        fail("showroom.prefab", "expected " + " or ".join(f"\"{p}\"" for p in SHOWROOM_MODELS))
    need_file("showroom.prefab", "resources", show["prefab"], ".prefab.json", "prefab")
    if "scale" in show:
        vec3("showroom.scale", show["scale"])
    parts = show.get("parts", {})
    if not isinstance(parts, dict):
        fail("showroom.parts", "expected an object of part names")
    for part, keys in parts.items():
        if not isinstance(keys, dict) or not keys or set(keys) - {"position", "scale"}:
            fail(f"showroom.parts.{part}", "expected position and scale")
        for k, v in keys.items():
            vec3(f"showroom.parts.{part}.{k}", v)
    perf = car["performance"]
    if not isinstance(perf, dict) or set(perf) != {p[0] for p in PERFORMANCE}:
        fail("performance", "expected an object of " + ", ".join(p[0] for p in PERFORMANCE))
    for kind, _, _ in PERFORMANCE:
        levels = perf[kind]
        if not (isinstance(levels, list) and len(levels) == PERFORMANCE_LEVELS
                and all(isinstance(l, list) and len(l) == 2 and is_int(l[0]) and l[0] >= 0
                        and is_number(l[1]) for l in levels)):
            fail(f"performance.{kind}", f"expected {PERFORMANCE_LEVELS} [price, bonus] pairs, stock first")
    for key in ("wheelSets", "bodyKits"):
        if not isinstance(car[key], list):
            fail(key, "expected a list")


# ---- where each list lives, and what it holds ----------------------------------------------------

def q(v):
    return json.dumps(v, ensure_ascii=False)


class Text(str):
    """An entry already written out, for entries laid over several lines."""


def inline(v, spaced):
    """One line; spaced: `{ "a": 1 }`, else `{"a": 1}`. Arrays are never spaced."""
    if isinstance(v, dict):
        if not v:
            return "{}"
        body = ", ".join(f"{q(k)}: {inline(x, spaced)}" for k, x in v.items())
        return f"{{ {body} }}" if spaced else f"{{{body}}}"
    if isinstance(v, list):
        return "[" + ", ".join(inline(x, spaced) for x in v) + "]"
    return q(v)


def ref(path):
    return {"ref": path}


def per_car_materials(table):
    # Every car's glass, wheels and neon: files the cars share, copied per car as the scene wakes
    # (each car's body is a file of its own).
    seen = []
    for car in table:
        for role in ("glass", "wheels", "neon"):
            if car["materials"][role] not in seen:
                seen.append(car["materials"][role])
    return seen


def player_car(car, i, ctx):
    m = car["materials"]
    rims = "".join(f'                "{w}/Model/Rim 0": {{ "MeshRenderer": {{ "sharedMaterials": [{q(m["wheels"])}] }} }},\n'
                   for w in WHEELS)
    return Text(f'{{ "prefab": {q(car["model"])}, "name": {q(car["name"])}, "position": {inline(car["home"], False)},\n'
            f'  "override": {{ "": {{ "VL_Player_Car": {{ "Player_Car_Data": {q(car["name"])}, "Car_Body": {q(m["body"])} }},\n'
            f'                      "LoadNeon": {{ "CarNumber": {i} }}, "TuningLoader": {{ "CarNumber": {i} }},\n'
            f'                      "PerformancesLoader": {{ "CarNumber": {i} }}, "DetailsLoader": {{ "CarName": {q(car["name"])} }} }},\n'
            f'                "Body": {{ "MeshRenderer": {{ "sharedMaterials": [{q(m["body"])}] }} }},\n'
            f'                "Cabin": {{ "MeshRenderer": {{ "sharedMaterials": [{q(m["glass"])}] }} }},\n'
            f'                "Neon": {{ "Projector": {{ "material": {q(m["neon"])} }} }},\n'
            + rims +
            f'                "Checkpoint": {{ "VL_Car_Checkpoint": {{ "VL_Car_Id": {i} }} }} }} }}')


# The damage a repair takes away, the same on every turntable model.
DAMAGE = '''{ "name": "Damage", "active": false, "children": [
    { "name": "Dent", "position": [-0.93, 0.18, -0.2], "rotation": [0, 0, 8], "scale": [0.08, 0.42, 1.5],
      "components": [ { "type": "MeshRenderer", "sharedMesh": "box", "sharedMaterials": ["Tyre"] } ] },
    { "name": "Scrape", "position": [-0.93, 0.02, -1.55], "rotation": [-6, 0, 0], "scale": [0.06, 0.28, 0.9],
      "components": [ { "type": "MeshRenderer", "sharedMesh": "box", "sharedMaterials": ["Tyre"] } ] },
    { "name": "Bumper", "position": [0.15, -0.2, -2.2], "rotation": [0, 8, -16], "scale": [1.7, 0.22, 0.16],
      "components": [ { "type": "MeshRenderer", "sharedMesh": "box", "sharedMaterials": ["Concrete"] } ] },
    { "name": "Bonnet", "position": [0, 0.6, 1.45], "rotation": [-28, 0, 0], "scale": [1.6, 0.05, 1.1],
      "components": [ { "type": "MeshRenderer", "sharedMesh": "box", "sharedMaterials": ["Concrete"] } ] } ] }'''


def garage_model(car, i, ctx):
    m = car["materials"]
    return Text(f'{{ "name": {q(car["name"])}, "active": false, "position": [0, 0.53, 0],\n'
            f'  "children": [\n'
            f'    {{ "prefab": "DisplayCar", "name": "Model", "active": true,\n'
            f'      "override": {{ "Body": {{ "MeshRenderer": {{ "sharedMaterials": [{q(m["body"])}] }} }}, '
            f'"Cabin": {{ "MeshRenderer": {{ "sharedMaterials": [{q(m["glass"])}] }} }} }} }},\n'
            + "    " + DAMAGE.replace("\n", "\n    ") + " ] }")


def slider_button(car, i, ctx):
    row = car["slider"]
    method, y = SLIDER_ROWS[row]
    k = [c["name"] for c in ctx["table"] if c["slider"] == row].index(car["name"])
    x = -770 + 220 * k
    return Text(f'{{ "name": {q(car["name"])}, "components": [\n'
            f'    {{ "type": "Image", "color": [0.95, 0.6, 0.1, 1], "rect": {{ "anchoredPosition": [{x}, {y}], "sizeDelta": [200, 90] }} }},\n'
            f'    {{ "type": "Button", "onClick": [ {{ "target": "Canvas/Cars Slider", "component": "CarsSliderHandler", "method": {q(method)}, "arg": {i} }} ] }} ],\n'
            f'  "children": [ {{ "name": "Label", "components": [ {{ "type": "Text", "text": {q(car["name"])}, "fontSize": 30 }} ] }} ] }}')


def showroom_model(car, i, ctx):
    spaced = ctx["spaced"]
    show = car["showroom"]
    m = car["materials"]
    head = {"prefab": show["prefab"], "name": car["name"], "active": False}
    if "scale" in show:
        head["scale"] = show["scale"]
    parts = show.get("parts", {})
    override = {}
    for part, role in SHOWROOM_MODELS[show["prefab"]]:
        override[part] = {"MeshRenderer": {"sharedMaterials": [m[role]]}, **parts.get(part, {})}
    for part, keys in parts.items():
        override.setdefault(part, keys)
    if show["prefab"] == "ShowroomCar":
        override.setdefault("", {})["TuningLoader"] = {"CarNumber": i}
    lines = ["{"] + [f"  {q(k)}: {inline(v, spaced)}," for k, v in head.items()]
    lines.append('  "override": {')
    lines += [f"    {q(k)}: {inline(v, spaced)}," for k, v in override.items()]
    lines[-1] = lines[-1][:-1]
    return Text("\n".join(lines + ["  }", "}"]))


def test_drive_model(car, i, ctx):
    return {"prefab": "DisplayCar", "name": car["name"],
            "override": {"Body": {"MeshRenderer": {"sharedMaterials": [car["materials"]["body"]]}}}}


def car_materials(scene_parts):
    def entry(car, i, ctx):
        return {"name": car["name"], "parts": [ref(p.format(**car)) for p in scene_parts]}
    return entry


def of(fn):
    return lambda car, i, ctx: fn(car, i)


# (file, path to the list, what each car's entry is, objects kept at the list's head[, which
# cars it lists, when not all])
# A path step is a key, or {key: value} for the entry of a list that has that value.
GAMEPLAY = "scenes/Gameplay.scene.json"
MENU = "scenes/MainMenu.scene.json"
SPOT = "resources/TestDriveSpot.prefab.json"
MANAGER = ["objects", {"name": "Game Manager"}, "components", {"type": "Gamemanager"}]
GARAGE_UI = ["objects", {"prefab": "GarageUI"}, "override"]
PAINT = GARAGE_UI + ["Paint", "ChangeColor"]
SLIDER = ["objects", {"name": "Canvas"}, "children", {"name": "Cars Slider"}]
MENU_PAINT = ["objects", {"name": "Showroom Paint"}, "components", {"type": "ChangeColor"}]
SPOT_ROOT = ["objects", {"name": "TestDriveSpot"}]


# The garage model's body in stock form (DisplayCar), which the wheel-detail shop raises.
DISPLAY_BODY = [0, 0.15, 0]


def performance_entry(car, i, ctx):
    cat = car["catalogue"]
    entry = {"CarName": car["name"]}
    for kind, levels, bonus in PERFORMANCE:
        entry[levels] = [{"price": p, bonus: b} for p, b in car["performance"][kind]]
    entry.update({k: cat[k] for k in ("Torque", "HorsePower", "BrakeTorque")})
    return entry


def mat(role):
    return of(lambda car, i: car["materials"][role])


LISTS = [
    (GAMEPLAY, MANAGER + ["gameManager_Player_Cars"], of(lambda c, i: ref(f"Player Cars/{c['name']}")), []),
    (GAMEPLAY, MANAGER + ["carsOrignalPositions"], of(lambda c, i: ref(f"Car Homes/{c['name']}")), []),
    (GAMEPLAY, ["objects", {"name": "Player Cars"}, "children"], player_car, []),
    (GAMEPLAY, ["objects", {"name": "Player Cars"}, "components", {"type": "CarMaterials"}, "cars"],
     car_materials(["Player Cars/{name}", "Garage Showroom/{name}"]), []),
    (GAMEPLAY, ["objects", {"name": "Car Homes"}, "children"],
     of(lambda c, i: {"name": c["name"], "position": c["home"]}), []),
    (GAMEPLAY, ["objects", {"name": "House"}, "components", {"type": "VL_Player_House"}, "Player_House_Player_Cars"],
     of(lambda c, i: {"player_House_Cars": ref(f"Player Cars/{c['name']}")}), []),
    (GAMEPLAY, GARAGE_UI + ["", "Gearloft_Manager", "driveCars"], of(lambda c, i: ref(f"Player Cars/{c['name']}")), []),
    (GAMEPLAY, PAINT + ["Mat"], mat("body"), []),
    (GAMEPLAY, PAINT + ["colorMat"], mat("body"), []),
    (GAMEPLAY, PAINT + ["GMat"], mat("glass"), []),
    (GAMEPLAY, PAINT + ["w1Mat"], mat("wheels"), []),
    (GAMEPLAY, PAINT + ["Nmat"], mat("neon"), []),
    (GAMEPLAY, PAINT + ["PlateTexts"], of(lambda c, i: ref(f"Player Cars/{c['name']}/{c['plate']}")), []),
    (GAMEPLAY, GARAGE_UI + ["Catalogue", "CarSelector", "car"],
     of(lambda c, i: {"name": c["name"], "carObj": ref(f"Garage Showroom/{c['name']}"),
                      **{k: c["catalogue"][k] for k in CATALOGUE_STATS}}), []),
    (GAMEPLAY, ["objects", {"name": "Garage Showroom"}, "children"], garage_model, ["Turntable"]),
    (GAMEPLAY, ["objects", {"prefab": "GarageSideScreens"}, "override", "Repair", "CarRepairSystem", "Car"],
     of(lambda c, i: {"CarName": c["name"], "DamagePrice": c["repairPrices"],
                      "Damage": ref(f"Garage Showroom/{c['name']}/Damage")}), []),
    (GAMEPLAY, GARAGE_UI + ["Menu/PerformanceTuning", "PerformanceTuning", "car"], performance_entry, []),
    (GAMEPLAY, GARAGE_UI + ["Menu/DetailsTuning", "DetailsTuning1", "car"],
     of(lambda c, i: {"name": c["name"], "Body": ref(f"Garage Showroom/{c['name']}/Model/Body"),
                      "StockBody": DISPLAY_BODY}), []),
    (GAMEPLAY, SLIDER + ["components", {"type": "CarsSliderHandler"}, "ary_buttons"],
     of(lambda c, i: ref(f"Canvas/Cars Slider/{c['slider']}/{c['name']}")), []),
    (GAMEPLAY, SLIDER + ["children", {"name": "Bring Beside"}, "children"], slider_button, ["Caption"],
     lambda c: c["slider"] == "Bring Beside"),
    (GAMEPLAY, SLIDER + ["children", {"name": "Drive Now"}, "children"], slider_button, ["Caption"],
     lambda c: c["slider"] == "Drive Now"),
    (MENU, ["objects", {"name": "Menu"}, "components", {"type": "VL_MainMenuManager"}, "mainMenuManager_Cars"],
     of(lambda c, i: ref(f"VehicleDisplay/{c['name']}")), []),
    (MENU, ["objects", {"name": "Menu"}, "components", {"type": "VL_MainMenuManager"}, "mainMenuManager_CarsPrice"],
     of(lambda c, i: c["menuPrice"]), []),
    (MENU, ["objects", {"name": "VehicleDisplay"}, "children"], showroom_model, []),
    (MENU, MENU_PAINT + ["Mat"], mat("body"), []),
    (MENU, MENU_PAINT + ["colorMat"], mat("body"), []),
    (MENU, MENU_PAINT + ["GMat"], mat("glass"), []),
    (MENU, MENU_PAINT + ["w1Mat"], mat("wheels"), []),
    (MENU, MENU_PAINT + ["Nmat"], mat("neon"), []),
    # The menu's cars carry no plate.
    (MENU, MENU_PAINT + ["PlateTexts"], of(lambda c, i: None), []),
    (MENU, ["objects", {"name": "Showroom Paint"}, "components", {"type": "CarMaterials"}, "cars"],
     car_materials(["VehicleDisplay/{name}"]), []),
    (SPOT, SPOT_ROOT + ["components", {"type": "VL_DummyCar_Handler"}, "ary_cars"],
     of(lambda c, i: ref(f"TestDriveSpot/Cars/{c['name']}")), []),
    (SPOT, SPOT_ROOT + ["children", {"name": "Cars"}, "children"], test_drive_model, []),
]
# Beside each CarMaterials list, the materials it copies per car.
PER_CAR = [
    (GAMEPLAY, ["objects", {"name": "Player Cars"}, "components", {"type": "CarMaterials"}, "perCar"]),
    (MENU, ["objects", {"name": "Showroom Paint"}, "components", {"type": "CarMaterials"}, "perCar"]),
]


# ---- reading JSON with the place of every value --------------------------------------------------

class Node:
    def __init__(self, start, end, value, members=None, items=None):
        self.start, self.end, self.value = start, end, value
        self.members = members  # key -> Node, for objects
        self.items = items      # [Node], for arrays


class Spans:
    """A JSON reader that keeps where each value starts and ends in the text."""
    WS = " \t\r\n"

    def __init__(self, text):
        self.s = text

    def skip(self, i):
        while i < len(self.s) and self.s[i] in self.WS:
            i += 1
        return i

    def value(self, i):
        i = self.skip(i)
        c = self.s[i]
        if c == "{":
            members, j = {}, self.skip(i + 1)
            if self.s[j] == "}":
                return Node(i, j + 1, None, members=members)
            while True:
                key, j = self.string(self.skip(j))
                j = self.skip(j)
                assert self.s[j] == ":"
                members[key] = self.value(j + 1)
                j = self.skip(members[key].end)
                if self.s[j] == "}":
                    return Node(i, j + 1, None, members=members)
                assert self.s[j] == ","
                j += 1
        if c == "[":
            items, j = [], self.skip(i + 1)
            if self.s[j] == "]":
                return Node(i, j + 1, None, items=items)
            while True:
                items.append(self.value(j))
                j = self.skip(items[-1].end)
                if self.s[j] == "]":
                    return Node(i, j + 1, None, items=items)
                assert self.s[j] == ","
                j += 1
        if c == '"':
            v, j = self.string(i)
            return Node(i, j, v)
        m = re.compile(r"-?\d+(\.\d+)?([eE][-+]?\d+)?|true|false|null").match(self.s, i)
        return Node(i, m.end(), json.loads(m.group(0)))

    def string(self, i):
        j = i + 1
        while self.s[j] != '"':
            j += 2 if self.s[j] == "\\" else 1
        return json.loads(self.s[i:j + 1]), j + 1


def step_name(step):
    # An instance left unnamed is called by its prefab's root, which is the prefab's name.
    if isinstance(step, dict):
        (k, v), = step.items()
        return v
    return step


def find(root, path):
    node = root
    for step in path:
        if isinstance(step, dict):
            (k, v), = step.items()
            hits = [n for n in (node.items or [])
                    if n.members is not None and k in n.members and n.members[k].value == v]
            if len(hits) != 1:
                return None
            node = hits[0]
        else:
            if node.members is None or step not in node.members:
                return None
            node = node.members[step]
    return node


def column(text, pos):
    return pos - (text.rfind("\n", 0, pos) + 1)


def layout(text, node):
    """How the list is written now: on one line; or one entry (or a row of them) a line, at
    which indentation, with the closing bracket after the last entry or on a line of its own."""
    span = text[node.start:node.end]
    items = node.items
    if "\n" not in span or not items:
        return {"inline": True}
    first_line = text.count("\n", 0, items[0].start)
    per_row = sum(1 for n in items if text.count("\n", 0, n.start) == first_line)
    tail = re.search(r"\n([ ]*)\]$", span)
    return {"inline": False, "indent": column(text, items[0].start), "per_row": per_row,
            "close": tail.group(1) if tail else None,
            "spaced": text[items[0].start:items[0].start + 2] == "{ "}


def spaced_style(text, node):
    """Whether the file writes objects `{ "a": 1 }`: judged by the list's first object, else the
    file's first."""
    for n in node.items or []:
        if n.members is not None:
            return text[n.start:n.start + 2] == "{ "
    return re.search(r'\{ "', text) is not None


def render(text, node, entries, kept):
    """The list's new text, entries given as text, kept as existing nodes."""
    lay = layout(text, node)
    if lay["inline"]:
        return "[" + ", ".join(entries) + "]"
    ind = " " * lay["indent"]
    kept_text = [text[n.start:n.end] for n in kept]
    single = all("\n" not in e for e in entries) and not kept
    if single and lay["per_row"] > 1:
        rows = [", ".join(entries[k:k + lay["per_row"]]) for k in range(0, len(entries), lay["per_row"])]
    else:
        rows = kept_text + [e.replace("\n", "\n" + ind) for e in entries]
    body = ",\n".join(ind + r for r in rows)
    return "[\n" + body + ("\n" + lay["close"] + "]" if lay["close"] is not None else " ]")


# ---- putting it together -------------------------------------------------------------------------

def plan(content, table):
    """{file: (old text, [(start, end, new text, list name)])}"""
    files = {}

    def load(rel):
        if rel not in files:
            path = os.path.join(content, rel)
            try:
                with open(path, encoding="utf-8") as f:
                    text = f.read()
            except OSError as e:
                raise TableError(f"{rel}: cannot be read: {e.strerror}")
            try:
                json.loads(text)
            except json.JSONDecodeError as e:
                raise TableError(f"{rel}: line {e.lineno}, column {e.colno}: {e.msg}")
            files[rel] = (text, Spans(text).value(0), [])
        return files[rel]

    def where(path):
        # As content errors name a place: the object path, then the component's field.
        objects, out, i = [], None, 0
        while i < len(path):
            step = path[i]
            if step in ("objects", "children") and i + 1 < len(path):
                objects.append(str(step_name(path[i + 1])))
                i += 2
            elif step == "components":
                out = f"{path[i + 1]['type']}.{'.'.join(path[i + 2:])}"
                break
            elif step == "override":
                out = f"override \"{path[i + 1]}\" > {path[i + 2]}.{'.'.join(path[i + 3:])}"
                break
            else:
                out = ".".join(str(s) for s in path[i:])
                break
        return "/".join(objects) + " > " + (out if out is not None else "children")

    for rel, path, entry, keep, *rest in LISTS:
        only = rest[0] if rest else None
        text, root, edits = load(rel)
        node = find(root, path)
        if node is None or node.items is None:
            raise TableError(f"{rel}: {where(path)}: no such list to write")
        kept = []
        for name in keep:
            hits = [n for n in node.items if n.members and n.members.get("name") and n.members["name"].value == name]
            if not hits:
                raise TableError(f"{rel}: {where(path)}: the list must keep its \"{name}\" first")
            kept.append(hits[0])
        ctx = {"spaced": spaced_style(text, node), "table": table}
        entries = []
        for i, car in enumerate(table):
            if only and not only(car):
                continue
            e = entry(car, i, ctx)
            entries.append(e if isinstance(e, Text) else inline(e, ctx["spaced"]))
        edits.append((node.start, node.end, render(text, node, entries, kept), where(path)))
    for rel, path in PER_CAR:
        text, root, edits = load(rel)
        node = find(root, path)
        if node is None or node.items is None:
            raise TableError(f"{rel}: {where(path)}: no such list to write")
        edits.append((node.start, node.end, render(text, node, [q(m) for m in per_car_materials(table)], []),
                      where(path)))
    return files


def apply(text, edits):
    out = text
    for start, end, new, _ in sorted(edits, reverse=True):
        out = out[:start] + new + out[end:]
    return out


def main(argv=None):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--check", action="store_true", help="change nothing; exit 1 if a list differs")
    ap.add_argument("--content", default=os.path.join(here, "..", "content"))
    args = ap.parse_args(argv)
    try:
        table = read_table(args.content)
        files = plan(args.content, table)
    except TableError as e:
        print(f"make_car_lists: {e}", file=sys.stderr)
        return 2
    stale = []
    for rel, (text, _, edits) in files.items():
        for start, end, new, name in edits:
            if text[start:end] != new:
                stale.append(f"{rel}: {name}")
        new_text = apply(text, edits)
        if not args.check and new_text != text:
            with open(os.path.join(args.content, rel), "w", encoding="utf-8") as f:
                f.write(new_text)
    if args.check and stale:
        for s in stale:
            print(f"make_car_lists: {s} does not match {TABLE}; run python3 tools/make_car_lists.py",
                  file=sys.stderr)
        return 1
    for s in stale:
        print(f"wrote {s}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
