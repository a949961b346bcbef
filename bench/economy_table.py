#!/usr/bin/env python3
"""The story's economy table: every ride level of the build list played headless by the careful
autopilot on a fresh profile per run, and what a player who wins each ride once has earned by
then. Prints a Markdown table (the one in docs/CONTENT.md, "The story's economy").

Usage: bench/economy_table.py [--build build] [--content content] [--seeds 1-10] [--jobs 2]
                              [--policy autopilot]

Per ride: wins of the seeds; the mean coins of a won run as its result line gives them (road
coins, near misses and the victory panel's wheelie coins); the one-time gift a ride pays on its
first victory; the running total of both; and the garage items that total reaches first, saved up
without spending (the prices are the garage's, game/catalogue/ride_catalogue.cpp and
game/shop/shop_manager.cpp).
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
LINE = re.compile(r"result: (\w+)\s+time: ([\d.]+)\s+coins: (-?\d+)")
GIFT = 100
# What a balance buys, cheapest first: the garage's bikes (balance needed) and the special slots.
ITEMS = [(1000, "yamaha"), (3000, "kavasoki"), (5000, "digri"), (8000, "usa + outfit D"),
         (10000, "usa (garage)"), (15000, "goat"), (20000, "shotormorgh"), (30000, "800"),
         (35000, "dino"), (40000, "donkey + outfit E"), (50000, "donkey (garage)")]


def ride_levels(content):
    with open(os.path.join(content, "build_list.json")) as f:
        scenes = json.load(f)["scenes"]
    out = []
    for index, name in enumerate(scenes):
        try:
            with open(os.path.join(content, "scenes", name + ".json")) as f:
                level = json.load(f)
        except (OSError, ValueError):
            continue
        if level.get("expand") == "ride":
            out.append((index, name, isinstance(level.get("gift"), str)))
    return out


def seeds_of(text):
    if "-" in text:
        a, b = text.split("-")
        return list(range(int(a), int(b) + 1))
    return [int(s) for s in text.split(",")]


def play(binary, content, policy, index, seed):
    with tempfile.TemporaryDirectory() as data:
        r = subprocess.run([binary, "--headless", "--scene", str(index), "--autopilot", "--policy", policy, "--seed",
                            str(seed), "--data-dir", data, "--content", content],
                           capture_output=True, text=True)
    m = LINE.search(r.stdout)
    return (m.group(1), int(m.group(3))) if m else ("error", 0)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--content", default=os.path.join(ROOT, "content"))
    ap.add_argument("--seeds", default="1-10")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--policy", default="autopilot")
    a = ap.parse_args()
    binary = os.path.join(a.build, "zulan")
    rides = ride_levels(a.content)
    seeds = seeds_of(a.seeds)
    jobs = [(index, seed) for index, _, _ in rides for seed in seeds]
    with concurrent.futures.ThreadPoolExecutor(a.jobs) as ex:
        results = list(ex.map(lambda j: play(binary, a.content, a.policy, *j), jobs))
    by_ride = {}
    for (index, _), r in zip(jobs, results):
        by_ride.setdefault(index, []).append(r)
    print("| ride | wins | coins a win | gift | running total | reaches |")
    print("| --- | --- | --- | --- | --- | --- |")
    total = 0
    item = 0
    for index, name, gift in rides:
        runs = by_ride[index]
        won = [c for res, c in runs if res == "victory"]
        mean = round(sum(won) / len(won)) if won else 0
        paid = GIFT if gift else 0
        total += mean + paid
        reached = []
        while item < len(ITEMS) and total >= ITEMS[item][0]:
            reached.append(f"{ITEMS[item][1]} ({ITEMS[item][0]})")
            item += 1
        print(f"| {name} | {len(won)}/{len(runs)} | {mean} | {paid or ''} | {total} | "
              f"{', '.join(reached)} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
