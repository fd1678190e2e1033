#!/usr/bin/env python3
"""How the program's cost grows with the shop.

Runs the benchmark programs on the large shop at scale 1 and at scale 4 (four
times the orders, lines, parts and partners; each scale's database is built
once and kept in the build folder) and prints, for each operation, the time at
4x divided by the time at 1x, beside the time at 4x. Operations that an index bounds should stay at
1.3 or below; bench/README.md names those that grow with the shop and why.

    python3 bench/scaling.py [build/bench]
"""

import json
import os
import subprocess
import sys
import tempfile

# (what, program, benchmark name, counter holding the routine's own time)
OPERATIONS = [
    ("repair list, first page, two states (count, page and sums)", "repair_list_bench", "BM_search/0", "ms"),
    ("repair list, first page, no state (count, page and sums)", "repair_list_bench", "BM_search/1", "ms"),
    ("repair list, last page", "repair_list_bench", "BM_last_page", "ms"),
    ("saving a new repair order", "repair_order_bench", "BM_save_new_order", "program_us"),
    ("auditing a repair order", "repair_order_bench", "BM_audit_order", "program_us"),
    ("customer history by phone fragment", "customer_history_bench", "BM_repair_history/1", "history_ms"),
    ("stock on hand, first page", "stock_bench", "BM_stock_on_hand", "program_us"),
    ("receivables list", "receivables_bench", "BM_receivables", "program_us"),
    ("drawing a repair-order number", "numbering_bench", "BM_next_document_number/0", "program_us"),
    ("quick search for an order number", "repair_list_bench", "BM_quick_search/0", "ms"),
    ("quick search for a customer-name fragment", "repair_list_bench", "BM_quick_search/1", "ms"),
    ("quick search for a common surname, page", "repair_list_bench", "BM_quick_search/2", "ms"),
    ("quick search for a common surname, count final", "repair_list_bench", "BM_quick_search/2", "ms_counted"),
    ("quick search for a digit, page", "repair_list_bench", "BM_quick_search/3", "ms"),
    ("quick search for a digit, count final", "repair_list_bench", "BM_quick_search/3", "ms_counted"),
    # Texts whose matches sit together in a range of IDs, or whose every key is common.
    ("quick search for a year's order-number prefix \"wx2024\", page", "repair_list_bench", "BM_quick_search/4", "ms"),
    ("quick search for a year's order-number prefix \"wx2024\", count final", "repair_list_bench",
     "BM_quick_search/4", "ms_counted"),
    ("quick search for a phone fragment \"1391\", page", "repair_list_bench", "BM_quick_search/5", "ms"),
    ("quick search for a phone fragment \"1391\", count final", "repair_list_bench", "BM_quick_search/5",
     "ms_counted"),
    ("quick search for a model fragment \"kf-3\", page", "repair_list_bench", "BM_quick_search/6", "ms"),
    ("quick search for a model fragment \"kf-3\", count final", "repair_list_bench", "BM_quick_search/6",
     "ms_counted"),
    ("quick search \"wx2024\", 下页", "repair_list_bench", "BM_quick_search_next_page/4", "ms"),
    # Common words and a single common character, counted through the index.
    ("quick search for a common word \"街\", count final", "repair_list_bench", "BM_quick_search/7", "ms_counted"),
    ("quick search for a common word \"保内\", count final", "repair_list_bench", "BM_quick_search/10",
     "ms_counted"),
    ("quick search for a common character \"路\", count final", "repair_list_bench", "BM_quick_search/19",
     "ms_counted"),
    ("business summary, the business day", "statistics_bench", "business_summary_day/1", "program_us"),
    ("business summary, a year", "statistics_bench", "business_summary/0", "program_us"),
    ("year report 货品物料往来明细, first rows", "statistics_bench", "report_line_detail_first_rows", "program_us"),
    ("year report 货品物料往来明细, every line's place", "statistics_bench", "report_line_detail_all_lines",
     "program_us"),
    ("year report 货品物料往来明细, sorted by 单号", "statistics_bench", "report_line_detail_sort_number",
     "program_us"),
]
BOUND = 1.3


def run(folder, program, names, scale):
    """The counters of each benchmark of `names` in `program` at a scale."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "out.json")
        env = dict(os.environ, KORVEL_SHOP_SCALE=str(scale), QT_QPA_PLATFORM="offscreen")
        pattern = "^(" + "|".join(names) + ")$"
        subprocess.run([os.path.join(folder, program), "--benchmark_filter=" + pattern,
                        "--benchmark_out=" + out, "--benchmark_out_format=json"],
                       env=env, check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            return {b["name"]: b for b in json.load(f)["benchmarks"]}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "bench")
    by_program = {}
    for _, program, name, _ in OPERATIONS:
        by_program.setdefault(program, []).append(name)
    times = {1: {}, 4: {}}
    for scale in (1, 4):
        for program, names in by_program.items():
            times[scale][program] = run(folder, program, names, scale)
    print("cost at 4x the shop against 1x:")
    for what, program, name, counter in OPERATIONS:
        small = times[1][program].get(name, {}).get(counter)
        large = times[4][program].get(name, {}).get(counter)
        if not small or not large:
            print(f"  {what}: not measured")
            continue
        ratio = large / small
        mark = "" if ratio <= BOUND else "   (grows with the shop: see bench/README.md)"
        at_4x = large / 1000 if counter.endswith("_us") else large
        # Three significant figures, never in exponent form.
        shown = f"{at_4x:.0f}" if at_4x >= 100 else f"{at_4x:.3g}"
        print(f"  {what}: {ratio:.2f}x, {shown} ms at 4x{mark}")


if __name__ == "__main__":
    main()
