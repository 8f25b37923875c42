#!/usr/bin/env python3
"""The determinism test: the same runs, played by orbithop-determinism as
built for each target (GCC and clang on x86-64, WebAssembly in Node, ARM64
under qemu), must give the same hash of every frame.

  runs    RUNS --scenes DIR --sim ORBITHOP_SIM
          writes the runs: every level replay, 300 runs of random taps per
          level, 20 endless runs of 300 planets played by the endless bot and
          the bot's daily runs of 300 planets on two days
  hashes  OUT --runs RUNS --scenes DIR --jobs N --runner RUNNER
          plays every run with RUNNER (a command line), N shards at once,
          and writes "NAME CHAIN" lines; exits 77 (skipped) when RUNNER's
          program is not there
  compare TABLE... --runs RUNS --scenes DIR --runner NAME=RUNNER...
          every table must equal the first on every run; for the first run
          that differs, both runners replay it frame by frame to name the
          first frame whose state differs
  daily   --scenes DIR --sim ORBITHOP_SIM --runner RUNNER
          two game processes playing one day's daily course give the same
          frame hashes; the next day's course gives others
"""
import argparse
import os
import random
import shlex
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

SKIPPED = 77
LEVELS = 15
RANDOM_RUNS_PER_LEVEL = 300
RANDOM_RUN_FRAMES = 300
ENDLESS_RUNS = 20
ENDLESS_PLANETS = 300
DAILY_DATES = ("2027-01-03", "2027-01-04")
START_CONTROL = "UI/start_to_play_btn"


def replay_run(name, script):
    """A level replay script as a run line: its seed, stored level, scene,
    frames, taps and clicks (checks are not inputs and are left out)."""
    seed, level, scene, frame, events = 1, -1, None, 0, []
    for raw in script.read_text().splitlines():
        words = raw.split("#", 1)[0].split()
        if not words:
            continue
        if words[0] == "seed":
            seed = int(words[1])
        elif words[:3] == ["pref", "int", "level_index"]:
            level = int(words[3])
        elif words[0] == "load":
            scene = words[1]
        elif words[0] == "frames":
            frame += int(words[1])
        elif words[0] == "until":
            frame += int(words[words.index("max") + 1])
        elif words[0] == "tap":
            events.append(f"t{frame}")
        elif words[0] == "click":
            events.append(f"p{frame}:{words[1]}")
        elif not words[0].startswith("expect"):
            sys.exit(f"{script}: '{words[0]}' is not an input the runs know")
    return " ".join([name, scene, str(seed), str(level), str(frame)] + events)


def random_run(level, index):
    """Random taps on a level: started as a replay starts, then a tap every
    10 to 90 frames. Seeded by the run's name, the same on every machine."""
    rng = random.Random(f"level {level} run {index}")
    events, frame = [f"p1:{START_CONTROL}"], 2
    while True:
        frame += rng.randint(10, 90)
        if frame >= RANDOM_RUN_FRAMES:
            break
        events.append(f"t{frame}")
    name = f"level_{level:02d}_random_{index:03d}"
    return " ".join([name, "LevelGameplayScene", "1", str(level), str(RANDOM_RUN_FRAMES)] + events)


def endless_run(sim, scenes, seed, daily=None):
    """The endless bot's run as its inputs: on the runtime's seed, or on a
    day's daily course when `daily` names the date."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "run.txt"
        course = ["--daily", daily] if daily else ["--seed", str(seed)]
        subprocess.run([sim, "autoplay", "--endless", "--planets", str(ENDLESS_PLANETS)] + course +
                       ["--scenes", scenes, "--inputs", str(out)],
                       check=True, stdout=subprocess.DEVNULL)
        return out.read_text().strip()


def make_runs(args):
    scenes = Path(args.scenes)
    lines = [replay_run(f"replay_{level:02d}", scenes / "level" / "replays" / f"level_{level:02d}.scn")
             for level in range(LEVELS)]
    lines += [random_run(level, i) for level in range(LEVELS) for i in range(RANDOM_RUNS_PER_LEVEL)]
    with ThreadPoolExecutor(max_workers=os.cpu_count()) as pool:
        lines += list(pool.map(lambda s: endless_run(args.sim, args.scenes, s),
                               range(1, ENDLESS_RUNS + 1)))
        lines += list(pool.map(lambda d: endless_run(args.sim, args.scenes, 0, d), DAILY_DATES))
    Path(args.out).write_text("\n".join(lines) + "\n")
    print(f"{len(lines)} runs in {args.out}")


def play(runner, runs, scenes, extra):
    done = subprocess.run(runner + ["--scenes", scenes] + extra + [runs], capture_output=True,
                          text=True)
    if done.returncode != 0:
        # The last lines, cut short: a script engine may print a whole source line.
        why = "\n".join(line[:300] for line in done.stderr.strip().splitlines()[-10:])
        sys.exit(f"{shlex.join(runner)} failed ({done.returncode}):\n{why}")
    return done.stdout


def hashes(args):
    # A table from an earlier run must not stand in for a target skipped now.
    Path(args.out).unlink(missing_ok=True)
    program = args.runner[-1] if args.runner[0] in ("node", "qemu-aarch64") else args.runner[0]
    if not Path(program).exists():
        print(f"skipped: {program} is not built")
        return SKIPPED
    for tool in ("node", "qemu-aarch64"):
        if args.runner[0] == tool and subprocess.run(["which", tool], capture_output=True).returncode:
            print(f"skipped: no {tool}")
            return SKIPPED
    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        parts = list(pool.map(
            lambda k: play(args.runner, args.runs, args.scenes, ["--shard", f"{k}/{args.jobs}"]),
            range(args.jobs)))
    table = sorted(line for part in parts for line in part.splitlines())
    Path(args.out).write_text("\n".join(table) + "\n")
    print(f"{len(table)} runs hashed into {args.out}")
    return 0


def read_table(path):
    return dict(line.split() for line in Path(path).read_text().splitlines())


def first_frame_apart(runners, run_line, scenes):
    with tempfile.TemporaryDirectory() as tmp:
        one = Path(tmp) / "run.txt"
        one.write_text(run_line + "\n")
        frames = [play(r, str(one), scenes, ["--every", "1"]).splitlines()[1:] for r in runners]
    for a, b in zip(*frames):
        if a != b:
            return a.split()[1][1:]
    return "none (the chains differ, every frame's hash agrees)"


def compare(args):
    runners = dict(spec.split("=", 1) for spec in args.runner)
    tables = [(Path(t).stem, read_table(t)) for t in args.tables if Path(t).exists()]
    if len(tables) < 2:
        sys.exit("fewer than two targets' hash tables: nothing to compare")
    base_name, base = tables[0]
    runs = {line.split()[0]: line for line in Path(args.runs).read_text().splitlines()}
    failed = False
    for name, table in tables[1:]:
        apart = sorted(run for run in runs if table.get(run) != base.get(run))
        if not apart:
            print(f"{name}: all {len(runs)} runs equal to {base_name}")
            continue
        failed = True
        frame = first_frame_apart([shlex.split(runners[base_name]), shlex.split(runners[name])],
                                  runs[apart[0]], args.scenes)
        print(f"{name}: {len(apart)} of {len(runs)} runs differ from {base_name}, first "
              f"{', '.join(apart[:5])}; {apart[0]} parts at frame {frame}")
    return 1 if failed else 0


def frame_hashes(runner, run_line, scenes):
    with tempfile.TemporaryDirectory() as tmp:
        one = Path(tmp) / "run.txt"
        one.write_text(run_line + "\n")
        # "NAME @FRAME HASH": the frame and its hash, whatever the run's name.
        return [line.split(maxsplit=1)[1]
                for line in play(runner, str(one), scenes, ["--every", "1"]).splitlines()[1:]]


def daily(args):
    """Each game process draws the day's course from the date alone: two of
    them, started apart, play the same frames; another day plays others."""
    runner = shlex.split(args.runner)
    with ThreadPoolExecutor(max_workers=3) as pool:
        first, second, next_day = pool.map(
            lambda d: endless_run(args.sim, args.scenes, 0, d),
            [DAILY_DATES[0], DAILY_DATES[0], DAILY_DATES[1]])
    frames = [frame_hashes(runner, line, args.scenes) for line in (first, second, next_day)]
    if not frames[0] or frames[0] != frames[1]:
        apart = next((a.split()[0] for a, b in zip(frames[0], frames[1]) if a != b), "their count")
        print(f"two processes on {DAILY_DATES[0]} part at frame {apart}")
        return 1
    if frames[2][:len(frames[0])] == frames[0][:len(frames[2])]:
        print(f"{DAILY_DATES[0]} and {DAILY_DATES[1]} play the same frames")
        return 1
    print(f"{DAILY_DATES[0]}: two processes agree on all {len(frames[0])} frames of "
          f"{ENDLESS_PLANETS} planets; {DAILY_DATES[1]} differs")
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = parser.add_subparsers(dest="command", required=True)
    p = sub.add_parser("runs")
    p.add_argument("out")
    p.add_argument("--scenes", required=True)
    p.add_argument("--sim", required=True)
    p = sub.add_parser("hashes")
    p.add_argument("out")
    p.add_argument("--runs", required=True)
    p.add_argument("--scenes", required=True)
    p.add_argument("--jobs", type=int, default=4)
    p.add_argument("--runner", required=True)
    p = sub.add_parser("compare")
    p.add_argument("tables", nargs="+")
    p.add_argument("--runs", required=True)
    p.add_argument("--scenes", required=True)
    p.add_argument("--runner", action="append", default=[])
    p = sub.add_parser("daily")
    p.add_argument("--scenes", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--runner", required=True)
    args = parser.parse_args()
    if args.command == "daily":
        return daily(args)
    if args.command == "runs":
        return make_runs(args)
    if args.command == "hashes":
        args.runner = shlex.split(args.runner)
        return hashes(args)
    return compare(args)


if __name__ == "__main__":
    sys.exit(main())
