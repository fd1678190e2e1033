#!/usr/bin/env python3
"""Every ratio benchmark on a small shop, before a change lands.

    python3 bench/ratios.py [build-dir] [program ...]

Runs each benchmark program that measures the program's routines against
their bare SQL (a bench/*_bench.cpp that compares with it) on the small shop
(KORVEL_SHOP_SCALE=0.1 unless KORVEL_RATIO_SCALE says otherwise: 20 000
repair orders), built once and kept in <build-dir>/bench beside the large
shops, and prints each case's ratio (program / bare SQL) with the bare SQL's
time beside it. Exits 1 when a ratio is over the limit (1.5, or
KORVEL_RATIO_LIMIT) or a program failed or ran past its time
(KORVEL_RATIO_TIMEOUT seconds, 600 by default). The programs must be built
(cmake --build build -j4 --target <name>).
"""

import json
import os
import re
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent

# The counters a benchmark gives its own time and its bare SQL's in, with the
# factor to milliseconds (program_ms where "ms" is a figure other than the
# one the ratio is taken of, such as the turn that shows a page).
PROGRAM_TIMES = [("program_us", 1e-3), ("program_ms", 1.0), ("ms", 1.0), ("load_ms", 1.0), ("search_ms", 1.0),
                 ("history_ms", 1.0), ("backup_ms", 1.0)]
BARE_TIMES = [("bare_us", 1e-3), ("bare_ms", 1.0)]


def ratio_programs():
    """The benchmark programs that print ratios to their bare SQL."""
    names = []
    for source in sorted(HERE.glob("*_bench.cpp")):
        text = source.read_text(encoding="utf-8")
        if "x_bare" in text or "compare_with_bare" in text:
            names.append(source.stem)
    return names


def first_of(run, keys):
    for key, factor in keys:
        if key in run:
            return run[key] * factor
    return None


def run_program(binary, env, timeout, log):
    """The ratio cases of one program's run: (name, ratio, program ms, bare
    ms); None when it failed."""
    with tempfile.TemporaryDirectory() as tmp:
        out = Path(tmp) / "out.json"
        args = [str(binary), f"--benchmark_out={out}", "--benchmark_out_format=json"]
        try:
            done = subprocess.run(args, env=env, stdout=log, stderr=subprocess.STDOUT, timeout=timeout)
        except subprocess.TimeoutExpired:
            return None, "ran past %d s" % timeout
        if done.returncode != 0 or not out.exists():
            return None, "exit code %d" % done.returncode
        report = json.loads(out.read_text(encoding="utf-8"))
    cases = []
    for run in report.get("benchmarks", []):
        if run.get("error_occurred"):
            # A case that failed: no ratio, counted as over.
            cases.append((run["name"] + " FAILED: " + run.get("error_message", ""), float("inf"), None, None))
            continue
        if run.get("run_type", "iteration") != "iteration" or "x_bare" not in run:
            continue
        ratio = run["x_bare"]
        program = first_of(run, PROGRAM_TIMES)
        bare = first_of(run, BARE_TIMES)
        if bare is None and program is not None and ratio > 0:
            bare = program / ratio
        if program is None and bare is not None:
            program = bare * ratio
        cases.append((re.sub(r"/(min_time|iterations|manual_time|real_time).*$", "", run["name"]), ratio, program, bare))
    return cases, None


def ms(value):
    return "-" if value is None else ("%.3g" % value if value < 10 else "%.0f" % value)


def main():
    args = sys.argv[1:]
    build = Path(args.pop(0)) if args and Path(args[0]).is_dir() else Path("build")
    programs = args or ratio_programs()
    scale = os.environ.get("KORVEL_RATIO_SCALE", "0.1")
    limit = float(os.environ.get("KORVEL_RATIO_LIMIT", "1.5"))
    timeout = int(os.environ.get("KORVEL_RATIO_TIMEOUT", "600"))
    env = dict(os.environ, KORVEL_SHOP_SCALE=scale, QT_QPA_PLATFORM="offscreen")
    with open("/proc/loadavg") as f:
        load = f.read().split()[:3]
    print("ratios on the shop at scale %s, limit %.2fx, load %s (%s)" % (scale, limit, " ".join(load),
                                                                     time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime())))
    print("%-28s %-52s %8s %10s %10s" % ("program", "case", "ratio", "ms", "bare ms"))
    over, failed = [], []
    log_path = build / "bench" / "ratios.log"
    with open(log_path, "w") as log:
        for name in programs:
            binary = build / "bench" / name
            if not binary.exists():
                failed.append("%s: not built" % name)
                print("%-28s not built" % name)
                continue
            started = time.monotonic()
            log.write("==== %s\n" % name)
            log.flush()
            cases, why = run_program(binary, env, timeout, log)
            took = time.monotonic() - started
            if cases is None:
                failed.append("%s: %s" % (name, why))
                print("%-28s FAILED (%s, %.0f s; see %s)" % (name, why, took, log_path))
                continue
            for case, ratio, program, bare in cases:
                mark = "  OVER" if ratio > limit else ""
                if mark:
                    over.append("%s %s" % (name, case))
                print("%-28s %-52s %7.2fx %10s %10s%s" % (name, case[:52], ratio, ms(program), ms(bare), mark))
            print("%-28s (%.0f s)" % (name, took))
            sys.stdout.flush()
    if over or failed:
        print("over %.2fx: %d; failed: %d" % (limit, len(over), len(failed)))
        for line in failed:
            print("  failed: " + line)
        return 1
    print("every ratio within %.2fx" % limit)
    return 0


if __name__ == "__main__":
    sys.exit(main())
