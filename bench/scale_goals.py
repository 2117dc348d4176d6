#!/usr/bin/env python3
"""Runs the benchmarks behind the speed-at-scale goals and prints each ratio beside its goal.

    bench/scale_goals.py [build/release] [--repetitions N]

Every ratio compares two figures of one benchmark process, so a change in the machine's load
shifts both. Medians of the repetitions; rendering runs on llvmpipe (LIBGL_ALWAYS_SOFTWARE=1)
with its default threads unless LP_NUM_THREADS is set.
"""
import argparse
import json
import os
import subprocess
import sys


def run(binary, pattern, repetitions, env=None, interleave=False):
    cmd = [binary, f"--benchmark_filter={pattern}", f"--benchmark_repetitions={repetitions}",
           "--benchmark_report_aggregates_only=true", "--benchmark_format=json"]
    if interleave:
        cmd.append("--benchmark_enable_random_interleaving=true")
    out = subprocess.run(cmd, check=True, capture_output=True, text=True,
                         env={**os.environ, **(env or {})}).stdout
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
        if name == prefix or name.startswith(prefix + "/min_time") or name.startswith(prefix + "/real_time"):
            return values
    sys.exit(f"no benchmark {prefix} in the run")


def verdict(value, goal):
    return "met" if value <= goal else "NOT met"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build", nargs="?", default="build/release")
    ap.add_argument("--repetitions", type=int, default=3)
    a = ap.parse_args()
    b = a.build
    rows = []

    m = run(f"{b}/bench/gameplay/bench_gameplay", "BM_CrowdFrame|BM_FlatCrowdFrame", a.repetitions)
    flat1000 = first(m, "BM_FlatCrowdFrame/1000")[0]
    c1000 = first(m, "BM_CrowdFrame/1000")
    c4000 = first(m, "BM_CrowdFrame/4000")[0]
    rows.append(("crowd frame 1,000 / flat 1,000", c1000[0] / flat1000, 3.0,
                 f"{c1000[0]:.3f} / {flat1000:.3f} ms"))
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

    soft = {"LIBGL_ALWAYS_SOFTWARE": "1"}
    # The crowd and the cubes drawn in turns in one loop: the median of the pairs' ratios.
    out = subprocess.run([f"{b}/bench/gl/bench_gl", "--benchmark_filter=CrowdAgainstCubes/1000",
                          f"--benchmark_repetitions={a.repetitions}", "--benchmark_format=json"],
                         check=True, capture_output=True, text=True, env={**os.environ, **soft}).stdout
    pairs = sorted((b2["ratio"], b2["crowd_ms"], b2["cubes_ms"]) for b2 in json.loads(out)["benchmarks"]
                   if b2.get("run_type") == "iteration")
    ratio, track, cubes = pairs[len(pairs) // 2]
    rows.append(("render 1,000 units / instanced cubes", ratio, 3.0, f"{track:.2f} / {cubes:.2f} ms"))

    m = run(f"{b}/bench/gl/frame/bench_game_frame", "BM_Level1WholeFrame/300/", a.repetitions, soft)
    frame = first(m, "BM_Level1WholeFrame/300")[0]
    rows.append(("whole frame, 300 units (ms of a 60 fps frame)", frame / (1000 / 60), 1.0,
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
