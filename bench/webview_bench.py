#!/usr/bin/env python3
"""The program against a bare WebKitGTK program (bare_webview.cpp), both
loading the stand-in service's /desktop page over HTTPS, started the way the
e2e tests start the program (tests/e2e/harness.py: a temporary home, the test
CA in a private mount namespace). Runs alternate, in pairs of which every
other one starts with the program, and each begins once every process of the
one before has ended; per run:

- start: from just before exec to the page's load event, split at the start
  of the page's navigation (the engine's own start up to then, the page's
  load after it);
- memory: the RSS of the whole process tree (the program and WebKit's
  processes), summed, 1 s after that load; beside it the same without the
  frames in flight (PAINT_BUFFERS) and the PSS, which counts shared pages once
  (among every process of the machine that maps them, other programs' too);
- bridge: milliseconds per desktop_ready call, one at a time and in a burst
  of calls all in flight at once, the median of several bursts (the bare
  program echoes each call).

It prints every run, the medians and the program's figures against the bare
program's. It is a benchmark: it fails only when a run does not come up.
Run it through compare_webview.sh, which gives it a display, a session bus and
a network namespace of its own (the stand-in's ports are fixed), and with
--cpus, puts itself, the stand-in and the display on the other CPUs.
"""
import argparse
import os
import pathlib
import statistics
import sys
import time

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))
import harness  # noqa: E402

PAGE_PATH = "/desktop"


class Run(harness.Desktop):
    def __init__(self, environment, binary, args, cpus):
        self.cpus = cpus
        self.started = time.time()
        super().__init__(environment, binary=binary, args=args)

    def command(self):
        pinned = ["taskset", "-c", self.cpus] if self.cpus else []
        return pinned + super().command()


def process_tree(root):
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    tree, todo = [], [root]
    while todo:
        pid = todo.pop()
        tree.append(pid)
        todo.extend(children.get(pid, []))
    return tree


def kib_of(path, key):
    try:
        for line in pathlib.Path(path).read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


# Frames on their way to the screen: WebKit's shared buffers and the X
# server's shared images. Whether one is mapped 1 s after the load depends on
# when the last paint happened, in either program, by some 4 MiB each.
PAINT_BUFFERS = ("/memfd:WebKitSharedMemory", "/SYSV")


def paint_buffers_kib(pid):
    total, counting = 0, False
    try:
        lines = pathlib.Path(f"/proc/{pid}/smaps").read_text().splitlines()
    except OSError:
        return 0
    for line in lines:
        fields = line.split()
        if len(fields) >= 5 and "-" in fields[0] and ":" in fields[3]:
            counting = len(fields) > 5 and fields[5].startswith(PAINT_BUFFERS)
        elif counting and fields and fields[0] == "Rss:":
            total += int(fields[1])
    return total


def memory_mib(root):
    """RSS and PSS of the tree, RSS without paint buffers, and the RSS of each process by name (MiB)."""
    tree = process_tree(root)
    each = {}
    for pid in tree:
        try:
            name = pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
        except OSError:
            continue
        each[name] = each.get(name, 0) + kib_of(f"/proc/{pid}/status", "VmRSS") / 1024
    rss = sum(kib_of(f"/proc/{pid}/status", "VmRSS") for pid in tree)
    pss = sum(kib_of(f"/proc/{pid}/smaps_rollup", "Pss") for pid in tree)
    paint = sum(paint_buffers_kib(pid) for pid in tree)
    return rss / 1024, pss / 1024, (rss - paint) / 1024, each


def wait_until_gone(pids, timeout=10.0):
    """Until none of the processes runs (a zombie has ended), so that the
    next run does not share the machine with the last one's teardown."""
    def running(pid):
        try:
            return pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] != "Z"
        except OSError:
            return False
    deadline = time.monotonic() + timeout
    while any(running(pid) for pid in pids) and time.monotonic() < deadline:
        time.sleep(0.01)


def one_run(environment, service, binary, args, options):
    service.set_mode("ready")
    with service.lock:
        service.reports.clear()
        service.actions.clear()
    run = Run(environment, binary, args, options.cpus)
    try:
        loaded = harness.wait_for("the page's load event", lambda: service.reports_of("load_event"), 60)[0]
        start_ms = loaded["at"] - run.started * 1000
        navigation_ms = loaded["navigation_at"] - run.started * 1000
        time.sleep(max(0.0, loaded["at"] / 1000 + 1.0 - time.time()))
        rss, pss, unpainted, processes = memory_mib(run.process.pid)
        harness.wait_for("the page's first call", lambda: service.reports_of("desktop_ready"), 30)
        service.queue(kind="bridge_timing", command="desktop_ready", sequential=options.calls, burst=options.burst,
                      bursts=options.bursts)
        timing = harness.wait_for("the bridge timing", lambda: service.reports_of("bridge_timing"), 120)[0]
        if timing["failed"]:
            raise AssertionError(f"{timing['failed']} bridge calls failed in {binary}")
        return {"start_ms": start_ms, "navigation_ms": navigation_ms, "page_ms": start_ms - navigation_ms,
                "rss_mib": rss, "pss_mib": pss, "unpainted_mib": unpainted, "processes": processes,
                "sequential_ms": timing["sequential_ms"], "burst_ms": timing["burst_ms"]}
    finally:
        tree = process_tree(run.process.pid)
        run.stop()
        wait_until_gone(tree)


FIGURES = [("start_ms", "exec -> load", "ms"), ("navigation_ms", "  exec -> navigation", "ms"),
           ("page_ms", "  navigation -> load", "ms"), ("rss_mib", "tree RSS", "MiB"),
           ("unpainted_mib", "  without paint bufs", "MiB"), ("pss_mib", "tree PSS", "MiB"),
           ("sequential_ms", "one call at a time", "ms/call"), ("burst_ms", "burst", "ms/call")]


def report(runs, burst):
    """Medians of each side, the program's median against the bare one's, and
    the median of the run pairs' own ratios (or differences), which the
    machine's load sways less when it changes slowly."""
    def shown(values):
        return " ".join(f"{v:.2f}" if v < 10 else f"{v:.0f}" for v in values)

    print()
    print(f"{'figure':<20} {'bare (median)':>14} {'program (median)':>17}  against bare  by pairs     "
          "program runs / bare runs")
    for key, label, unit in FIGURES:
        bare = [r[key] for r in runs["bare"]]
        ours = [r[key] for r in runs["program"]]
        b, o = statistics.median(bare), statistics.median(ours)
        if key.endswith("_mib"):
            against = f"{o - b:+.1f} {unit}"
            pairs = f"{statistics.median(x - y for x, y in zip(ours, bare)):+.1f} {unit}"
        else:
            against = f"{o / b:.2f}x"
            pairs = f"{statistics.median(x / y for x, y in zip(ours, bare)):.2f}x"
        name = label if key != "burst_ms" else f"{burst} at once"
        print(f"{name:<20} {b:>10.2f} {unit:<3} {o:>13.2f} {unit:<3}  {against:<12}  {pairs:<12} "
              f"{shown(ours)} / {shown(bare)}")
    # Where the memory is: the UI process against the bare one, WebKit's processes by name.
    def process_median(side, own):
        return statistics.median(
            sum(mib for name, mib in r["processes"].items() if name.startswith("WebKit") != own) for r in runs[side])
    for label, own in (("  UI process RSS", True), ("  WebKit's RSS", False)):
        b, o = process_median("bare", own), process_median("program", own)
        print(f"{label:<20} {b:>10.2f} MiB {o:>13.2f} MiB  {o - b:+.1f} MiB")


def cpu_list(text):
    """The CPUs of a taskset list such as 4-7 or 0,2-3."""
    cpus = set()
    for part in text.split(","):
        low, _, high = part.partition("-")
        cpus.update(range(int(low), int(high or low) + 1))
    return cpus


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--other-cpus":
        # For compare_webview.sh: this process's CPUs that the list leaves out.
        print(",".join(map(str, sorted(os.sched_getaffinity(0) - cpu_list(sys.argv[2])))))
        return
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", required=True, help="tnw-zun-desktop of a -DZUN_E2E=ON build")
    parser.add_argument("--bare", required=True, help="bare_webview of the same build")
    parser.add_argument("--runs", type=int, default=5, help="runs of each program, alternating (default 5)")
    parser.add_argument("--calls", type=int, default=300, help="calls made one at a time (default 300)")
    parser.add_argument("--burst", type=int, default=300, help="calls in flight at once (default 300)")
    parser.add_argument("--bursts", type=int, default=5, help="bursts per run, of which the median counts (default 5)")
    parser.add_argument("--warm-up", type=int, default=1, help="uncounted runs of each first (default 1)")
    parser.add_argument("--cpus", help="pin both programs to these CPUs (taskset -c LIST)")
    parser.add_argument("--verbose", action="store_true", help="the RSS of each process of every run")
    options = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        sys.exit("webview_bench: no X display (run it through compare_webview.sh)")
    environment = harness.Environment()
    url = f"{harness.SERVICE_ORIGIN}{PAGE_PATH}"
    runs = {"bare": [], "program": []}
    try:
        sides = (("bare", options.bare, [url]), ("program", options.program, []))
        for index in range(-options.warm_up, options.runs):
            # Every other pair the other way round: neither side always runs
            # first, after the same side's teardown.
            for side, binary, args in (sides if index % 2 == 0 else sides[::-1]):
                figures = one_run(environment, environment.service, binary, args, options)
                if index < 0:
                    continue  # caches warm, not counted
                runs[side].append(figures)
                print(f"run {index + 1} {side:<8} start {figures['start_ms']:7.1f} ms"
                      f" (navigation at {figures['navigation_ms']:5.0f})  rss {figures['rss_mib']:6.1f} MiB"
                      f" ({figures['unpainted_mib']:5.1f} without paint buffers)  pss {figures['pss_mib']:6.1f} MiB"
                      f"  one at a time {figures['sequential_ms']:.3f} ms  burst {figures['burst_ms']:.3f} ms",
                      flush=True)
                if options.verbose:
                    print("    rss by process: " + ", ".join(f"{name} {mib:.1f} MiB"
                                                          for name, mib in sorted(figures["processes"].items())))
    finally:
        environment.close()
    report(runs, options.burst)


if __name__ == "__main__":
    main()
