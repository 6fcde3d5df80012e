#!/usr/bin/env python3
"""Runs every benchmark of a build folder for figures and prints one table of each benchmark's
time and its ratio to its peer (Benchmarks/peers.txt).

Each benchmark runs in a process of its own (no figure depends on what ran before it in the same
process), once per round; engine benchmark and baseline run back to back, and the table shows the
median over the rounds with the smallest and largest figure. A ratio's spread is taken over the
rounds (engine and baseline of one round side by side); a goal is "met" or "missed" only when the
whole spread lies on one side of it, otherwise "within noise". Called by tools/run-benchmarks.sh
--full.
"""
import argparse
import datetime
import glob
import json
import os
import platform
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BEGIN = "<!-- benchmark-table:begin -->"
END = "<!-- benchmark-table:end -->"
UNITS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def find_executables(build):
    found = []
    for depth in ("*", "*/*", "*/*/*"):
        found += sorted(glob.glob(os.path.join(build, "Benchmarks", depth, "*_bench")))
    return [e for e in found if os.access(e, os.X_OK)]


def list_benchmarks(exe):
    out = subprocess.run([exe, "--benchmark_list_tests"], capture_output=True, text=True, check=True).stdout
    return [line.strip() for line in out.splitlines() if line.strip()]


def read_peers(path):
    peers = []
    with open(path) as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            parts = [part.strip() for part in line.split(" | ")]
            engine, baseline, goal = parts[:3]
            needs = int(parts[3]) if len(parts) > 3 else 1
            peers.append((engine, baseline, None if goal == "-" else float(goal), needs))
    return peers


def allowed_cpus(cpus):
    # The CPUs the runs may use: the --cpus list when given, else this process's affinity.
    if not cpus:
        return len(os.sched_getaffinity(0))
    count = 0
    for item in cpus.split(","):
        low, _, high = item.partition("-")
        count += int(high) - int(low) + 1 if high else 1
    return count


def run_one(exe, name, extra, cpus):
    # The figures go to a file of their own: engine code may print to the console.
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        command = [exe, "--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_out=" + out.name,
                   "--benchmark_out_format=json"] + extra
        if cpus:
            command = ["taskset", "-c", cpus] + command
        result = subprocess.run(command, capture_output=True, text=True)
        if result.returncode != 0:
            sys.stderr.write("benchmark failed: %s %s\n%s" % (exe, name, result.stderr[-2000:]))
            return None
        try:
            report = json.load(open(out.name))
        except ValueError:
            sys.stderr.write("benchmark %s wrote no figures\n" % name)
            return None
    for entry in report.get("benchmarks", []):
        if entry.get("run_type", "iteration") == "iteration" and entry["name"] == name:
            if entry.get("error_occurred"):
                sys.stderr.write("%s: %s\n" % (name, entry.get("error_message", "error")))
                return None
            return entry["real_time"] * UNITS[entry.get("time_unit", "ns")]
    return None


def show_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return "%.3g %s" % (ns / scale, unit)
    return "%.3g ns" % ns


def show_spread(values, form):
    return "%s (%s-%s)" % (form % statistics.median(values), form % min(values), form % max(values))


def show_times(values):
    if not values:
        return "n/a"
    return "%s (%s-%s)" % (show_time(statistics.median(values)), show_time(min(values)), show_time(max(values)))


def ratios_by_round(engine, baseline):
    # Engine and baseline of the same round; a round where either failed is left out.
    return [e / b for e, b in zip(engine, baseline) if e is not None and b]


def machine():
    model = "unknown CPU"
    with open("/proc/cpuinfo") as f:
        for line in f:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    return "%s, %d logical CPUs, Linux %s" % (model, os.cpu_count(), platform.release())


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def git_commit():
    try:
        return subprocess.run(["git", "-C", ROOT, "log", "-1", "--format=%h %s"], capture_output=True, text=True,
                              check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        return "unknown"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--filter", default="", help="regular expression: only matching benchmarks (and peers)")
    parser.add_argument("--cpus", default=os.environ.get("BENCH_CPUS", ""), help="taskset CPU list, e.g. 2-5")
    parser.add_argument("--min-time", default="", help="--benchmark_min_time for each run")
    parser.add_argument("--update-docs", action="store_true", help="keep the table in docs/PERFORMANCE.md")
    parser.add_argument("--peers", default=os.path.join(ROOT, "Benchmarks", "peers.txt"))
    parser.add_argument("--self-test", action="store_true", help="show that a missing figure fails the table")
    args = parser.parse_args()
    if args.self_test:
        sys.exit(self_test())

    owner = {}
    for exe in find_executables(args.build):
        for name in list_benchmarks(exe):
            owner[name] = exe
    if not owner:
        sys.exit("no benchmarks built in %s" % args.build)
    peers = [p for p in read_peers(args.peers) if not args.filter or re.search(args.filter, p[0] + " " + p[1])]
    paired = set()
    order = []
    for engine, baseline, _, _ in peers:
        for name in (engine, baseline):
            if name not in order and name in owner:
                order.append(name)
            paired.add(name)
    for name in owner:
        if name not in order and (not args.filter or re.search(args.filter, name)):
            order.append(name)

    extra = ["--benchmark_min_warmup_time=0.1"]
    if args.min_time:
        extra.append("--benchmark_min_time=" + args.min_time)
    load_before = load()
    started = datetime.datetime.now(datetime.timezone.utc)
    by_round = {name: [] for name in order}
    round_loads = []
    for round_index in range(args.rounds):
        round_loads.append(load().split()[0])
        for name in order:
            by_round[name].append(run_one(owner[name], name, extra, args.cpus))
        sys.stderr.write("round %d of %d done\n" % (round_index + 1, args.rounds))
    load_after = load()
    times = {name: [t for t in v if t is not None] for name, v in by_round.items()}
    median = {name: statistics.median(v) for name, v in times.items() if v}
    if args.rounds < 5:
        sys.stderr.write("fewer than 5 rounds: the spreads say little\n")

    lines = []
    lines.append("Machine: %s. Load average (1, 5, 15 min) %s before, %s after. %s UTC." %
                 (machine(), load_before, load_after, started.strftime("%Y-%m-%d %H:%M")))
    lines.append("")
    lines.append("Load average (1 min) at the start of each round: %s." % ", ".join(round_loads))
    lines.append("")
    options = (" --cpus " + args.cpus if args.cpus else "") + (" --filter '%s'" % args.filter if args.filter else "")
    lines.append("Commit %s. Command: `tools/run-benchmarks.sh %s --full --rounds %d%s` (one process per "
                 "benchmark per round, medians; ratio = engine time / baseline time, lower is better)." %
                 (git_commit(), args.build, args.rounds, options))
    lines.append("")
    lines.append("Times and ratios: median (min-max) over the rounds. A goal is met or missed only when the whole "
                 "spread of the ratio is on one side of it; otherwise it is within noise.")
    lines.append("")
    lines.append("| benchmark | time | baseline | baseline time | ratio | goal |")
    lines.append("|---|---|---|---|---|---|")
    missed = noisy = unjudged = 0
    # A benchmark of a pair that is not built or produced no figure fails the table: its goal
    # would otherwise never be judged.
    absent = sorted({name for engine, baseline, _, _ in peers for name in (engine, baseline) if name not in median})
    cpus = allowed_cpus(args.cpus)
    for engine, baseline, goal, needs in peers:
        ratios = ratios_by_round(by_round.get(engine, []), by_round.get(baseline, []))
        ratio = show_spread(ratios, "%.2f") if ratios else "n/a"
        verdict = "-"
        if goal is not None:
            if not ratios:
                verdict, missed = "MISSED (no figure), <= %.2f" % goal, missed + 1
            elif cpus < needs:
                verdict, unjudged = ("not judged: needs %d CPUs, %d allowed; <= %.2f" % (needs, cpus, goal),
                                     unjudged + 1)
            elif max(ratios) <= goal:
                verdict = "met, <= %.2f" % goal
            elif min(ratios) > goal:
                verdict, missed = "MISSED, <= %.2f" % goal, missed + 1
            else:
                verdict, noisy = "within noise, <= %.2f" % goal, noisy + 1
        lines.append("| `%s` | %s | `%s` | %s | %s | %s |" %
                     (engine, show_times(times.get(engine)), baseline, show_times(times.get(baseline)), ratio,
                      verdict))
    for name in order:
        if name not in paired and name in median:
            lines.append("| `%s` | %s | | | | |" % (name, show_times(times[name])))
    table = "\n".join(lines)
    print(table)
    if missed:
        print("\n%d goal(s) missed." % missed)
    if noisy:
        print("\n%d goal(s) within noise." % noisy)
    if unjudged:
        print("\n%d goal(s) not judged: they need more CPUs than the runs were allowed." % unjudged)
    if absent:
        print("\nNo figure for %d paired benchmark(s): %s" % (len(absent), ", ".join(absent)))

    if args.update_docs:
        path = os.path.join(ROOT, "docs", "PERFORMANCE.md")
        with open(path) as f:
            text = f.read()
        if BEGIN not in text or END not in text:
            sys.exit("%s has no %s ... %s section" % (path, BEGIN, END))
        head, rest = text.split(BEGIN, 1)
        tail = rest.split(END, 1)[1]
        with open(path, "w") as f:
            f.write(head + BEGIN + "\n" + table + "\n" + END + tail)
        print("\nTable written to %s" % path)
    if absent:
        sys.exit(1)


FAKE_BENCH = """#!%s
import json, sys
times = {"BM_Engine": 300.0, "BM_Base": 100.0, "BM_Wide": 100.0}
if "--benchmark_list_tests" in sys.argv:
    print("\\n".join(list(times) + ["BM_Broken"]))
    sys.exit(0)
name = [a for a in sys.argv if a.startswith("--benchmark_filter=")][0].split("=", 1)[1].strip("^$")
if name == "BM_Broken":
    sys.exit("crashed")
out = [a for a in sys.argv if a.startswith("--benchmark_out=")][0].split("=", 1)[1]
json.dump({"benchmarks": [{"name": name, "run_type": "iteration", "real_time": times[name], "time_unit": "ns"}]},
          open(out, "w"))
"""


def self_test():
    # A fake build folder: one executable whose BM_Broken fails; the table must fail for a pair
    # holding it (or naming a benchmark not built), pass without, and leave a goal that needs more
    # CPUs than allowed unjudged.
    with tempfile.TemporaryDirectory() as build:
        os.makedirs(os.path.join(build, "Benchmarks", "Fake"))
        exe = os.path.join(build, "Benchmarks", "Fake", "fake_bench")
        with open(exe, "w") as f:
            f.write(FAKE_BENCH % sys.executable)
        os.chmod(exe, 0o755)
        cases = [
            ("BM_Engine | BM_Base | 4.0\n", 0, ["met, <= 4.00"]),
            ("BM_Engine | BM_Base | 4.0\nBM_Wide | BM_Broken | 1.0\n", 1, ["No figure for 1 paired benchmark(s): BM_Broken"]),
            ("BM_Engine | BM_Missing | -\n", 1, ["No figure for 1 paired benchmark(s): BM_Missing"]),
            ("BM_Engine | BM_Base | 2.0 | 1000\n", 0, ["not judged: needs 1000 CPUs"]),
        ]
        failures = 0
        for peers, status, expected in cases:
            path = os.path.join(build, "peers.txt")
            with open(path, "w") as f:
                f.write(peers)
            result = subprocess.run([sys.executable, os.path.abspath(__file__), build, "--rounds", "1", "--peers", path],
                                    capture_output=True, text=True)
            if result.returncode != status or not all(e in result.stdout for e in expected):
                failures += 1
                sys.stderr.write("case %r: status %d (want %d)\n%s%s" %
                                 (peers, result.returncode, status, result.stdout, result.stderr))
        print("%d passed, %d failed" % (len(cases) - failures, failures))
        return 1 if failures else 0


if __name__ == "__main__":
    main()
