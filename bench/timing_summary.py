"""Summarises hyperfine's JSON exports of several rounds of the same commands, matched by their
names (a round may run them in another order), and prints one line per command, in the order
of the first round:

  median_ms q1_ms q3_ms runs ratio ratio_low ratio_high cpu_ratio

  median, q1, q3  the wall time of all the command's runs pooled, in milliseconds, with its
                  quartiles as the spread
  ratio           the command's median over the median of the base command (the first of
                  the first round unless --base gives another index), taken within each round, then the median of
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
            results = json.load(export)["results"]
        if not rounds:
            names = [result["command"] for result in results]
        rounds.append({result["command"]: result for result in results})
    base_name = names[base]

    def cpu(result):
        return result["user"] + result["system"]

    for name in names:
        times = [time for results in rounds for time in results[name]["times"]]
        q1, median, q3 = statistics.quantiles(times, n=4, method="inclusive")
        ratios = [results[name]["median"] / results[base_name]["median"] for results in rounds]
        cpu_ratios = [cpu(results[name]) / cpu(results[base_name]) for results in rounds]
        print(f"{median * 1e3:.2f} {q1 * 1e3:.2f} {q3 * 1e3:.2f} {len(times)} "
              f"{statistics.median(ratios):.2f} {min(ratios):.2f} {max(ratios):.2f} "
              f"{statistics.median(cpu_ratios):.2f}")


if __name__ == "__main__":
    main()
