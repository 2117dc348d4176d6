#!/usr/bin/env python3
"""Runs the benchmarks behind the speed-at-scale goals and prints each ratio beside its goal.

    bench/scale_goals.py [build/release] [--repetitions N] [--instructions]

Every ratio compares two figures of one benchmark process, so a change in the machine's load
shifts both. The single-threaded benchmarks run on one processor (the last one allowed); the
renderer's run on all allowed, as llvmpipe draws with several threads. Medians of the
repetitions; rendering runs on llvmpipe (LIBGL_ALWAYS_SOFTWARE=1) with its default threads
unless LP_NUM_THREADS is set.
"""
import argparse
import json
import os
import subprocess
import sys


def one_cpu():
    # The last processor this process may use, for a single-threaded benchmark: one core keeps
    # the caches and the clock of a run to itself, where moving between cores spreads its figures.
    cpu = max(os.sched_getaffinity(0))
    return lambda: os.sched_setaffinity(0, {cpu})


def run(binary, pattern, repetitions, env=None, interleave=False, pin=True):
    cmd = [binary, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    if interleave:
        cmd.append("--benchmark_enable_random_interleaving=true")
    out = subprocess.run(cmd, check=True, capture_output=True, text=True,
                         env={**os.environ, **(env or {})}, preexec_fn=one_cpu() if pin else None).stdout
    medians = {}
    for b in json.loads(out)["benchmarks"]:
        # One repetition reports its single figure and no aggregates.
        if b.get("aggregate_name", "median" if repetitions == 1 else "") != "median":
            continue
        # A size measured twice in one run (going up, then down) keeps both figures in order.
        medians.setdefault(b["run_name"], []).append(b["real_time"] * {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]])
    return medians


def first(medians, prefix):
    # The benchmark's own name and arguments, then only its options (min_time, real_time).
    for name, values in medians.items():
        if name == prefix or any(name.startswith(f"{prefix}/{o}") for o in ("min_time", "real_time", "iterations")):
            return values
    sys.exit(f"no benchmark {prefix} in the run")


def verdict(value, goal):
    return "met" if value <= goal else "NOT met"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build/release")
    ap.add_argument("--repetitions", type=int, default=3)
    ap.add_argument("--instructions", action="store_true",
                    help="also count the flat floor's instructions with callgrind (slow)")
    a = ap.parse_args()
    b = a.build
    rows = []

    if a.instructions:
        # The floor's own growth in instructions, which the host's load does not move.
        sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
        from instructions import per_call
        ir = {n: per_call(f"{b}/bench/gameplay/bench_gameplay", f"BM_FlatCrowdFrame/{n}$", "*FlatCrowd::Frame*",
                          0.3)[0] for n in (1000, 4000)}
        rows.append(("flat floor 4,000 / 1,000 (instructions)", ir[4000] / ir[1000], 4.0,
                     f"{ir[4000]:.0f} / {ir[1000]:.0f} per frame"))

    m = run(f"{b}/bench/gameplay/bench_gameplay",
            "BM_CrowdFrame|BM_FlatCrowdFrame|BM_Level1Frame/(1000|4000)/|BM_AfterFightFrame", a.repetitions)
    flat1000 = first(m, "BM_FlatCrowdFrame/1000")[0]
    c1000 = first(m, "BM_CrowdFrame/1000")
    c4000 = first(m, "BM_CrowdFrame/4000")[0]
    rows.append(("crowd frame 1,000 / flat 1,000", c1000[0] / flat1000, 3.0,
                 f"{c1000[0]:.3f} / {flat1000:.3f} ms"))
    l1000 = first(m, "BM_Level1Frame/1000")[0]
    l4000 = first(m, "BM_Level1Frame/4000")[0]
    rows.append(("level-1 frame 1,000 / flat 1,000", l1000 / flat1000, 2.5, f"{l1000:.3f} / {flat1000:.3f} ms"))
    # The window keeps its crowd at its size, so per unit alive the ratio is this one over four.
    rows.append(("level-1 frame 4,000 / 1,000, frames 700-1,000", l4000 / l1000, 4.5,
                 f"{l4000:.3f} / {l1000:.3f} ms"))
    rows.append(("  per unit alive, 4,000 / 1,000", l4000 / 4000 / (l1000 / 1000), 1.125,
                 f"{l4000 / 4 * 1e3:.3f} / {l1000 * 1e3:.3f} us per 1,000 units"))
    f1000 = first(m, "BM_AfterFightFrame/1000")[0]
    f4000 = first(m, "BM_AfterFightFrame/4000")[0]
    rows.append(("300 frames after the first fight, 4,000 / 1,000", f4000 / f1000, 4.5,
                 f"{f4000:.3f} / {f1000:.3f} ms"))
    rows.append(("  per unit alive, 4,000 / 1,000", f4000 / 4000 / (f1000 / 1000), 1.125,
                 f"{f4000 / 4 * 1e3:.3f} / {f1000 * 1e3:.3f} us per 1,000 units"))
    for label, c in (("going up", c1000[0]), ("coming down", c1000[-1])):
        rows.append((f"crowd frame 4,000 / 1,000 ({label}, separate medians)", c4000 / c, 4.5,
                     f"{c4000:.3f} / {c:.3f} ms"))
    # The two sizes in processes of their own, run in turns: the median of the pairs' ratios.
    out = subprocess.run([f"{b}/bench/gameplay/bench_gameplay", "--benchmark_filter=BM_CrowdScale",
                          f"--benchmark_repetitions={a.repetitions}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True).stdout
    pairs = sorted((b2["ratio"], b2["big_ms"], b2["small_ms"], b2["flat_ratio"])
                   for b2 in json.loads(out)["benchmarks"] if b2.get("run_type") == "iteration")
    ratio, big, small, flat = pairs[len(pairs) // 2]
    # The flat arrays' own ratio in the same turns: what growing the work costs without objects.
    rows.append(("crowd frame 4,000 / 1,000 (paired)", ratio, 4.5,
                 f"{big:.3f} / {small:.3f} ms; flat arrays in the same turns: {flat:.2f}"))

    # llvmpipe's default threads, then two (a machine of two cores).
    for label, threads in (("", {}), (", 2 threads", {"LP_NUM_THREADS": "2"})):
        soft = {"LIBGL_ALWAYS_SOFTWARE": "1", **threads}
        # The crowd and its baselines drawn in turns in one loop: the median of the rounds' ratios.
        out = subprocess.run([f"{b}/bench/gl/bench_gl", "--benchmark_filter=CrowdAgainstCubes/1000",
                              f"--benchmark_repetitions={a.repetitions}", "--benchmark_format=json"],
                             check=True, capture_output=True, text=True, env={**os.environ, **soft}).stdout
        runs = [b2 for b2 in json.loads(out)["benchmarks"] if b2.get("run_type") == "iteration"]
        # Against the same track's frame with the cubes in the crowd's place, and against the
        # cubes alone on a cleared screen (a frame without the road and sky the crowd's has).
        for key, base, what in (("ratio_on_track", "track_cubes_ms", "the same track with cubes"),
                                ("ratio", "cubes_ms", "instanced cubes alone")):
            r = sorted(runs, key=lambda b2: b2[key])[len(runs) // 2]
            rows.append((f"render 1,000 units / {what}{label}", r[key], 3.0,
                         f"{r['crowd_ms']:.2f} / {r[base]:.2f} ms (bare track {r['track_ms']:.2f} ms)"))

        m = run(f"{b}/bench/gl/frame/bench_game_frame", "BM_Level1WholeFrame/300/", a.repetitions, soft, pin=False)
        frame = first(m, "BM_Level1WholeFrame/300")[0]
        rows.append((f"whole frame, 300 units (ms of a 60 fps frame){label}", frame / (1000 / 60), 1.0,
                     f"{frame:.2f} ms = {1000 / frame:.0f} fps"))

    m = run(f"{b}/bench/framework/bench_framework", "BM_BusFire|BM_SigcEmit", max(a.repetitions, 9),
            interleave=True)
    for n in (1, 10, 100):
        bus = first(m, f"BM_BusFire/{n}")[0]
        sigc = first(m, f"BM_SigcEmit/{n}")[0]
        rows.append((f"bus / libsigc++, {n} subscribers", bus / sigc, 1.0,
                     f"{bus * 1e6:.1f} / {sigc * 1e6:.1f} ns"))

    width = max(len(r[0]) for r in rows)
    for label, ratio, goal, detail in rows:
        print(f"{label:<{width}}  {ratio:5.2f}  (goal <= {goal:.1f}: {verdict(ratio, goal)})  {detail}")


if __name__ == "__main__":
    main()
