#!/usr/bin/env python3
"""Reads the figure lines of a benchmark run and prints one Markdown table of every figure
against its goal. Usage: bench_summary.py LOG [FAILED-BENCHMARK...]"""
import datetime
import os
import platform
import re
import sys

FIGURE = re.compile(r"^\[figure\] (\S+) (\S+) = (\S+) \((lower|higher) is better\): (.*)$")

# key: (what, goal); a goal is (comparison, limit, unit), or None for a figure kept for reference.
GOALS = {
    "httpdownload-vs-tuned": ("HTTPDownload in an installer / tuned plain libcurl to a file, 256 MiB",
                              ("<=", 1.1, "")),
    "httpdownload-vs-plain": ("HTTPDownload in an installer / plain libcurl at its defaults to a file, 256 MiB",
                              None),
    "cpu-vs-tuned": ("installer's CPU time (user + system) / tuned plain libcurl's, 256 MiB", ("<=", 1.1, "")),
    "empty-httpdownload": ("HTTPDownload of an empty body in an installer, ms: its fixed cost", None),
    "body-vs-tuned": ("what the 256 MiB body adds to HTTPDownload's time / to tuned plain libcurl's", None),
    "body-cpu-vs-tuned": ("CPU time the 256 MiB body adds to the installer / to tuned plain libcurl", None),
    "memory-over-tuned": ("what the download adds to the installer's peak working set, over what it adds "
                          "to tuned plain libcurl's", ("<=", 4, " MiB")),
    "resumed-vs-direct": ("Download command cut half-way and resumed / the same 256 MiB in one piece",
                          ("<=", 1.2, "")),
    "soak-download-over-plain": ("heap a Download /SILENT call leaves in the installer beyond what a plain "
                                 "libcurl plug-in command leaves, 120 calls", ("<=", 8, " KiB a call")),
    "soak-httpdownload-over-plain": ("heap an HTTPDownload call (System::Call ?cu) leaves beyond what a plain "
                                     "libcurl plug-in command leaves, 120 calls", ("<=", 8, " KiB a call")),
    "many-parallel-vs-multi": ("48 × 64 KiB answered 100 ms late: Download /PARALLEL 4, a call's fixed cost "
                               "taken off / plain libcurl 4 at a time in a multi handle", ("<=", 1.15, "")),
    "many-one-by-one-vs-kept-alive": ("the same: Download /PARALLEL 1, a call's fixed cost taken off / plain "
                                      "libcurl one by one on a kept-alive connection", ("<=", 1.05, "")),
    "many-parallel-connections": ("connections Download /PARALLEL 4 opened for 48 files", ("<=", 4, "")),
    "many-one-by-one-connections": ("connections Download /PARALLEL 1 opened for 48 files", ("<=", 1, "")),
    "last-byte-to-return": ("last byte served → HTTPDownload returned", ("<=", 50, " ms")),
    "plain-last-byte-to-return": ("last byte served → plain libcurl download done, file closed", None),
    "engine-vs-tuned": ("Service::Perform, whole reads / tuned plain curl_easy_perform, 256 MiB", ("<=", 1.05, "")),
    "engine-4096-vs-tuned": ("Service::Perform, 4096-byte blocks / tuned plain curl_easy_perform, 256 MiB", None),
    "data-event-cost": ("one data event (observer call, block record, speed-limit query), µs", None),
    "pooled-vs-tuned": ("pooled, whole reads / tuned plain curl_easy_perform, 256 MiB", ("<=", 1.05, "")),
    "pooled-4096-vs-tuned": ("pooled, 4096-byte blocks / tuned plain curl_easy_perform, 256 MiB", None),
    "loner-vs-tuned": ("loner, whole reads / tuned plain curl_easy_perform, 256 MiB", ("<=", 1.05, "")),
    "engine-vs-plain": ("Service::Perform / plain curl_easy_perform at libcurl's defaults, 256 MiB", None),
    "pooled-vs-plain": ("pooled / plain curl_easy_perform at libcurl's defaults, 256 MiB", None),
    "loner-vs-plain": ("loner / plain curl_easy_perform at libcurl's defaults, 256 MiB", None),
    "mirror-refused-extra": ("a first address whose server refuses connections, before its mirror: ms over the "
                             "same Download without one", ("<=", 300, " ms")),
    "mirror-503-vs-request": ("a first address that answers 503, before its mirror / one more request (a "
                              "second pair of one byte)", ("<=", 1.0, "")),
    "proxy-vs-direct": ("Download through the HTTP proxy / directly, 256 MiB", ("<=", 1.2, "")),
    "pooled-vs-loner": ("pooled / loner, 256 MiB", None),
    "background-wait-over-later": ("64 MiB background download started before a 3 s installer step: Wait's return "
                                   "after the later of the step's end and the download's own time, ms",
                                   ("<=", 300, " ms")),
    "background-four-over-one": ("four 32 MiB background downloads at once: what they add to the installer's peak "
                                 "heap over one", ("<=", 4, " MiB")),
    "many-pooled-cold-vs-polled": ("200 × 64 KiB pooled, pool torn down each round / curl_multi_poll",
                                   ("<=", 1.0, "")),
    "many-pooled-warm-vs-polled": ("200 × 64 KiB pooled, pool kept / curl_multi_poll", ("<=", 1.0, "")),
    "idle-cpu": ("idle services manager, CPU over 10 s", ("<=", 0.1, " % of a core")),
    "post-1-thread": ("ActiveObject::Post / mutex+condition queue, 1 thread", (">=", 0.8, "")),
    "post-4-threads": ("ActiveObject::Post / mutex+condition queue, 4 threads", (">=", 0.8, "")),
    "worker-post-1-thread": ("WorkerThread::Post / mutex+condition queue, 1 thread", None),
    "worker-post-4-threads": ("WorkerThread::Post / mutex+condition queue, 4 threads", None),
    "call-round-trip": ("ActiveObject::Call round trip / posted job with a result cell", None),
}
ORDER = list(GOALS)
WHERE = ["native", "wine64", "wine32"]


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return platform.machine()


def verdict(value, goal):
    if goal is None:
        return "—", "(no goal)"
    comparison, limit, unit = goal
    met = value <= limit if comparison == "<=" else value >= limit
    return "%s %g%s" % ("≤" if comparison == "<=" else "≥", limit, unit), "yes" if met else "**no**"


def main():
    log, failed = sys.argv[1], sys.argv[2:]
    rows = []
    for line in open(log, encoding="utf-8", errors="replace"):
        match = FIGURE.match(line.rstrip("\n"))
        if match:
            rows.append(match.groups())
    rows.sort(key=lambda r: (ORDER.index(r[1]) if r[1] in ORDER else len(ORDER), WHERE.index(r[0])
                             if r[0] in WHERE else len(WHERE)))
    print("# Benchmark summary")
    print()
    print("%s UTC, %s, %d cores, %s %s; ratios measured in one run, loopback server" % (
        datetime.datetime.utcnow().strftime("%Y-%m-%d %H:%M"), cpu_model(), os.cpu_count(), platform.system(),
        platform.release()))
    print()
    print("| Figure | Where | Value | Better | Goal | Met |")
    print("|---|---|---|---|---|---|")
    for where, key, value, better, details in rows:
        what, goal = GOALS.get(key, (key, None))
        goal_text, met = verdict(float(value), goal)
        print("| %s | %s | %s | %s | %s | %s |" % (what, where, value, better, goal_text, met))
    missing = [k for k in ORDER if GOALS[k][1] is not None and not any(r[1] == k for r in rows)]
    for key in missing:
        print("| %s | — | not measured | | %s | — |" % (GOALS[key][0], verdict(0, GOALS[key][1])[0]))
    if failed:
        print()
        print("Failed benchmarks: %s" % ", ".join(failed))


if __name__ == "__main__":
    main()
