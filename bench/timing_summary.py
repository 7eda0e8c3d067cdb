"""Summarises hyperfine's JSON exports of several rounds of the same commands, in the same
order, and prints one line per command:

  median_ms q1_ms q3_ms runs ratio ratio_low ratio_high cpu_ratio

  median, q1, q3  the wall time of all the command's runs pooled, in milliseconds, with its
                  quartiles as the spread
  ratio           the command's median over the median of the base command (the first one
                  unless --base says otherwise), taken within each round, then the median of
                  those per-round ratios; low and high are the least and greatest of them.
                  Rounds alternate the commands, so drift in the machine's load between
                  rounds does not pass for a difference between them
  cpu_ratio       the same for user plus system time per run (hyperfine keeps only its mean)

  timing_summary.py [--base INDEX] ROUND.json...
"""

import json
import statistics
import sys


def main():
    arguments = sys.argv[1:]
    base = 0
    if arguments[0] == "--base":
        base = int(arguments[1])
        arguments = arguments[2:]
    rounds = []
    for path in arguments:
        with open(path, encoding="utf-8") as export:
            rounds.append(json.load(export)["results"])

    for index in range(len(rounds[0])):
        times = [time for results in rounds for time in results[index]["times"]]
        q1, median, q3 = statistics.quantiles(times, n=4, method="inclusive")
        ratios = [results[index]["median"] / results[base]["median"] for results in rounds]
        cpu_ratios = [(results[index]["user"] + results[index]["system"]) /
                      (results[base]["user"] + results[base]["system"]) for results in rounds]
        print(f"{median * 1e3:.2f} {q1 * 1e3:.2f} {q3 * 1e3:.2f} {len(times)} "
              f"{statistics.median(ratios):.2f} {min(ratios):.2f} {max(ratios):.2f} "
              f"{statistics.median(cpu_ratios):.2f}")


if __name__ == "__main__":
    main()
