#!/usr/bin/env python3
"""Writes the campaign's levels (assets/scenes/LevelN.json, all but the hand-made one) from the layouts
below and lists them in assets/scenes.json after the first scene.

A layout is a list of stretches laid one after another along the track; each stretch becomes pre-built
objects placed in the scene with a few overrides. The files it writes are ordinary scene files: open
one, move a gate or change an operand by hand, and check it with `swarmline simulate --levels N`. Run
this script again only to rebuild a level from its layout (it overwrites the file).

    python3 scripts/levels.py            # all levels of the campaign
    python3 scripts/levels.py 4 7        # only these
"""
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ASSETS = os.path.join(ROOT, "assets")

TRACK_WIDTH = 6
GATE_X = 1.3


def have(prefab):
    return os.path.exists(os.path.join(ASSETS, "prefabs", prefab + ".json"))


# --- Stretches: each returns (objects, length along the track) at a given z. ---

GATE_KINDS = {"+": "Appendor", "-": "Reducer", "x": "Factor", "/": "Divider"}


def gate(code, x):
    """A gate from a short code: "+10", "-5", "x2", "/3"."""
    kind = GATE_KINDS[code[0]]
    return {
        "name": "Left" if x < 0 else ("Right" if x > 0 else "Middle"),
        "position": [x, 0, 0],
        "children": [{
            "prefab": f"prefabs/{kind}.json",
            "name": kind,
            "overrides": [{"type": kind, "fields": {"_count": int(code[1:])}}],
        }],
    }


def gates(name, z, left, right):
    return {
        "name": name,
        "position": [0, 0, z],
        "components": [{"type": "RootBonus"}],
        "children": [gate(left, -GATE_X), gate(right, GATE_X)],
    }


def track_piece(name, z0, z1):
    return {
        "name": name,
        "position": [0, -0.05, (z0 + z1) / 2],
        "scale": [TRACK_WIDTH, 0.1, z1 - z0],
        "components": [
            {"type": "engine::MeshFilter", "fields": {"mesh": "Cube"}},
            {"type": "engine::MeshRenderer", "fields": {"material": "Track"}},
        ],
    }


def system():
    return {
        "id": "system",
        "name": "System",
        "components": [
            {"type": "MonoDI"},
            {"type": "WaitSystem"},
            {"type": "InjectSignalHelper", "id": "relay"},
            {"type": "InjectSignal", "fields": {"_injectSignalHelper": {"ref": "relay"}}},
            {"type": "SceneProgression"},
        ],
    }


def camera():
    return [
        {
            "id": "camera",
            "name": "Main Camera",
            "position": [0, 5, -7],
            "rotation": [30, 0, 0],
            "components": [
                {"type": "engine::Camera", "fields": {"isMainCamera": True, "fieldOfView": 60}},
                {"type": "engine::CameraBrain"},
            ],
        },
        {
            "id": "vcam",
            "name": "Follow Camera",
            "components": [{
                "type": "engine::VirtualCamera",
                "fields": {
                    "follow": {"ref": "crowd", "path": "TrackPoint"},
                    "lookAt": {"ref": "crowd", "path": "TrackPoint"},
                    "followOffset": [0, 5, -6],
                    "lookAtOffset": [0, 0, 4],
                    "frameGroup": False,
                    "positionDamping": 0.2,
                },
            }],
        },
    ]


LANES = {"L": -GATE_X, "M": 0.0, "R": GATE_X}
# A sliding block stands this far toward its side of a lane (its path reaches 1 either way), so that
# the other side of the road stays clear for a crowd that steers there in time.
BLOCK_LANE = 0.9
# Extra road before a hazard: a long crowd's tail is still on the lane of the gates behind it when its
# lead meets the hazard.
HAZARD_BEFORE = 4


class Path:
    """Where the track runs: straights joined by quarter turns. A straight has an origin, a heading
    (degrees about +y; 0 runs along +z, 90 along +x) and a distance along it."""

    def __init__(self):
        self.ox, self.oz, self.heading = 0.0, 0.0, 0.0
        self.z = 8.0  # room to start
        self.piece_start = -7.0
        self.pieces = []  # (origin x, origin z, heading, from, to)

    def at(self, x, z):
        h = math.radians(self.heading)
        return [round(self.ox + x * math.cos(h) + z * math.sin(h), 3), 0,
                round(self.oz - x * math.sin(h) + z * math.cos(h), 3)]

    def rotation(self, extra=0.0):
        return [0, (self.heading + extra) % 360, 0]

    def piece(self, end):
        if end > self.piece_start:
            self.pieces.append((self.ox, self.oz, self.heading, self.piece_start, end))

    def gap(self, a, b):
        self.piece(a)
        self.piece_start = b

    def turn(self, right):
        """A quarter turn 3 ahead; the next straight starts 3 past the turn's middle."""
        corner = self.at(0, self.z + 3)
        self.piece(self.z)
        self.heading = (self.heading + (90 if right else -90)) % 360
        h = math.radians(self.heading)
        self.ox, self.oz = corner[0] + 3 * math.sin(h), corner[2] + 3 * math.cos(h)
        self.z = 0.0
        self.piece_start = 0.0
        return corner

    def track_objects(self):
        out = []
        for i, (ox, oz, heading, a, b) in enumerate(self.pieces):
            h = math.radians(heading)
            mid = (a + b) / 2
            out.append({
                "name": "Track" if i == 0 else f"Track{i + 1}",
                "position": [round(ox + mid * math.sin(h), 3), -0.05, round(oz + mid * math.cos(h), 3)],
                "rotation": [0, heading, 0],
                "scale": [TRACK_WIDTH, 0.1, b - a],
                "components": [
                    {"type": "engine::MeshFilter", "fields": {"mesh": "Cube"}},
                    {"type": "engine::MeshRenderer", "fields": {"material": "Track"}},
                ],
            })
        return out


def placed(prefab, name, position, rotation=None, overrides=None):
    obj = {"prefab": f"prefabs/{prefab}.json", "name": name, "position": position}
    if rotation is not None and rotation != [0, 0, 0]:
        obj["rotation"] = rotation
    if overrides:
        obj["overrides"] = overrides
    return obj


def element(token, path, n, camera_ref):
    """Places one track element written as a token (see pairs()) and moves the path past it."""
    kind = token[0]
    z = path.z
    if kind == "C":  # a row of coins along a lane: C5L
        count, lane = int(token[1:-1]), token[-1]
        objs = [placed("Coin", f"Coin{n}_{i}", path.at(LANES[lane], z + 1.2 * i), path.rotation())
                for i in range(count)]
        path.z += 1.2 * count + 4
        return objs
    if kind == "E":  # an enemy platform of 12 (E12+4: four of them take two hits)
        tough = int(token.split("+")[1]) if "+" in token else 0
        overrides = [{"path": "InfoEnemy", "type": "InfoEnemy", "fields": {"_camera": camera_ref}}]
        overrides += [{"path": f"Enemies/Enemy{i}", "type": "Enemy", "fields": {"hp": 2}} for i in range(tough)]
        # After the fight the crowd is carried ahead by twice its spread, up to 40, stopping short of
        # whatever stands in that stretch; keeping it free lets the crowd re-form where the rule
        # puts it.
        path.z += 42
        return [placed("EnemyPlatform", f"EnemyPlatform{n}", path.at(0, z + 2), path.rotation(), overrides)]
    if kind == "R":  # a bar turning about a pillar in the middle: R, or RL/RR on a lane
        lane = token[1] if len(token) > 1 else "M"
        # Room before it to steer off the lane the last gates left the crowd on, and after it to steer
        # back to the next gates once past the bar.
        path.z += HAZARD_BEFORE + 11
        return [placed("RotateHazard", f"RotateHazard{n}", path.at(LANES[lane], z + HAZARD_BEFORE + 1),
                       path.rotation())]
    if kind == "M":  # a block sliding across one side of the track: ML/MR (M: across the middle)
        lane = token[1] if len(token) > 1 else "M"
        path.z += HAZARD_BEFORE + 11
        return [placed("MoveHazard", f"MoveHazard{n}", path.at(LANES[lane] * BLOCK_LANE, z + HAZARD_BEFORE + 1),
                       path.rotation(90))]
    if kind == "J":  # a ramp over a drop zone; the track has a gap under it
        path.gap(z + 3.75, z + 14.25)
        path.z += 20
        return [placed("JumpRamp", f"JumpRamp{n}", path.at(0, z + 3), path.rotation())]
    if kind == "Z":  # an animation zone
        path.z += 4
        return [placed("AnimationZone", f"AnimationZone{n}", path.at(0, z + 1), path.rotation(),
                       [{"type": "TriggerAnimation", "fields": {"_state": "Run"}}])]
    if kind == "T":  # a quarter turn: TL or TR
        right = token[1] == "R"
        rotation = path.rotation()
        corner = path.turn(right)
        path.z = 4
        return [placed("TurnRight" if right else "TurnLeft", f"Turn{n}", corner, rotation)]
    raise ValueError(f"unknown element {token}")


def element_length(token):
    return {"C": lambda t: 1.2 * int(t[1:-1]) + 4, "E": lambda t: 42, "R": lambda t: HAZARD_BEFORE + 11, "M": lambda t: HAZARD_BEFORE + 11,
            "J": lambda t: 20, "Z": lambda t: 4, "T": lambda t: 10}[token[0]](token)


def build(level, layout, speed=4.0):
    """Scene objects for a layout: a list of stretches (see pairs())."""
    objects = [{"id": "system", "prefab": "prefabs/System.json", "name": "System"}] if have("System") \
        else [system()]
    if have("LevelUi"):  # the level's screens: start menu, HUD, settings, level-end panels
        objects.append({"prefab": "prefabs/LevelUi.json", "name": "LevelUi"})
    rig = have("CameraRig") and have("BossArena")
    if rig:
        objects.append({
            "id": "rig", "prefab": "prefabs/CameraRig.json", "name": "CameraRig",
            "overrides": [{"path": "StateDrivenCamera/CM Jump", "type": "engine::VirtualCamera",
                           "fields": {"follow": {"ref": "crowd", "path": "TrackPoint/Lead"}}}],
        })
        camera_ref = {"ref": "rig", "path": "Main Camera"}
    else:
        objects += camera()
        camera_ref = {"ref": "camera"}
    objects.append({"id": "light", "name": "Directional Light", "rotation": [50, -30, 0]})
    crowd_fields = {}
    if speed != 4.0:
        crowd_fields["_speed"] = speed
    if rig:
        crowd_fields.update({"_targetGroupController": {"ref": "rig", "path": "TargetGroup"},
                             "_takeCount": 10, "_coolDownAttack": 1})
    crowd = {"id": "crowd", "prefab": "prefabs/Crowd.json", "name": "Crowd", "position": [0, 0, 0]}
    if crowd_fields:
        crowd["overrides"] = [{"type": "PlayerController", "fields": crowd_fields}]
    objects.append(crowd)
    if have("InfoUnits"):
        objects.append(placed("InfoUnits", "InfoUnits", [0, 0, 0], overrides=[
            {"type": "InfoUnits", "fields": {"playerController": {"ref": "crowd"}, "_camera": camera_ref}}]))
    if have("Effect"):
        objects.append(placed("Effect", "Effect", [0, 0, 0]))

    path = Path()
    counts = {}
    for stretch in layout:
        kind = stretch[0]
        key = stretch[1][0] if kind == "element" else kind
        counts[key] = counts.get(key, 0) + 1
        n = counts[key]
        if kind == "gates":
            _, left, right, gap = stretch
            group = gates(f"Gates{n}", 0, left, right)
            group["position"] = path.at(0, path.z)
            if path.heading:
                group["rotation"] = path.rotation()
            objects.append(group)
            path.z += gap
        elif kind == "run":
            path.z += stretch[1]
        elif kind == "element":
            objects += element(stretch[1], path, n, camera_ref)
        else:
            raise ValueError(f"level {level}: unknown stretch {kind}")
    track_end = path.z + 6
    path.piece(track_end)
    objects += path.track_objects()
    if rig:
        objects.append({
            "id": "arena", "prefab": "prefabs/BossArena.json", "name": "BossArena",
            "position": path.at(0, track_end), "rotation": path.rotation(),
            "overrides": [{"path": "Mutant", "type": "Mutant",
                           "fields": {"_camera": camera_ref, **BOSS.get(level, {})}}],
        })
    return {"objects": objects}


# --- The campaign: levels 1..12, rising in length and in how much a wrong gate costs. ---
#
# Gate pairs are written left|right. Early levels pair a good gate with a less good one, so every choice
# grows the crowd; later levels pair a cost with a smaller cost, so a wrong choice drains what the right
# choices built, and the groups come closer together.


def pairs(layout, gap):
    """Stretches from a line of tokens: "+5|x2" a gate group (left|right), "~12" a stretch of plain track,
    and elements: "C5L" five coins on the left lane (L, M, R), "E12" an enemy platform ("E12+4": four of
    its twelve take two hits), "R"/"RL"/"RR" a turning bar, "M"/"ML"/"MR" a sliding block (in the middle
    or to a side), "J" a jump over a drop zone, "Z" an animation zone, "TL"/"TR" a quarter turn to the left
    or right."""
    out = []
    for p in layout.split():
        if p.startswith("~"):
            out.append(("run", float(p[1:])))
            continue
        if p[0] in "CERMJZT":
            out.append(("element", p))
            continue
        left, right = p.split("|")
        out.append(("gates", left, right, gap))
    return out


def round5(v):
    return max(5, int(round(v / 5.0)) * 5)


def cost(token, n):
    """Rough cost of an element to a crowd of n, for laying out the gates around it."""
    if token[0] == "E":
        return 12 + (int(token.split("+")[1]) if "+" in token else 0)
    if token[0] in "RM":
        return max(2, n // 10)
    if token[0] == "J":
        return max(1, n // 20)
    return 0  # coins, zones and turns cost nothing


def designed_gates(level, groups, difficulty, band, variant=0, extras=""):
    """Gate groups for a level, as a designer would lay them out with a pocket calculator: the crowd
    that the best choices leave is kept inside `band` (low, high), and the wrong gate of a pair costs
    more as `difficulty` (0 to 1) rises, so a careless player loses more and more of the crowd."""
    import random
    rng = random.Random(1000 * variant + level)
    low, high = band
    n = 9
    out = []
    extras = extras.split()
    # Elements go between gate groups, spread evenly over the level, none before the second group.
    slots = {}
    for i, t in enumerate(extras):
        slots.setdefault(1 + int((i + 0.5) * (groups - 1) / max(1, len(extras))), []).append(t)
    for g in range(groups):
        for t in slots.get(g, []):
            out.append(t)
            n = max(0, n - cost(t, n))
        if n < low:
            # Grow: two gains, one better; from the middle of the campaign on, a trap among them.
            good = rng.choice(["x2", f"+{round5(n * rng.uniform(0.8, 1.4))}"])
            if rng.random() < difficulty * 0.6:
                weak = f"-{round5(n * rng.uniform(0.2, 0.2 + 0.5 * difficulty))}"
            else:
                weak = f"+{round5(n * 0.3)}"
        elif n > high and difficulty >= 0.2:
            # Drain: two costs, one smaller.
            good = rng.choice(["/2", f"-{round5(n * rng.uniform(0.2, 0.4))}"])
            weak = f"-{round5(n * rng.uniform(0.3 + 0.3 * difficulty, 0.4 + 0.6 * difficulty))}"
            if rng.random() > 0.2 + 0.8 * difficulty:
                weak = "/3" if good != "/3" else "/2"
        elif n > high:
            # Early levels trim a large crowd gently.
            good = f"+{round5(n * 0.1)}"
            weak = "/3"
        else:
            # Trade: a gain against a cost.
            good = rng.choice(["x2", f"+{round5(n * rng.uniform(0.3, 0.7))}"])
            weak = f"-{round5(n * rng.uniform(0.2, 0.3 + 0.7 * difficulty))}"
            if rng.random() > 0.2 + 0.8 * difficulty:
                weak = rng.choice(["/2", "/3"])
        pair = [good, weak]
        rng.shuffle(pair)
        out.append("|".join(pair))
        n = max(apply(pair[0], n), apply(pair[1], n))
    return " ".join(out)


# level: (gate groups, difficulty, band of the best crowd, spacing of groups). Level 7 is made by hand
# (assets/scenes/Level7.json: every element in a short track) and is not written here.
HAND_MADE = 7
PLAN = {
    1: (4, 0.00, (25, 70), 12),
    2: (5, 0.00, (30, 90), 12),
    3: (6, 0.05, (35, 100), 12),
    4: (6, 0.10, (40, 110), 12),
    5: (7, 0.15, (40, 120), 11.5),
    6: (8, 0.12, (45, 130), 11.5),
    8: (10, 0.18, (50, 150), 11),
    9: (11, 0.35, (55, 160), 10.5),
    10: (12, 0.40, (55, 170), 10.5),
    11: (13, 0.40, (60, 180), 10),
    12: (14, 0.50, (60, 200), 9.5),
}


def survival(layout, trials=1500, seed=7):
    """Share of coin-flipping players whose crowd outlives the gates of `layout`."""
    import random
    rng = random.Random(seed)
    tokens = layout.split()
    alive = 0
    for _ in range(trials):
        n = 9
        for t in tokens:
            n = apply(rng.choice(t.split("|")), n) if "|" in t else max(0, n - cost(t, n))
            if n == 0:
                break
        alive += n > 0
    return alive / trials


def target_survival(level):
    """The difficulty curve aimed at: nearly every careless player gets through level 1, few through level 12."""
    return max(0.2, 0.95 - 0.06 * (level - 1))


# The track elements of each level, in order. Each kind is met first alone, in a level that teaches it:
# gates and coins (1), an enemy platform (2), a sliding block (3), a jump (4), turns (5), a turning bar
# (6); from level 7 on the levels mix them, with turns in most. Hazards stand on a lane (ML/MR, RL/RR)
# so that the other side stays clear. A jump may stand on a stretch that runs any way, never right
# after a platform (the crowd is carried ahead after the fight), and every level ends running along +z,
# into the boss's arena.
EXTRAS = {
    1: "C4L C4R",
    2: "C4L E12 C4R",
    3: "C5L MR C5R E12",
    4: "C5M E12 J C5L",
    5: "C5L TR E12 TL C5R",
    6: "C5R RL TR E12 TL RR",
    8: "J E12 C6L TR RR ML TL E12 Z",
    9: "C6R MR J TL E12 RL TR C6L E12 Z",
    10: "J E12 TR C6M RR ML TL J E12 Z",
    11: "RL E12 C8L J TL MR TR E12 RR Z",
    12: "J E12 C8R TL ML TR J RR E12 C6M TR RL TL Z",
}

# The boss of each level (fields of Mutant): its health follows the crowd the level's gates leave.
BOSS_HEALTH = {1: 40, 2: 28, 3: 55, 4: 110, 5: 95, 6: 120, 8: 110, 9: 150, 10: 90, 11: 90, 12: 290}
BOSS = {level: {"_maxHealth": health, "_takeCount": 10, "_coolDown": 1.2} for level, health in BOSS_HEALTH.items()}


def layouts():
    """Of a few dozen variants of each level's gates, the one whose coin-flip survival is nearest the
    curve aimed at (the search is seeded, so the same layouts come out every time)."""
    out = {}
    for level, (g, d, band, gap) in PLAN.items():
        extras = EXTRAS.get(level, "")
        best = min((abs(survival(designed_gates(level, g, d, band, v, extras)) - target_survival(level)), v)
                   for v in range(40))
        out[level] = pairs(designed_gates(level, g, d, band, best[1], extras), gap)
    return out


def apply(code, n):
    c = int(code[1:])
    op = code[0]
    if op == "+":
        return n + max(c, 0)
    if op == "-":
        return max(n - max(c, 0), 0)
    if op == "x":
        return n * c if c > 1 else n
    return n - n // c if c != 0 else n


def check(level, layout, trials=4000):
    """The gates' arithmetic alone: the crowd the best choices leave, and how a coin-flipping player
    fares. A quick look before the simulator plays the level for real."""
    import random
    rng = random.Random(level)
    groups = [s for s in layout if s[0] == "gates"]
    best = 9
    lowest = best
    for st in layout:
        if st[0] == "gates":
            best = max(apply(st[1], best), apply(st[2], best))
        elif st[0] == "element":
            best = max(0, best - cost(st[1], best))
        lowest = min(lowest, best)
    ends = []
    for _ in range(trials):
        n = 9
        for _, left, right, _ in groups:
            n = apply(rng.choice((left, right)), n)
            if n == 0:
                break
        ends.append(n)
    ends.sort()
    alive = sum(1 for e in ends if e > 0) / trials
    length = 8 + sum(s[3] if s[0] == "gates" else s[1] for s in layout if s[0] in ("gates", "run"))
    length += sum(element_length(s[1]) for s in layout if s[0] == "element")
    print(f"level {level:2}: {len(groups):2} groups, {length:5.0f} long; best ends with {best:4} "
          f"(lowest {lowest:3}); coin flips survive {alive:4.0%}, median {ends[trials // 2]}")


def main(argv):
    global LEVELS
    LEVELS = layouts()
    if argv[:1] == ["--check"]:
        for level in [int(a) for a in argv[1:]] or sorted(LEVELS):
            check(level, LEVELS[level])
            print('   ', ' '.join(f'{st[1]}|{st[2]}' if st[0] == 'gates' else st[1] for st in LEVELS[level]))
        return
    wanted = [int(a) for a in argv] or sorted(LEVELS)
    for level in wanted:
        scene = build(level, LEVELS[level])
        path = os.path.join(ASSETS, "scenes", f"Level{level}.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump(scene, f, indent=1, ensure_ascii=False)
            f.write("\n")
        print(f"wrote {os.path.relpath(path, ROOT)}")
    list_path = os.path.join(ASSETS, "scenes.json")
    with open(list_path, encoding="utf-8") as f:
        scene_list = json.load(f)
    levels = sorted(set(LEVELS) | {HAND_MADE})
    scenes = ["scenes/First.json"] + [f"scenes/Level{n}.json" for n in levels]
    kept = [s for s in scene_list["scenes"] if s not in scenes]
    scene_list["scenes"] = scenes + kept
    with open(list_path, "w", encoding="utf-8") as f:
        json.dump(scene_list, f, indent=2)
        f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1:])
