#!/usr/bin/env python3
"""The table of every benchmark case from the JSON files the programs wrote.

Usage: table.py RESULTS_DIR [--quick]

Reads RESULTS_DIR/<program>.json (Google Benchmark's JSON output) and RESULTS_DIR/<program>.rc
(the program's exit status), prints one table of all cases (program, case, ours, bare, ratio,
goal, met, the share of prescribed work the goal counts and its cap (counters `share` and
`share_cap`), and every other baseline a case reports: a counter `<name>_ratio` beside the bare
one, with its time `<name>_us` or `<name>_ms` where there is one), writes it as
RESULTS_DIR/table.md, and writes RESULTS_DIR/ratios.dat with the numbers a chart needs (label,
ratio, goal, met: 1 met, 0 missed, 2 not measured). A miss shows in red on a terminal and in bold
in the Markdown. A case whose figure could not be measured (counter `not_measured`: too few of a
one-unit case's samples waited no round of the busy loops) reads "NOT MEASURED", is counted apart
from met and missed, and is never counted as met; it does not fail the run. Exits 1 when a case
missed its goal, failed its run (lost events) or a program gave no result; with --quick a missed
goal only warns, since smoke runs are short and their machines noisy.
"""

import json
import os
import sys


def number(value):
    if value >= 100:
        return "%.0f" % value
    if value >= 10:
        return "%.1f" % value
    return "%.3g" % value


def other_baselines(run):
    """The baselines a case shows beside the bare one: `alone_ratio` with `alone_us`, ..."""
    shown = []
    for key in sorted(run):
        if not key.endswith("_ratio") or key == "ratio":
            continue
        name = key[: -len("_ratio")]
        times = [(run[name + suffix], suffix[1:]) for suffix in ("_us", "_ms") if name + suffix in run]
        time = " %s %s" % (number(times[0][0]), times[0][1]) if times else ""
        shown.append("%s%s: %.2f" % (name, time, run[key]))
    return "; ".join(shown)


def cases_of(program, path):
    with open(path) as results:
        data = json.load(results)
    for run in data.get("benchmarks", []):
        if run.get("run_type") == "aggregate":
            continue
        # The case with its arguments (`/5`), without what the run set (`iterations:60`, `real_time`).
        parts = run["name"].split("/")
        name = "/".join([parts[0]] + [p for p in parts[1:] if ":" not in p and p != "real_time"])
        label = run.get("label", "")
        unit = label.split(";")[0].strip()
        if run.get("error_occurred"):
            yield dict(program=program, case=name, ours="", bare="", ratio="", goal="", met="FAILED", share="",
                       others="", note=run.get("error_message", ""), ratio_value=0, goal_value=0)
            continue
        if "goal" not in run:
            yield dict(program=program, case=name, ours="", bare="", ratio="", goal="", met="NO GOAL", share="",
                       others="", note="", ratio_value=0, goal_value=0)
            continue
        note = ""
        if "sent" in run:
            note = "sent %d, arrived %d, bare arrived %d" % (run["sent"], run["arrived"], run["bare_arrived"])
        if "unlifted" in run and run.get("unlifted", 0) < run.get("samples", 0):
            kept = "%d of %d samples unlifted (lifted: %s)" % (
                run["unlifted"], run["samples"],
                ", ".join("%s %.0f %%" % (side, 100 * run["lifted_" + side])
                          for side in ("ours", "bare", "third") if "lifted_" + side in run))
            note = "%s; %s" % (note, kept) if note else kept
        met = run.get("met", 0) >= 1
        verdict = "NOT MEASURED" if run.get("not_measured", 0) >= 1 else "yes" if met else "MISSED"
        share = "%.3f (cap %.3f)" % (run["share"], run["share_cap"]) if "share" in run else ""
        yield dict(program=program, case=name, ours="%s %s" % (number(run["ours"]), unit),
                   bare="%s %s" % (number(run["bare"]), unit), ratio="%.2f" % run["ratio"],
                   goal="<= %.2f" % run["goal"], met=verdict, share=share, others=other_baselines(run),
                   note=note, ratio_value=run["ratio"], goal_value=run["goal"])


def main():
    directory = sys.argv[1]
    quick = "--quick" in sys.argv[2:]
    rows = []
    missing = []
    for entry in sorted(os.listdir(directory)):
        if not entry.endswith(".rc"):
            continue
        program = entry[:-3]
        path = os.path.join(directory, program + ".json")
        with open(os.path.join(directory, entry)) as rc:
            status = rc.read().strip()
        try:
            found = list(cases_of(program, path))
        except (OSError, ValueError, KeyError):
            found = []
        # A program that failed without saying which case did (a crash, a refused argument); one
        # that ran none of its cases (a filter matched none) and ended well is left out.
        if status != "0" and not any(r["met"] == "FAILED" for r in found):
            missing.append((program, status))
        rows.extend(found)

    columns = ["program", "case", "ours", "bare", "ratio", "goal", "met", "share", "others"]
    headings = dict((c, c) for c in columns)
    headings["share"] = "share counted (cap)"
    headings["others"] = "other baselines"
    widths = {c: max([len(headings[c])] + [len(r[c]) for r in rows]) for c in columns}
    red = "\033[31m" if sys.stdout.isatty() else ""
    plain = "\033[0m" if red else ""
    print()
    print("  ".join(headings[c].ljust(widths[c]) for c in columns).rstrip())
    for r in rows:
        line = "  ".join(r[c].ljust(widths[c]) for c in columns).rstrip()
        line += "  " + r["note"] if r["note"] else ""
        print(red + line + plain if r["met"] != "yes" else line)
    for program, status in missing:
        print(red + "%s: failed (exit status %s)" % (program, status) + plain)

    with open(os.path.join(directory, "table.md"), "w") as md:
        md.write("| %s | note |\n" % " | ".join(headings[c] for c in columns))
        md.write("|---|---|---:|---:|---:|---:|---|---|---|---|\n")
        for r in rows:
            cells = [r[c] for c in columns + ["note"]]
            if r["met"] != "yes":
                cells = ["**%s**" % cell if cell else cell for cell in cells]
            md.write("| %s |\n" % " | ".join(cells))
        for program, status in missing:
            md.write("| **%s** | | | | | | **failed (exit status %s)** | | | |\n" % (program, status))

    with open(os.path.join(directory, "ratios.dat"), "w") as dat:
        for r in rows:
            if r["goal_value"] > 0:
                dat.write('"%s %s" %g %g %d\n' % (r["program"].replace("bench_", ""), r["case"].replace("BM_", ""),
                                                    r["ratio_value"], r["goal_value"],
                                                    1 if r["met"] == "yes" else 2 if r["met"] == "NOT MEASURED" else 0))

    missed = [r for r in rows if r["met"] in ("MISSED", "NO GOAL")]
    failed = [r for r in rows if r["met"] == "FAILED"]
    unmeasured = [r for r in rows if r["met"] == "NOT MEASURED"]
    met = [r for r in rows if r["met"] == "yes"]
    print()
    print("%d cases: %d met their goal, %d missed, %d not measured, %d failed; %d programs failed" %
          (len(rows), len(met), len(missed), len(unmeasured), len(failed), len(missing)))
    if quick:
        if missed or failed or missing:
            print("bench: WARNING: the smoke run is short and its machine noisy; these figures are no measure")
        return 1 if missing else 0
    return 1 if missed or failed or missing else 0


if __name__ == "__main__":
    sys.exit(main())
