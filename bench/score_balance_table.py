#!/usr/bin/env python3
"""The balance table of the score levels: every score level of the build list played headless by
the careful score autopilot and the human model at two lags (--policy human:<ms>), on a fresh
profile per run, and the finishes counted. Prints a Markdown table (the one in docs/CONTENT.md,
"Balance of the score levels") with the careful player's median finishing time and the
three-star time it gives (the median plus a tenth, as star_times' first value).

Usage: bench/score_balance_table.py [--build build] [--seeds 1-10] [--jobs 2]
                                    [--policies careful,human:300,human:200] [--levels 1,2,...]
"""
import argparse
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE = re.compile(r"result: (\w+)\s+time: ([\d.]+)")


def score_levels(content):
    with open(os.path.join(content, "build_list.json")) as f:
        scenes = json.load(f)["scenes"]
    return [(i, n) for i, n in enumerate(scenes) if re.fullmatch(r"score_\d+", n)]


def seeds_of(text):
    out = []
    for part in text.split(","):
        lo, _, hi = part.partition("-")
        out += range(int(lo), int(hi or lo) + 1)
    return out


def play(binary, content, scene, policy, seed):
    with tempfile.TemporaryDirectory() as data:
        pol = "autopilot" if policy == "careful" else policy
        out = subprocess.run([binary, "--content", content, "--data-dir", data, "--headless",
                              "--scene", scene, "--autopilot", "--policy", pol, "--seed",
                              str(seed)], capture_output=True, text=True, check=False).stdout
    m = LINE.search(out)
    return (m.group(1), float(m.group(2))) if m else ("none", 0.0)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--seeds", default="1-10")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--policies", default="careful,human:300,human:200")
    ap.add_argument("--levels", default="")
    a = ap.parse_args()
    binary = os.path.join(ROOT, a.build, "zulan")
    content = os.path.join(ROOT, "content")
    seeds = seeds_of(a.seeds)
    policies = a.policies.split(",")
    levels = score_levels(content)
    if a.levels:
        want = {"score_" + n for n in a.levels.split(",")}
        levels = [lv for lv in levels if lv[1] in want]
    print(f"| level | build index | {' | '.join(policies)} | careful median, s | 3 stars within, s |")
    print("| --- | --- |" + " --- |" * (len(policies) + 2))
    totals = {p: 0 for p in policies}
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        for index, name in levels:
            cells = []
            median = None
            for p in policies:
                runs = list(ex.map(lambda s, p=p: play(binary, content, name, p, s), seeds))
                done = sorted(t for r, t in runs if r == "finish")
                totals[p] += len(done)
                lost = {}
                for r, _ in runs:
                    if r != "finish":
                        lost[r] = lost.get(r, 0) + 1
                why = ", ".join(f"{k} {v}" for k, v in sorted(lost.items(), key=lambda kv: -kv[1]))
                cells.append(f"{len(done)}/{len(runs)}" + (f" ({why})" if why else ""))
                if p == "careful" and done:
                    median = done[len(done) // 2]
            med = f"{median:.2f} | {median * 1.1:.1f}" if median is not None else "- | -"
            print(f"| {name} | {index} | {' | '.join(cells)} | {med} |", flush=True)
    n = len(levels) * len(seeds)
    print(f"| all levels | | {' | '.join(f'**{totals[p]}/{n}**' for p in policies)} | | |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
