#!/usr/bin/env python3
"""Prints one line a benchmark that measured an outside peer in the same run.

Reads the JSON files that Google Benchmark wrote (--benchmark_out) and shows
our time against the peer's as a ratio: below 1 we are faster. A benchmark
reports either a "ratio" counter (our time over the peer's) or a throughput
("bytes_per_second") beside the peer's ("<peer>_bytes_per_second").
"""
import json
import sys


def ratio_of(run):
    if "ratio" in run:
        return run["ratio"], "time ratio"
    ours = run.get("bytes_per_second")
    for key, value in run.items():
        if key.endswith("_bytes_per_second") and key != "bytes_per_second" and ours and value:
            return value / ours, "speed of " + key[: -len("_bytes_per_second")] + " over ours"
    return None, None


def main(paths):
    rows = []
    for path in paths:
        try:
            with open(path, encoding="utf-8") as handle:
                data = json.load(handle)
        except (OSError, ValueError) as error:
            print(f"{path}: unreadable ({error})")
            continue
        for run in data.get("benchmarks", []):
            if run.get("run_type") == "aggregate":
                continue
            ratio, meaning = ratio_of(run)
            if ratio is not None:
                rows.append((run["name"], ratio, meaning))
    if not rows:
        print("no benchmark measured a peer")
        return 0
    width = max(len(name) for name, _, _ in rows)
    print("ours against the peer measured in the same run (below 1: we are faster)")
    for name, ratio, meaning in rows:
        print(f"  {name:<{width}}  {ratio:6.2f}  ({meaning})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
