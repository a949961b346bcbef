#!/usr/bin/env python3
"""The balance table of the story rides: every ride level of the build list played headless by
each player of the autopilot (--policy), on a fresh profile per run, and the wins and the causes
of the losses counted. Prints a Markdown table (the one in docs/CONTENT.md, "Balance of the
story rides").

Usage: bench/balance_table.py [--build build] [--seeds 1-10] [--jobs 3]
                              [--policies careful,human:300,wheelie,stay] [--rides 2,3,...]
                              [--raw FILE]

"stay" is the stay player on each of the four lanes (stay:0 .. stay:3), so its cell counts four
runs a seed. --raw writes every result line, one a run, for a closer look.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LINE = re.compile(r"result: (\w+)\s+time: ([\d.]+)\s+coins: (-?\d+)(?:\s+cause: (\w+))?"
                  r"(?:\s+chases: (\d+))?")


def ride_levels(content):
    with open(os.path.join(content, "build_list.json")) as f:
        scenes = json.load(f)["scenes"]
    out = []
    for index, name in enumerate(scenes):
        path = os.path.join(content, "scenes", name + ".json")
        try:
            with open(path) as f:
                if json.load(f).get("expand") == "ride":
                    out.append((index, name))
        except (OSError, ValueError):
            pass
    return out


def seeds_of(text):
    if "-" in text:
        a, b = text.split("-")
        return list(range(int(a), int(b) + 1))
    return [int(s) for s in text.split(",")]


def play(binary, index, policy, seed):
    with tempfile.TemporaryDirectory() as data:
        r = subprocess.run([binary, "--headless", "--scene", str(index), "--autopilot",
                            "--policy", policy, "--seed", str(seed), "--data-dir", data],
                           capture_output=True, text=True)
    m = LINE.search(r.stdout)
    if not m:
        return {"result": "error", "cause": None, "chases": 0, "line": r.stdout + r.stderr}
    return {"result": m.group(1), "time": float(m.group(2)), "cause": m.group(4),
            "chases": int(m.group(5) or 0), "line": m.group(0)}


def cell(runs):
    wins = sum(1 for r in runs if r["result"] == "victory")
    causes = collections.Counter()
    for r in runs:
        if r["result"] != "victory":
            causes[r["cause"] or r["result"]] += 1
    text = f"{wins}/{len(runs)}"
    if causes:
        text += " (" + ", ".join(f"{c} {n}" for c, n in causes.most_common()) + ")"
    return text, wins, causes


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--seeds", default="1-10")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--policies", default="careful,human:300,wheelie,stay")
    ap.add_argument("--rides", default="")
    ap.add_argument("--raw", default="")
    a = ap.parse_args()

    binary = os.path.join(a.build, "zulan")
    rides = ride_levels(a.content)
    if a.rides:
        want = {int(x) for x in a.rides.split(",")}
        rides = [r for r in rides if r[0] in want]
    seeds = seeds_of(a.seeds)
    policies = a.policies.split(",")

    jobs = []
    for index, _ in rides:
        for p in policies:
            names = [f"stay:{lane}" for lane in range(4)] if p == "stay" else [
                "autopilot" if p == "careful" else p]
            for name in names:
                for seed in seeds:
                    jobs.append((index, p, name, seed))
    results = collections.defaultdict(list)
    raw = []
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as pool:
        futures = {pool.submit(play, binary, i, name, s): (i, p, name, s)
                   for i, p, name, s in jobs}
        for n, fut in enumerate(concurrent.futures.as_completed(futures), 1):
            i, p, name, s = futures[fut]
            r = fut.result()
            results[(i, p)].append(r)
            raw.append(f"scene {i} policy {name} seed {s}: {r['line'].strip()}")
            if n % 50 == 0:
                print(f"{n}/{len(jobs)} runs", file=sys.stderr)
    if a.raw:
        with open(a.raw, "w") as f:
            f.write("\n".join(sorted(raw)) + "\n")

    head = "| ride | build index | " + " | ".join(
        "stay (4 lanes)" if p == "stay" else p for p in policies) + " |"
    print(head)
    print("|" + " --- |" * (len(policies) + 2))
    totals = {p: [0, 0, collections.Counter(), 0] for p in policies}
    for index, name in rides:
        cells = []
        for p in policies:
            runs = results[(index, p)]
            text, wins, causes = cell(runs)
            t = totals[p]
            t[0] += wins
            t[1] += len(runs)
            t[2].update(causes)
            t[3] += sum(r["chases"] for r in runs)
            cells.append(text)
        print(f"| {name} | {index} | " + " | ".join(cells) + " |")
    cells = []
    for p in policies:
        wins, n, causes, chases = totals[p]
        text = f"**{wins}/{n}**"
        if causes:
            text += " (" + ", ".join(f"{c} {k}" for c, k in causes.most_common()) + ")"
        cells.append(text + f"; chases {chases}")
        # the chases count goes with the totals only
    print("| all rides | | " + " | ".join(cells) + " |")


if __name__ == "__main__":
    main()
