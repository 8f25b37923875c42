#!/usr/bin/env python3
"""Writes the level scene: scenes/level/LevelGameplayScene.json and the
files it includes: the level controller with its per-level arrays
(controller.json), the cameras, hero and sounds (world.json), the screen's
panels and controls (ui.json), the templates (templates.json) and one file
per level, level_00.json to level_14.json.

The fifteen courses are designed here, stage by stage, as a heading and a
distance to the next planet, the planet's size, spin and kind, and the
hazards beside each jump; this script turns them into positions, masses,
fields, camera framings and the controller's arrays. The number of stages
of each level comes from the game's level table (src/content/level_table.h)
and the physics step from the engine (src/engine/core/scene.h), so the two can
never disagree. Edit a design, run this, then `orbithop-sim solve --level N`
to see what it asks of a player. `--out DIR` writes elsewhere than
scenes/level/ (the build's regenerate-and-compare test does).

Rules every course keeps, so that a well-timed tap always lands:
- a still planet's stage number is its stage plus one, so it retires only
  once the hero has landed on the next one;
- no gravity field (planet or black hole) reaches a spot where the hero
  stands on another planet that is shown at the same time, or the hero
  would be pulled off while standing;
- asteroid lanes cross a jump between its two planets, never a planet.
"""

import argparse
import json
import math
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
SCENE_DIR = os.path.join(ROOT, "scenes", "level")
# The first key of every file written here: what wrote it. The scene loader
# accepts exactly this key beside "name", "objects" and "templates".
GENERATED_BY = "tools/levels/build_levels.py; do not edit"


def cpp_constant(header, pattern, what):
    """The text a C++ header gives for one constant. The game's headers are
    the one source of the numbers the courses are built on; the pattern's
    group is the value."""
    path = os.path.join(ROOT, "src", header)
    try:
        with open(path) as f:
            found = re.search(pattern, f.read())
    except OSError as e:
        sys.exit("build_levels.py: cannot read src/%s: %s" % (header, e.strerror))
    if not found:
        sys.exit("build_levels.py: %s not found in src/%s" % (what, header))
    return found.group(1)


def final_stages():
    """The final stage of each level index, from the game's level table."""
    listed = cpp_constant("content/level_table.h",
                          r"kFinalStage\s*=\s*std::to_array<int32_t>\(\{([^}]*)\}\)",
                          "kFinalStage = std::to_array<int32_t>({...})")
    try:
        return [int(v) for v in listed.split(",")]
    except ValueError:
        sys.exit("build_levels.py: kFinalStage in src/content/level_table.h is not a list "
                 "of whole numbers: " + " ".join(listed.split()))


# A course has one planet per stage, up to the level's final stage.
FINAL_STAGES = final_stages()
# The engine's fixed physics step, seconds; spins are degrees per step.
PHYSICS_STEP = float(cpp_constant("engine/core/scene.h", r"kFixedStep\s*=\s*([0-9.]+)f?;",
                                  "kFixedStep"))

HERO_RADIUS = 0.45
HERO_MASS = 1.5  # a push of 620 over one 0.02 s step: 8.3 units a second
FIELD_MARGIN = 0.3  # clearance between a field and a standing hero
CAMERA_Z = -10.0
# Each framing turns by this share of its jump's heading off the vertical:
# the jump ahead leans a little, and the view never swings far.
CAMERA_ROLL = 0.5
# The level's sign stands this far below the middle of its first framing.
SIGN_DROP = 7.4

# Drawn size of a round sprite per unit of body radius (the image's side in
# world units at scale 1; the body is the unit disc).
ROUND_SIDE = {"plain": 2.567, "explosive": 2.767, "moving": 2.886, "hero": 3.375,
              "asteroid": 2.604, "black_hole": 4.615}

CREAM = [1.0, 0.96, 0.88]
LAVENDER = [0.78, 0.76, 0.95]
GOLD = [1.0, 0.82, 0.4]
EMBER = [1.0, 0.45, 0.3]


def P(R=1.3, spin=1.0, turn=0.0, dist=6.5, kind="plain", T=0.0, amp=0.0, mspeed=0.0):
    """One stage: the planet (surface radius R, spin in degrees per physics
    step, + counter-clockwise) and the jump from it to the next planet (turn
    of the heading from the jump before, degrees, + to the left, and the
    centre distance).
    Explosive planets count down T seconds; moving ones shuttle amp units
    either side of their place at mspeed units a frame, square to the mean
    of the headings of the jumps into and out of them: across both lines of
    flight as far as a winding course allows."""
    return dict(R=R, spin=spin, turn=turn, dist=dist, kind=kind, T=T, amp=amp, mspeed=mspeed)


def hole(seg, side=1, off=1.9, along=0.5, core=0.45, field=2.1, mass=12.0, spin=2.5, dist=8.8):
    """A black hole beside the jump from stage `seg`: `off` units to the left
    (side +1) or right (-1) of the line, `along` of the way. Its field
    reaches over the line of flight, so the jump is stretched to `dist` to
    keep the field off both planets."""
    return dict(what="hole", seg=seg, side=side, off=off, along=along, core=core, field=field,
                mass=mass, spin=spin, dist=dist)


def rocks(seg, along=0.5, pace=0.62, speed=0.07, reach=8.0, side=1, tilt=None):
    """An asteroid lane across the jump from stage `seg`, `along` of the way:
    rocks at `speed` units a frame, from `reach` units on one side (side +1:
    from the left) to as far on the other. They come `pace` times the spin
    period of the planet the jump leaves apart: a ratio far from any simple
    fraction, so that a window a rock spoils is followed by one it does not,
    instead of rock and window meeting turn after turn. The lane
    leans `tilt` degrees off square to the jump; by default 30 degrees away
    from the planets before and after the jump, which a winding course
    brings round beside it."""
    return dict(what="rocks", seg=seg, along=along, pace=pace, speed=speed, reach=reach,
                side=side, tilt=tilt)


def toward(turn, spin):
    """The spin that carries a hero landed on the near side of a planet to
    the next jump by the shorter way round: counter-clockwise when the
    course turns right, clockwise when it turns left. The wait is then
    180 degrees less the turn."""
    return abs(spin) if turn < 0 else -abs(spin)


def course(n, R, spin, leans, dists, kinds=None):
    """n still planets whose radii, spin speeds and distances cycle through
    the given lists. The first jump goes straight up; jump i after it leans
    leans[(i - 1) % len] degrees off the vertical (+ to the left), so the
    course winds up the screen however long it is. Each spin turns toward
    its planet's jump. `kinds` overrides single stages ({stage: {field:
    value}})."""
    out = []
    heading = 90.0
    for i in range(n):
        pick = lambda v: v[i % len(v)] if isinstance(v, list) else v
        next_heading = 90.0 if i == 0 else 90.0 + leans[(i - 1) % len(leans)]
        turn = next_heading - heading
        heading = next_heading
        out.append(P(R=pick(R), spin=toward(turn, pick(spin)), turn=turn, dist=pick(dists)))
    out[-1].update(turn=0, spin=0.6)
    for i, k in (kinds or {}).items():
        out[i].update(k)
    return out


# A winding course up the screen: the jumps lean either side of straight
# up, so each landing leaves the hero a short way round to the next jump
# (180 degrees less the turn between two jumps).
WIND = [-50, 50, -50, 40, -45, 50, -40, 45]
WIDE = [-52, 53, -50, 55, -52, 50, -55, 52]


# ---------------------------------------------------------------------------
# The fifteen courses. Each introduces one idea or combines earlier ones.
# From level 9 on the spins stay near level 9's and the planets grow a
# little: a later level is harder for what it combines, and every one stays
# within reach of a player whose taps are 3 frames off (the curve that
# `orbithop-sim solve --all` checks and docs/levels.md shows).

LEVELS = []

# 0: the tap. Three big, slow planets close together.
LEVELS.append(dict(
    hint="Tap to leap when you face the next planet",
    stages=course(3, R=1.6, spin=1.0, leans=[-50], dists=6.4)))

# 1: a little farther, the other way round.
LEVELS.append(dict(
    hint="Planets turn both ways: wait for your moment",
    stages=course(4, R=1.5, spin=1.2, leans=[50, -50], dists=[6.6, 6.8, 6.8])))

# 2: a winding course of seven.
LEVELS.append(dict(
    hint="Follow the winding trail",
    stages=course(7, R=[1.5, 1.4, 1.4, 1.3], spin=[1.15, 1.2], leans=WIND, dists=[6.6, 6.8, 7.0])))

# 3: explosive planets, with a long fuse (11 s).
LEVELS.append(dict(
    hint="Glowing planets blow up: leave before they do",
    stages=course(12, R=[1.5, 1.4, 1.4, 1.3], spin=[1.3, 1.35], leans=WIND, dists=[6.8, 7.0, 7.2],
                  kinds={2: dict(kind="explosive", T=11), 5: dict(kind="explosive", T=11),
                         7: dict(kind="explosive", T=11), 9: dict(kind="explosive", T=11)})))

# 4: shorter fuses (7 s), twenty stages.
LEVELS.append(dict(
    hint="Shorter fuses ahead",
    stages=course(20, R=[1.4, 1.3, 1.3, 1.2], spin=[1.4, 1.5, 1.6], leans=WIND, dists=[7.0, 7.2, 7.4],
                  kinds={3: dict(kind="explosive", T=7), 7: dict(kind="explosive", T=7),
                         11: dict(kind="explosive", T=7), 12: dict(kind="explosive", T=11),
                         15: dict(kind="explosive", T=7), 17: dict(kind="explosive", T=7)})))

# 5: moving planets.
LEVELS.append(dict(
    hint="Cyan planets drift: lead your leap",
    stages=course(20, R=[1.4, 1.3, 1.3, 1.3], spin=[1.5, 1.6], leans=WIND, dists=[7.2, 7.4, 7.4],
                  kinds={2: dict(kind="moving", amp=1.0, mspeed=0.015),
                         5: dict(kind="moving", amp=1.2, mspeed=0.018),
                         8: dict(kind="moving", amp=1.2, mspeed=0.02),
                         11: dict(kind="moving", amp=1.4, mspeed=0.02),
                         13: dict(kind="explosive", T=7),
                         15: dict(kind="moving", amp=1.4, mspeed=0.022),
                         18: dict(kind="moving", amp=1.4, mspeed=0.022)})))

# 6: asteroid lanes.
LEVELS.append(dict(
    hint="Rocks cross the gaps: leap between them",
    stages=course(14, R=[1.4, 1.3, 1.3, 1.3], spin=[1.6, 1.7], leans=WIND, dists=[7.4, 7.6, 7.6],
                  kinds={6: dict(kind="explosive", T=7)}),
    hazards=[rocks(1, pace=1.38, speed=0.06), rocks(3, pace=1.38, speed=0.065, side=-1),
             rocks(5, pace=1.38, speed=0.07), rocks(8, speed=0.07, side=-1),
             rocks(10, speed=0.075), rocks(12, speed=0.075, side=-1)]))

# 7: black holes.
LEVELS.append(dict(
    hint="Black holes pull you in: aim wide of them",
    stages=course(24, R=[1.3, 1.3, 1.2, 1.3], spin=[1.7, 1.8], leans=WIND, dists=[7.6, 7.8, 7.8],
                  kinds={5: dict(kind="moving", amp=1.2, mspeed=0.02), 10: dict(kind="explosive", T=7),
                         16: dict(kind="moving", amp=1.3, mspeed=0.022), 20: dict(kind="explosive", T=7)}),
    hazards=[hole(2, side=1), hole(3, side=-1), hole(7, side=1), hole(9, side=-1),
             hole(12, side=1), hole(14, side=-1), hole(17, side=1), hole(19, side=-1),
             hole(21, side=1)]))

# 8: faster spins.
LEVELS.append(dict(
    hint="Faster spins: sharper timing",
    stages=course(15, R=[1.2, 1.2, 1.1, 1.2], spin=[2.1, 2.2, 2.3], leans=WIDE, dists=[7.6, 7.8, 7.8])))

# 9: the short fuse (5 s) on moving ground.
LEVELS.append(dict(
    hint="Five seconds of fuse: no time to admire the view",
    stages=course(10, R=[1.3, 1.2, 1.2, 1.2], spin=[2.3, 2.35], leans=WIND, dists=[7.8, 8.0, 8.0],
                  kinds={1: dict(kind="explosive", T=5), 3: dict(kind="moving", amp=1.2, mspeed=0.022),
                         4: dict(kind="explosive", T=5), 6: dict(kind="explosive", T=5),
                         7: dict(kind="moving", amp=1.3, mspeed=0.025)})))

# 10: rocks and black holes together.
LEVELS.append(dict(
    hint="Rocks and holes: pick your moment and your line",
    stages=course(20, R=[1.3, 1.3, 1.2, 1.3], spin=[2.3, 2.4], leans=WIDE, dists=[8.0, 8.2, 8.2],
                  kinds={4: dict(kind="explosive", T=7), 9: dict(kind="moving", amp=1.2, mspeed=0.022),
                         14: dict(kind="explosive", T=5)}),
    hazards=[rocks(1, pace=1.38, speed=0.075), hole(3, side=1, off=2.4, dist=8.4),
             rocks(5, pace=1.38, speed=0.08, side=-1), hole(7, side=-1, off=2.4, dist=8.4),
             rocks(10, pace=1.38, speed=0.08), hole(12, side=1, off=2.4, dist=8.4),
             rocks(15, pace=1.38, speed=0.085, side=-1), hole(17, side=-1, off=2.4, dist=8.4)]))

# 11: moving and explosive planets woven together.
LEVELS.append(dict(
    hint="Everything moves, some of it explodes",
    stages=course(25, R=[1.3, 1.2, 1.2, 1.3], spin=[2.3, 2.4], leans=WIDE, dists=[8.2, 8.4, 8.6],
                  kinds={2: dict(kind="moving", amp=1.3, mspeed=0.025), 4: dict(kind="explosive", T=7),
                         7: dict(kind="moving", amp=1.4, mspeed=0.028), 9: dict(kind="explosive", T=5),
                         12: dict(kind="moving", amp=1.5, mspeed=0.03), 14: dict(kind="explosive", T=5),
                         17: dict(kind="moving", amp=1.5, mspeed=0.03), 19: dict(kind="explosive", T=5),
                         22: dict(kind="moving", amp=1.6, mspeed=0.032)}),
    hazards=[hole(5, side=1, off=2.4, dist=8.4), hole(10, side=-1, off=2.4, dist=8.4), hole(15, side=1, off=2.4, dist=8.4),
             hole(20, side=-1, off=2.4, dist=8.4)]))

# 12: rocks over moving and explosive planets.
LEVELS.append(dict(
    hint="Dodge the rocks on shifting ground",
    stages=course(18, R=[1.3, 1.2, 1.2, 1.3], spin=[2.55, 2.65], leans=WIDE, dists=[8.4, 8.6, 8.8],
                  kinds={3: dict(kind="moving", amp=1.4, mspeed=0.028), 5: dict(kind="explosive", T=5),
                         9: dict(kind="moving", amp=1.5, mspeed=0.03), 12: dict(kind="explosive", T=5),
                         15: dict(kind="moving", amp=1.6, mspeed=0.032)}),
    hazards=[rocks(1, pace=1.38, speed=0.08), rocks(4, pace=1.38, speed=0.085, side=-1),
             rocks(7, pace=1.38, speed=0.09), rocks(10, pace=1.38, speed=0.09, side=-1),
             rocks(13, pace=1.38, speed=0.095), rocks(16, pace=1.38, speed=0.095, side=-1)]))

# 13: longer leaps, past black holes.
LEVELS.append(dict(
    hint="Long leaps past the dark",
    stages=course(15, R=[1.3, 1.3, 1.2, 1.3], spin=[1.95, 2.0], leans=WIDE, dists=[9.6, 9.8, 10.0],
                  kinds={4: dict(kind="explosive", T=5), 8: dict(kind="moving", amp=1.5, mspeed=0.03),
                         11: dict(kind="explosive", T=5)}),
    hazards=[hole(1, side=1, off=2.4, dist=8.4), hole(3, side=-1, off=2.4, dist=8.4), hole(5, side=1, off=2.4, dist=8.4),
             hole(7, side=-1, off=2.4, dist=8.4), hole(9, side=1, off=2.4, dist=8.4), hole(10, side=-1, off=2.4, dist=8.4),
             hole(12, side=1, off=2.4, dist=8.4), hole(13, side=-1, off=2.4, dist=8.4)]))

# 14: the last course: everything at once.
LEVELS.append(dict(
    hint="The last stretch home",
    stages=course(20, R=[1.3, 1.3, 1.2, 1.3], spin=[2.35, 2.45], leans=WIDE, dists=[9.0, 9.2, 9.4],
                  kinds={2: dict(kind="moving", amp=1.5, mspeed=0.03), 4: dict(kind="explosive", T=5),
                         7: dict(kind="moving", amp=1.6, mspeed=0.032), 9: dict(kind="explosive", T=5),
                         12: dict(kind="moving", amp=1.6, mspeed=0.034), 15: dict(kind="explosive", T=5),
                         17: dict(kind="moving", amp=1.7, mspeed=0.034)}),
    hazards=[rocks(0, pace=1.38, speed=0.09), hole(3, side=1, off=2.4, dist=8.4),
             rocks(5, pace=1.38, speed=0.095, side=-1), hole(8, side=-1, off=2.4, dist=8.4),
             rocks(10, pace=1.38, speed=0.1), hole(13, side=1, off=2.4, dist=8.4),
             rocks(15, pace=1.38, speed=0.1, side=-1), hole(18, side=-1, off=2.4, dist=8.4)]))


# ---------------------------------------------------------------------------
# Physics of a planet from its size.

def planet_mass(R):
    # Surface pull of about 12 units/s^2 whatever the size.
    return round(12.0 * R * R, 2)


def field_radius(R):
    return round(R + 1.9, 2)


def rad(deg):
    return math.radians(deg)


def along(p, heading, d):
    return (p[0] + d * math.cos(rad(heading)), p[1] + d * math.sin(rad(heading)))


def r2(v):
    return [round(v[0], 3), round(v[1], 3)]


# ---------------------------------------------------------------------------
# JSON writing: short values on one line, the rest indented.

def dumps(value, indent=0):
    flat = json.dumps(value, separators=(", ", ": "))
    if len(flat) + indent <= 100 or not isinstance(value, (dict, list)):
        return flat
    pad = " " * (indent + 2)
    if isinstance(value, list):
        return "[\n" + ",\n".join(pad + dumps(v, indent + 2) for v in value) + "\n" + " " * indent + "]"
    items = [pad + json.dumps(k) + ": " + dumps(v, indent + 2) for k, v in value.items()]
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def write(out, name, doc):
    with open(os.path.join(out, name), "w") as f:
        f.write(dumps(dict(generated_by=GENERATED_BY, **doc)) + "\n")


# ---------------------------------------------------------------------------
# One level.

PLANET_SPRITE_SIZE = [(1.25, "small"), (1.55, "medium"), (99, "big")]


def planet_sprite(kind, R, serial):
    size = next(name for top, name in PLANET_SPRITE_SIZE if R < top)
    variant = ["", "_2", "_3"][serial % 3] if kind == "plain" else ""
    return "planet_%s_%s%s" % (size, kind, variant)


EXPLOSIVE_STATES = {
    # The fuse: a red throb, faster the shorter the fuse (the planet sets
    # the speed).
    "explosive_1": {"loop": True, "length": 1.0, "keys": {
        "tint": [[0.0, [1, 1, 1]], [0.5, [1, 0.5, 0.4]], [1.0, [1, 1, 1]]],
        "scale": [[0.0, 1.0], [0.5, 1.06], [1.0, 1.0]]}},
    # The blast: a flash, a charred ghost, then the planet forms again, all
    # within the 4 s before the level resets (played at speed 0.7).
    "explotion_2": {"loop": False, "length": 2.7, "keys": {
        "tint": [[0.0, [1, 0.9, 0.6]], [0.25, [1, 0.45, 0.2]], [1.0, [0.25, 0.1, 0.05]],
                 [2.0, [0.25, 0.1, 0.05]], [2.7, [1, 1, 1]]],
        "scale": [[0.0, 1.0], [0.25, 1.4], [1.0, 1.6], [2.0, 0.6], [2.7, 1.0]],
        "alpha": [[0.0, 1.0], [0.25, 1.0], [1.0, 0.08], [2.0, 0.08], [2.7, 1.0]]}},
}


def build_level(index, design):
    """Level `index` as its root object, and the paths of its planets, camera
    poses and start marker for the controller's per-level arrays."""
    n = FINAL_STAGES[index] + 1
    stages = design["stages"]
    assert len(stages) == n, "level %d has %d stages, needs %d" % (index, len(stages), n)
    root = "Levels/Level_%d" % (index + 1)
    for h in design.get("hazards", []):
        if h["what"] == "hole":
            stages[h["seg"]]["dist"] = max(stages[h["seg"]]["dist"], h["dist"])

    # Headings: each jump turns the last one's by its planet's turn.
    headings = []
    heading = 90.0
    for s in range(n - 1):
        heading += stages[s]["turn"]
        headings.append(heading)
    headings.append(headings[-1])

    # A moving planet's rail, and the jumps beside it stretched where the
    # rail would bring it so near a neighbour that one's field reaches a
    # hero standing on the other.
    axes = {}
    for s, st in enumerate(stages):
        if st["kind"] != "moving":
            continue
        incoming = headings[s - 1] if s > 0 else 90.0
        axes[s] = (incoming + headings[s]) / 2.0 + 90.0
        for seg, h in ((s - 1, incoming), (s, headings[s])):
            if 0 <= seg < n - 1:
                near, far = stages[seg], stages[seg + 1]
                clear = max(field_radius(near["R"]) + far["R"], field_radius(far["R"]) + near["R"]) \
                    + 2 * HERO_RADIUS + FIELD_MARGIN + 0.05
                nearest = near["dist"] - st["amp"] * abs(math.cos(rad(axes[s] - h)))
                near["dist"] += max(0.0, clear - nearest)

    # Centres: planet 0 at the origin, the rest along the jumps.
    centres = [(0.0, 0.0)]
    for s in range(n - 1):
        centres.append(along(centres[-1], headings[s], stages[s]["dist"]))

    children = []
    rails = []
    spans = []  # per stage: every place the planet's centre can be
    for s, st in enumerate(stages):
        name = "planet_%02d" % s
        path = root + "/" + name
        R = st["R"]
        kind = st["kind"]
        c = centres[s]
        script = {"type": "planet_script", "number": s + 1, "speed": st["spin"]}
        comps = [
            {"type": "RigidBody2D", "body_type": "kinematic", "mass": planet_mass(R)},
            {"type": "CircleCollider2D", "trigger": True, "radius": field_radius(R)},
            {"type": "CircleCollider2D", "radius": R},
            {"type": "SpriteRenderer", "sprite": planet_sprite(kind, R, s + index),
             "size": [round(ROUND_SIDE[kind] * R, 3)] * 2, "sorting_order": 0},
        ]
        kids = []
        span = [c]
        if kind == "explosive":
            comps.append({"type": "Animator", "states": EXPLOSIVE_STATES})
            script.update({"explosive_planet": True, "save_explosion_time": st["T"],
                           "explosive_time": st["T"], "once_explotion": True,
                           "explotion_1_effect": path + "/fuse_sound",
                           "explotion_2_effect": path + "/blast_sound", "anim": path})
            kids = [{"name": "fuse_sound", "components": [
                        {"type": "AudioSource", "clip": "countdown", "loop": True, "volume": 0.7}]},
                    {"name": "blast_sound", "components": [
                        {"type": "AudioSource", "clip": "blast", "volume": 1.0}]}]
        if kind == "moving":
            a = along(c, axes[s], -st["amp"])
            b = along(c, axes[s], st["amp"])
            rails += [{"name": name + "_a", "position": r2(a)}, {"name": name + "_b", "position": r2(b)}]
            script.update({"moving_planet": True, "a": root + "/rails/" + name + "_a",
                           "b": root + "/rails/" + name + "_b", "motion_speed": st["mspeed"]})
            span = [a, b]
        if s == n - 1:
            # The goal: gold sparks rising from behind the last planet.
            kids.append({"name": "goal_glow", "components": [
                {"type": "ParticleEmitter", "sprite": "particle_soft", "rate": 24, "lifetime": 1.4,
                 "speed": 1.2, "spread": 360, "size": 0.35, "color": GOLD, "additive": True,
                 "sorting_order": -1, "drag": 0.4, "end_scale": 0.2}]})
        comps.append(script)
        obj = {"name": name, "tag": "planet", "active": s == 0, "position": r2(c), "components": comps}
        if kids:
            obj["children"] = kids
        children.append(obj)
        spans.append(span)

    # Camera framings: each stage frames the planet reached and the next,
    # turned so that the jump ahead points up the screen.
    poses = []
    for s in range(n):
        if s < n - 1:
            mid = ((centres[s][0] + centres[s + 1][0]) / 2, (centres[s][1] + centres[s + 1][1]) / 2)
            roll = CAMERA_ROLL * (headings[s] - 90.0)
        else:
            mid = centres[s]
            roll = CAMERA_ROLL * (headings[s - 1] - 90.0)
        poses.append({"name": "cam_%02d" % s, "position": r2(mid) + [CAMERA_Z], "rotation": round(roll, 2)})
    first_heading = headings[0]
    # The hero falls straight down onto planet 0 and lands facing the first
    # jump, which goes straight up: a tap as soon as it lands makes it. A
    # level reached by Next starts with the hero still taking the last
    # planet of the level before as its own, far up its course; a tap before
    # the landing pushes the hero away from that planet, straight down onto
    # this one, and so lands all the same.
    start = along(centres[0], 90.0, stages[0]["R"] + HERO_RADIUS + 1.0)
    poses.insert(0, {"name": "start", "position": r2(start)})

    hazards = []
    hazard_places = []  # (centre, reach) of every pull that could reach a standing hero
    for h_i, h in enumerate(design.get("hazards", [])):
        s = h["seg"]
        a, b = centres[s], centres[s + 1]
        point = (a[0] + (b[0] - a[0]) * h["along"], a[1] + (b[1] - a[1]) * h["along"])
        side_heading = headings[s] + 90.0
        if h["what"] == "hole":
            c = along(point, side_heading, h["side"] * h["off"])
            name = "black_hole_%d" % h_i
            hazards.append({"name": name, "tag": "black_hole", "position": r2(c), "components": [
                {"type": "RigidBody2D", "body_type": "kinematic", "mass": h["mass"]},
                {"type": "CircleCollider2D", "trigger": True, "radius": h["field"]},
                {"type": "CircleCollider2D", "radius": h["core"]},
                {"type": "black_hole_script", "rotate_speed": h["spin"],
                 "black_hole_sprite": root + "/" + name + "/swirl"}],
                "children": [{"name": "swirl", "components": [
                    {"type": "SpriteRenderer", "sprite": "black_hole",
                     "size": [round(ROUND_SIDE["black_hole"] * h["core"], 3)] * 2, "sorting_order": -2}]}]})
            hazard_places.append((s, c, h["field"]))
        else:
            tilt = h["tilt"] if h["tilt"] is not None else -math.copysign(30.0, stages[s]["turn"])
            lane = side_heading + tilt
            from_ = along(point, lane, h["side"] * h["reach"])
            to = along(point, lane, -h["side"] * h["reach"])
            name = "asteroids_%d" % h_i
            hazards.append({"name": name, "components": [
                {"type": "asteroid_script", "asteroid_prefab": "asteroid",
                 "a": root + "/" + name + "/from", "b": root + "/" + name + "/to",
                 "difficultly": round(h["pace"] * 360.0 / (abs(stages[s]["spin"]) / PHYSICS_STEP), 2),
                 "asteroid_speed": h["speed"]}],
                "children": [{"name": "from", "position": r2(from_)}, {"name": "to", "position": r2(to)}]})
            check_lane(index, s, from_, to, centres, stages)

    check_fields(index, centres, spans, stages, hazard_places, start)

    # The level's one-line lesson, low on the first framing's screen,
    # centred across it. Its name is on the screen itself, above PLAY: a
    # name drawn in the world would tilt away with the first camera turn.
    roll0 = CAMERA_ROLL * (first_heading - 90.0)
    label_at = along(poses[1]["position"], roll0 - 90.0, SIGN_DROP)
    decor = {"name": "signs", "position": r2(label_at), "rotation": round(roll0, 2),
             "children": [
                 {"name": "hint", "position": [0, -0.45], "components": [
                     {"type": "TextLabel", "text": design["hint"], "size": 38, "color": LAVENDER,
                      "sorting_order": 20}]}]}

    children.append({"name": "poses", "children": poses})
    if rails:
        children.append({"name": "rails", "children": rails})
    children += hazards
    children.append(decor)
    level = {"name": "Level_%d" % (index + 1), "active": False, "children": children}
    return level, dict(
        planets=[root + "/planet_%02d" % s for s in range(n)],
        poses=[root + "/poses/cam_%02d" % s for s in range(n)],
        start=root + "/poses/start")


def fail(index, message):
    sys.exit("level %d: %s" % (index, message))


def dist(p, q):
    return math.hypot(p[0] - q[0], p[1] - q[1])


def check_fields(index, centres, spans, stages, holes, start):
    """No field reaches a hero standing on a planet shown at the same time:
    stage s is shown with s - 1 and s + 1 (and s + 2 for one step)."""
    n = len(centres)
    for s in range(n):
        for t in (s + 1, s + 2):
            if t >= n:
                continue
            for p in spans[s]:
                for q in spans[t]:
                    d = dist(p, q)
                    for stand, pull in ((s, t), (t, s)):
                        need = field_radius(stages[pull]["R"]) + stages[stand]["R"] + 2 * HERO_RADIUS + FIELD_MARGIN
                        if d < need:
                            fail(index, "planet %d's field reaches a hero on planet %d (%.2f < %.2f)"
                                 % (pull, stand, d, need))
    for seg, c, field in holes:
        for s in range(max(0, seg - 1), min(n, seg + 3)):
            for p in spans[s]:
                need = field + stages[s]["R"] + 2 * HERO_RADIUS + FIELD_MARGIN
                if dist(c, p) < need:
                    fail(index, "a black hole by jump %d reaches a hero on planet %d" % (seg, s))
        if dist(c, start) < field + HERO_RADIUS + FIELD_MARGIN:
            fail(index, "a black hole reaches the start")
    # Planet 1 is shown only at the first landing, the others later still.
    for s in range(2, n):
        for p in spans[s]:
            if dist(p, start) < field_radius(stages[s]["R"]) + HERO_RADIUS + FIELD_MARGIN:
                fail(index, "planet %d's field reaches the start" % s)


def check_lane(index, seg, a, b, centres, stages):
    """An asteroid lane keeps clear of every planet near it."""
    for s in range(max(0, seg - 1), min(len(centres), seg + 3)):
        c = centres[s]
        ab = (b[0] - a[0], b[1] - a[1])
        t = max(0.0, min(1.0, ((c[0] - a[0]) * ab[0] + (c[1] - a[1]) * ab[1]) / (ab[0] ** 2 + ab[1] ** 2)))
        closest = (a[0] + ab[0] * t, a[1] + ab[1] * t)
        need = stages[s]["R"] + 2 * HERO_RADIUS + 0.6 + stages[s]["amp"]
        if dist(closest, c) < need:
            fail(index, "the asteroid lane by jump %d passes planet %d" % (seg, s))


# ---------------------------------------------------------------------------
# The scene file: the controller, cameras, hero, backdrop, themes and sounds.

def hero():
    return {
        # Turned over as loaded, so that it falls onto the first planet feet
        # first (see "look" below).
        "name": "hero", "tag": "player", "position": [0, -9999, 0], "rotation": 180,
        "components": [
            {"type": "RigidBody2D", "body_type": "dynamic", "mass": HERO_MASS, "fixed_rotation": True},
            {"type": "CircleCollider2D", "radius": HERO_RADIUS},
            {"type": "Animator", "states": {
                # A landing: a squash that settles; also the look restored
                # after a death (full size, opaque, untinted).
                "return": {"loop": False, "length": 0.3, "keys": {
                    "scale": [[0.0, [1.18, 0.82]], [0.12, [0.94, 1.06]], [0.3, [1, 1]]],
                    "alpha": [[0.0, 1.0]], "tint": [[0.0, [1, 1, 1]]], "rotation": [[0.0, 0]]}},
                "blink_anim": {"loop": False, "length": 0.16, "keys": {"frame": [[0.0, 1], [0.16, 0]]}},
                # The leap: stretched along the flight, then round again.
                "flight_anim": {"loop": False, "length": 0.5, "keys": {
                    "scale": [[0.0, [0.8, 1.25]], [0.5, [1, 1]]]}},
                # Hit by a rock or swallowed: tumbling, shrinking, gone.
                "asteroid_dead": {"loop": False, "length": 1.5, "keys": {
                    "rotation": [[0.0, 0], [1.5, 900]], "scale": [[0.0, 1.0], [1.5, 0.15]],
                    "tint": [[0.0, [1, 0.6, 0.5]]], "alpha": [[0.0, 1.0], [1.2, 1.0], [1.5, 0.0]]}},
                # Blown up with the planet: scorched and fading.
                "player_opacity": {"loop": False, "length": 3.0, "keys": {
                    "alpha": [[0.0, 1.0], [3.0, 0.0]], "tint": [[0.0, [1, 1, 1]], [0.8, [0.5, 0.25, 0.15]]]}}}},
            {"type": "player_script",
             "lose_sound": "FreeSpace/hero/lose_sound", "aha_sound": "FreeSpace/hero/aha_sound",
             "blink_sound": "FreeSpace/hero/blink_sound", "scream_sound": "FreeSpace/hero/scream_sound",
             "jump_sound": "FreeSpace/hero/jump_sound", "flight_effect": "FreeSpace/hero/flight_effect",
             "partical_system": "FreeSpace/hero/partical_system"}],
        "children": [
            # The sprite's feet are at -y; the hero's up axis points at the
            # planet it stands on, so the look is turned over.
            {"name": "look", "rotation": 180, "components": [
                {"type": "SpriteRenderer", "sprite": "hero",
                 "size": [round(ROUND_SIDE["hero"] * HERO_RADIUS * 1.05, 3)] * 2, "sorting_order": 10}]},
            {"name": "flight_effect", "active": False, "position": [0, 0.4], "components": [
                {"type": "ParticleEmitter", "sprite": "particle_soft", "rate": 50, "lifetime": 0.45,
                 "speed": 1.4, "spread": 30, "size": 0.3, "color": [1.0, 0.72, 0.38], "additive": True,
                 "sorting_order": 5}]},
            {"name": "partical_system", "active": False, "position": [0, 0.45], "components": [
                {"type": "ParticleEmitter", "sprite": "particle_spark", "rate": 6, "lifetime": 0.8,
                 "speed": 0.6, "spread": 120, "size": 0.22, "color": [0.7, 0.95, 1.0], "additive": True,
                 "sorting_order": 9}]},
            {"name": "lose_sound", "components": [{"type": "AudioSource", "clip": "lose", "volume": 0.9}]},
            {"name": "aha_sound", "components": [{"type": "AudioSource", "clip": "landing", "volume": 0.8}]},
            {"name": "blink_sound", "components": [{"type": "AudioSource", "clip": "blink", "volume": 0.35}]},
            {"name": "scream_sound", "components": [{"type": "AudioSource", "clip": "scream", "volume": 0.9}]},
            {"name": "jump_sound", "components": [{"type": "AudioSource", "clip": "jump", "volume": 0.8}]}]}


THEME_TINTS = [[0.75, 0.85, 1.0], [0.7, 1.0, 0.85], [1.0, 0.8, 0.65], [1.0, 0.85, 0.95]]


def backdrop_layer(name, sprite, order, alpha=1.0, tint=None, rotation=0):
    r = {"type": "SpriteRenderer", "sprite": sprite, "size": [27, 27], "sorting_order": order,
         "alpha": alpha}
    if tint:
        r["tint"] = tint
    obj = {"name": name, "position": [0, 0, 20], "components": [r]}
    if rotation:
        obj["rotation"] = rotation
    return obj


def main_camera(first_pose):
    themes = []
    for i in range(4):
        # A theme is the near star layer in its own hue and its own ambient
        # pad; the nebula beneath follows the theme by sprite.
        themes.append({"name": "theme_%d" % (i + 1), "active": False, "children": [
            backdrop_layer("stars_near", "stars_near", -10, 0.9, THEME_TINTS[i], rotation=37 * (i + 1)),
            {"name": "ambient", "components": [
                {"type": "AudioSource", "clip": "ambient", "loop": True, "play_on_start": True,
                 "volume": 0.45}]}]})
    return {
        "name": "MainCamera", "position": first_pose,
        "components": [{"type": "Camera", "half_height": 10, "depth": 0, "background": [0.02, 0.015, 0.06]}],
        "children": [backdrop_layer("nebula_1", "nebula_1", -30),
                     backdrop_layer("stars_1", "stars_far", -20, 0.85)] + themes}


def lose_camera():
    # Drifted off: a camera far from every course sees nothing but the
    # nebula and a line of text.
    return {
        "name": "LoseCamera", "active": False, "position": [0, 3000, CAMERA_Z],
        "components": [{"type": "Camera", "half_height": 10, "depth": 5, "background": [0.01, 0.01, 0.03]}],
        "children": [
            {"name": "nebula", "position": [0, 0, 20], "rotation": 20, "components": [
                {"type": "SpriteRenderer", "sprite": "nebula_1", "size": [27, 27], "sorting_order": -30,
                 "alpha": 0.7}]},
            {"name": "lost_text", "position": [0, 0.6, 10], "components": [
                {"type": "TextLabel", "text": "Lost in space...", "size": 90, "bold": True,
                 "color": CREAM, "sorting_order": 5}]},
            {"name": "lost_hint", "position": [0, -0.6, 10], "components": [
                {"type": "TextLabel", "text": "Leap when you face the next planet", "size": 45,
                 "color": LAVENDER, "sorting_order": 5}]}]}


def controller(levels):
    g = {"type": "gameplay_script",
         "click_sound": "Sounds/click_sound",
         "level_time_txt": "UI/gamepay_indicators/time_panel/value",
         "planet_count_txt": "UI/gamepay_indicators/planets_panel/value",
         "raiting_system": "UI/raiting_system",
         "stars_1": "MainCamera/stars_1", "nebula_1": "MainCamera/nebula_1",
         "nebula_1_rotate_speed": 0.01, "stars_rotate_speed_1": 0.025,
         "theme_1": "MainCamera/theme_1", "theme_2": "MainCamera/theme_2",
         "theme_3": "MainCamera/theme_3", "theme_4": "MainCamera/theme_4",
         "Levels": ["Levels/Level_%d" % (i + 1) for i in range(15)],
         "MainCamera": "MainCamera", "LoseCamera": "LoseCamera",
         "next_btn": "UI/next_btn", "start_to_play_btn": "UI/start_to_play_btn",
         "gamepay_indicators": "UI/gamepay_indicators", "menu_indicators": "UI/menu_indicators",
         "camera_follow_speed": 0.06, "camera_rotation_speed": 0.05,
         "player": "FreeSpace/hero"}
    for i, lv in enumerate(levels):
        g["Level_%d_camera_positions" % (i + 1)] = lv["poses"]
    g["levels_start_position"] = [lv["start"] for lv in levels]
    for i, lv in enumerate(levels):
        g["Level_%d_Planets" % (i + 1)] = lv["planets"]
    g.update({
        "my_level_record": "UI/gamepay_indicators/best_panel/value",
        "nebula1_sprite": "nebula_1", "nebula2_sprite": "nebula_2",
        "nebula3_sprite": "nebula_3", "nebula4_sprite": "nebula_4",
        "shadow": "UI/shadow", "lose_camera_nebula": "LoseCamera/nebula",
        "internet_lose_window": "UI/internet_lose_window", "lose_System": "UI/lose_System",
        "last_anim": "UI/last_anim", "last_win_music": "Sounds/last_win_music",
        "finish_btn": "UI/finish_btn", "press_to_start_btn": "UI/start_to_play_btn/press_to_start_btn",
        "level_name_txt": "UI/start_to_play_btn/level_name",
        "level_mode_prefab_raw": "board_row",
        "Level_Mode_Records_content": "UI/raiting_system/board/content",
        "Level_Mode_Records_content_2": "UI/lose_System/board/content",
        "loading": "UI/loading"})
    return {"name": "GamePlayscript", "components": [g]}


def scene():
    return {
        "name": "LevelGameplayScene",
        "objects": [
            {"include": "controller.json"},
            {"include": "world.json"},
            {"name": "Levels", "children": [{"include": "level_%02d.json" % i} for i in range(15)]},
            {"include": "ui.json"},
            {"include": "templates.json"},
            # Last, so that its frame step sees the hero where every other
            # step has put it.
            {"include": "ghost.json"}]}


def world():
    first_pose = [0, 3.2, CAMERA_Z]
    return {"objects": [
        main_camera(first_pose),
        lose_camera(),
        {"name": "FreeSpace", "children": [hero()]},
        {"name": "Sounds", "children": [
            {"name": "click_sound", "components": [{"type": "AudioSource", "clip": "click", "volume": 0.8}]},
            {"name": "last_win_music", "active": False, "components": [
                {"type": "AudioSource", "clip": "finale", "play_on_start": True, "volume": 0.9}]}]}]}


GHOST_TINT = [0.55, 0.85, 1.0]


def ghost():
    # The best run's hero: a look only (no body, collider, sound or shadow),
    # drawn under the hero and shown by level_ghost during a run.
    return {"objects": [{
        "name": "Ghost", "components": [
            {"type": "level_ghost", "game": "GamePlayscript", "hero_look": "FreeSpace/hero/look",
             "look": "Ghost/look", "best_gap_txt": "UI/raiting_system/best_gap"}],
        "children": [
            {"name": "look", "active": False, "position": [0, -9999, 0], "components": [
                {"type": "SpriteRenderer", "sprite": "hero",
                 "size": [round(ROUND_SIDE["hero"] * HERO_RADIUS * 1.05, 3)] * 2, "sorting_order": 9,
                 "tint": GHOST_TINT, "alpha": 0.45}]}]},
        # The offer to race a board entry's run, whose ghost it hands to
        # the one above.
        {"name": "Race", "components": [
            {"type": "level_race", "game": "GamePlayscript", "ghost": "Ghost",
             "offer": "UI/race_btn", "offer_txt": "UI/race_btn/text"}]}]}


# ---------------------------------------------------------------------------
# The screen: panels and controls (canvas 1080 x 1920).

def rect(anchor, offset, size, pivot=None, **more):
    r = {"type": "UiRect", "anchor": anchor, "pivot": pivot or anchor, "offset": offset, "size": size}
    r.update(more)
    return r


def label(text, size, color=CREAM, bold=False, align="center", **more):
    l = {"type": "TextLabel", "text": text, "size": size, "color": color, "align": align, "bold": bold}
    l.update(more)
    return l


def text_object(name, anchor, offset, size, text, font, color=CREAM, bold=False, align="center", **more):
    return {"name": name, "components": [rect(anchor, offset, size), label(text, font, color, bold, align, **more)]}


def button(name, anchor, offset, size, operation, text, icon, active=True, order=30):
    return {"name": name, "active": active, "components": [
        rect(anchor, offset, size, background="ui_button", sorting_order=order),
        {"type": "Button", "target": "GamePlayscript", "component": "gameplay_script", "operation": operation}],
        "children": [
            {"name": "icon", "components": [rect([0, 0.5], [70, 0], [90, 90], background=icon, color=CREAM)]},
            text_object("text", [0.5, 0.5], [40, 0], [size[0] - 220, size[1] - 40], text, 72, bold=True)]}


def stat_panel(name, x, caption, value):
    return {"name": name, "components": [
        rect([0.5, 1], [x, -50], [250, 150], background="ui_panel", alpha=0.9)],
        "children": [
            text_object("caption", [0.5, 1], [0, -32], [230, 44], caption, 30, LAVENDER, True),
            text_object("value", [0.5, 0.5], [0, -16], [230, 80], value, 64, CREAM, True)]}


def with_child(obj, child):
    obj["children"].append(child)
    return obj


def mirror(name, x, prefix, source):
    """A line under the board that repeats a counter of the run's screen."""
    return {"name": name, "components": [
        rect([0.5, 0], [x, 548], [420, 76]),
        label("", 48, CREAM, True),
        {"type": "TextMirror", "source": source, "prefix": prefix}]}


def board(title):
    return {"name": "board", "components": [rect([0.5, 0.5], [0, -15], [820, 630], background="ui_panel", alpha=0.92)],
            "children": [
                text_object("title", [0.5, 1], [0, -60], [760, 70], title, 46, GOLD, True),
                # Rows are stacked top down as the board draws them.
                {"name": "content", "components": [rect([0.5, 1], [0, -115], [760, 510]),
                                                   {"type": "UiVerticalLayout",
                                                    "empty_text": "No times yet",
                                                    "loading_text": "Loading times...",
                                                    "offline_text": "Offline: the times can't load"}]}]}


def ui():
    objects = [
        {"name": "UI", "children": [
            # Between runs: the game's name; how to play goes with the first
            # PLAY only, so that no panel after a run repeats it.
            {"name": "menu_indicators", "children": [
                {"name": "logo", "components": [rect([0.5, 1], [0, -150], [580, 338], background="logo")]}]},
            # Above PLAY: which level it starts (the controller names it).
            with_child(with_child(
                button("start_to_play_btn", [0.5, 0], [0, 360], [560, 180], "press_to_play", "PLAY",
                       "icon_play"),
                {"name": "press_to_start_btn", "components": [
                    rect([0.5, 1], [0, 8], [960, 76], pivot=[0.5, 0]),
                    label("Tap anywhere to leap from planet to planet", 42, LAVENDER)]}),
                {"name": "level_name", "components": [
                    rect([0.5, 1], [0, 110], [1000, 110], pivot=[0.5, 0]),
                    label("", 84, GOLD, True)]}),
            button("next_btn", [0.5, 0], [0, 360], [560, 180], "Next", "NEXT", "icon_next", active=False),
            # Between runs, under PLAY or NEXT: race the run just ahead on
            # the board (level_race shows it and sets its text).
            {"name": "race_btn", "active": False, "components": [
                rect([0.5, 0], [0, 150], [900, 110], background="ui_panel", color=GHOST_TINT,
                     sorting_order=30),
                {"type": "Button", "target": "Race", "component": "level_race", "operation": "race"}],
             "children": [text_object("text", [0.5, 0.5], [0, 0], [860, 80], "", 40, CREAM, True)]},
            button("finish_btn", [0.5, 0], [0, 360], [560, 180], "menu_btn", "FINISH", "icon_home", active=False),
            # During a run: time, planets left, best time, and the fuse.
            {"name": "gamepay_indicators", "active": False, "children": [
                stat_panel("time_panel", -150, "TIME", "0.0"),
                stat_panel("planets_panel", 120, "PLANETS", "0"),
                stat_panel("best_panel", 390, "BEST", "0.0"),
                {"name": "explosive_time", "components": [
                    rect([0.5, 1], [120, -230], [400, 110]),
                    label("", 84, EMBER, True)]}]},
            {"name": "menu_button", "components": [
                rect([0, 1], [40, -50], [150, 150], background="ui_button", sorting_order=40),
                {"type": "Button", "target": "GamePlayscript", "component": "gameplay_script",
                 "operation": "menu_btn"}],
             "children": [{"name": "icon", "components": [
                 rect([0.5, 0.5], [0, 0], [90, 90], background="icon_home", color=CREAM)]}]},
            # After a loss: try again, and the times to beat.
            {"name": "lose_System", "active": False, "children": [
                text_object("title", [0.5, 1], [0, -300], [1000, 140], "LOST!", 120, EMBER, True),
                text_object("subtitle", [0.5, 1], [0, -420], [1000, 70], "Try again: the planets wait for you",
                            42, LAVENDER),
                board("TIMES TO BEAT"),
                button("retry_btn", [0.5, 0], [0, 360], [560, 180], "press_to_play", "RETRY", "icon_retry")]},
            # After a won level: the run's time and the best beside it, and
            # the board.
            {"name": "raiting_system", "active": False, "children": [
                text_object("title", [0.5, 1], [0, -500], [1000, 130], "LEVEL CLEAR", 104, GOLD, True),
                # How the run compares with the best before it; the ghost sets it.
                text_object("best_gap", [0.5, 1], [0, -628], [1000, 40], "", 36, LAVENDER, True),
                board("TOP TIMES"),
                mirror("run_time", -220, "TIME ", "UI/gamepay_indicators/time_panel/value"),
                mirror("best_time", 220, "BEST ", "UI/gamepay_indicators/best_panel/value")]},
            # Between two themes: the next sector fades in under it; the tap
            # that lifts it must not fall through to a control beneath.
            {"name": "shadow", "active": False, "components": [
                rect([0.5, 0.5], [0, 0], [1080, 1920], color=[0.0, 0.0, 0.02], alpha=0.8, fill=True,
                     sorting_order=50, blocks_presses=True)],
             "children": [
                 text_object("title", [0.5, 0.5], [0, 80], [1000, 140], "NEW SECTOR", 110, GOLD, True),
                 text_object("hint", [0.5, 0.5], [0, -40], [1000, 70], "Tap to fly on", 48, LAVENDER)]},
            # The finale after the last level.
            {"name": "last_anim", "active": False, "components": [
                rect([0.5, 0.5], [0, 0], [1080, 1920], color=[0.05, 0.02, 0.08], alpha=0.35, fill=True,
                     sorting_order=45)],
             "children": [
                 {"name": "title", "components": [
                     rect([0.5, 0.5], [0, 420], [1040, 300]),
                     label("YOU MADE IT HOME", 104, GOLD, True),
                     {"type": "Animator", "initial_state": "pulse", "states": {"pulse": {
                         "loop": True, "length": 1.6,
                         "keys": {"scale": [[0.0, 1.0], [0.8, 1.08], [1.6, 1.0]]}}}}]},
                 text_object("subtitle", [0.5, 0.5], [0, 250], [1000, 80], "All fifteen levels cleared", 50,
                             LAVENDER),
                 {"name": "stars", "children": [
                     {"name": "star_%d" % i, "components": [
                         rect([0.5, 0.5], [x, -40], [170, 170], background="icon_star"),
                         {"type": "Animator", "initial_state": "twinkle", "states": {"twinkle": {
                             "loop": True, "length": 1.2,
                             "keys": {"scale": [[0.0, 0.85], [0.3 * i + 0.3, 1.15], [1.2, 0.85]],
                                      "rotation": [[0.0, -8], [0.6, 8], [1.2, -8]]}}}}]}
                     for i, x in enumerate([-260, 0, 260])]}]},
            # Told once, never hidden: the records need the network.
            {"name": "internet_lose_window", "active": False, "components": [
                rect([0.5, 1], [0, -250], [900, 110], background="ui_panel", color=[1.0, 0.7, 0.7],
                     sorting_order=35)],
             "children": [text_object("text", [0.5, 0.5], [0, 0], [860, 80],
                                      "No connection: records will wait", 40, CREAM, True)]},
            {"name": "loading", "active": False, "components": [
                rect([0.5, 0.5], [0, 0], [1080, 1920], color=[0.01, 0.01, 0.03], alpha=0.92, fill=True,
                     sorting_order=60, blocks_presses=True)],
             "children": [text_object("text", [0.5, 0.5], [0, 0], [900, 120], "Loading...", 80, CREAM, True)]}]}]
    return {"objects": objects}


def templates():
    return {"objects": [], "templates": {
        "asteroid": {
            "name": "asteroid", "tag": "asteroid", "position": [0, -5000, 0],
            "components": [
                # Kinematic: moved by its flight alone, never by a field,
                # and still solid to the hero.
                {"type": "RigidBody2D", "body_type": "kinematic", "mass": 1},
                {"type": "CircleCollider2D", "radius": 0.5},
                {"type": "SpriteRenderer", "sprite": "asteroid", "size": [round(ROUND_SIDE["asteroid"] * 0.5, 3)] * 2,
                 "sorting_order": 6},
                {"type": "Animator", "initial_state": "tumble", "states": {"tumble": {
                    "loop": True, "length": 2.0, "keys": {"rotation": [[0.0, 0], [2.0, 360]]}}}},
                {"type": "single_asteroid_script"}]},
        # One row of a level board: child 0 the time, child 1 the name. Twelve
        # fit a board: the top ten, the player's own place and the run ahead.
        "board_row": {
            "name": "board_row", "components": [rect([0.5, 1], [0, 0], [600, 42])],
            "children": [
                {"name": "time", "components": [rect([1, 0.5], [-10, 0], [140, 42]),
                                                label("", 30, GOLD, True, "right")]},
                {"name": "name", "components": [rect([0, 0.5], [10, 0], [440, 42]),
                                                label("", 30, CREAM, False, "left")]}]}}}


def main():
    parser = argparse.ArgumentParser(description="Writes the level scene's files.")
    parser.add_argument("--out", default=SCENE_DIR,
                        help="folder to write into (default: scenes/level/ of the checkout)")
    out = parser.parse_args().out
    if len(LEVELS) != len(FINAL_STAGES):
        sys.exit("build_levels.py: %d courses designed, the level table has %d levels"
                 % (len(LEVELS), len(FINAL_STAGES)))
    os.makedirs(out, exist_ok=True)
    built = []
    for index, design in enumerate(LEVELS):
        level, arrays = build_level(index, design)
        write(out, "level_%02d.json" % index, {"objects": [level]})
        built.append(arrays)
    write(out, "LevelGameplayScene.json", scene())
    write(out, "controller.json", {"objects": [controller(built)]})
    write(out, "world.json", world())
    write(out, "ui.json", ui())
    write(out, "templates.json", templates())
    write(out, "ghost.json", ghost())


if __name__ == "__main__":
    main()
