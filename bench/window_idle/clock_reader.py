#!/usr/bin/env python3
"""The idle bench's one reader of clocks, started before any timed window so
that no process starts inside a window or at its edges.

Reads commands on stdin, one a line:
  watch NAME ROLE PID[,PID...] [SOURCE]
                                ROLE: program, x or sound (a sound server may
                                be several processes, counted together). A
                                program's SOURCE of presents: port:N (GET
                                /test/state) or file:PATH (SIGUSR1, then
                                "presents N").
  window STATE SECONDS          one timed window; prints its figures and
                                "done", then waits for the next command.
Per window, for each NAME: "total STATE NAME cpu% x% sound% wakeups/s
main-thread-wakeups/s presents/s rss-MB threads beats-danced", then for each program
thread "thread STATE NAME TID COMM cpu% wakeups/s". Every CPU clock and the
monotonic clock are read in one pass at each edge; presents are asked for
just outside them, since asking costs the program a request. Threads are
read each second, so that one that ends keeps what it had.
"""

import http.client
import os
import re
import signal
import sys
import time

POLL_S = 1.0
PRESENTS_WAIT_S = 2.0


def process_cpu_ns(pid):
    # The process's CPU clock keeps the time of threads that have ended.
    return time.clock_gettime_ns(((~pid) << 3) | 2)


def cpu_ns_or_zero(pid):
    try:
        return process_cpu_ns(pid)
    except OSError:
        return 0


def read(path):
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return None


def thread_sample(pid, tid):
    """(cpu ns, voluntary switches, name) of one thread, or None once gone."""
    sched = read(f"/proc/{pid}/task/{tid}/schedstat")
    status = read(f"/proc/{pid}/task/{tid}/status")
    if sched is None or status is None:
        return None
    switches = re.search(r"^voluntary_ctxt_switches:\s*(\d+)", status, re.M)
    name = re.search(r"^Name:\s*(.*)$", status, re.M)
    return int(sched.split()[0]), int(switches.group(1)), name.group(1)


def threads_of(pid):
    if pid is None:
        return []
    try:
        return [int(t) for t in os.listdir(f"/proc/{pid}/task")]
    except OSError:
        return []


class Watched:
    def __init__(self, name):
        self.name = name
        self.pids = {}  # role -> [pid, ...]
        self.source = None

    @property
    def program(self):
        return self.pids.get("program", [None])[0]

    def counts(self):
        """(pictures presented, beats danced) so far."""
        kind, _, where = (self.source or "").partition(":")
        if kind == "port":
            return self.counts_by_web(int(where))
        if kind == "file":
            return self.presents_by_signal(where), 0
        return 0, 0

    def counts_by_web(self, port):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        connection.request("GET", "/test/state")
        body = connection.getresponse().read().decode()
        connection.close()

        def number(key):
            found = re.search(f'"{key}":(\\d+)', body)
            return int(found.group(1)) if found else 0
        return number("updates"), number("beats_danced")

    def presents_by_signal(self, path):
        before = (read(path) or "").count("presents")
        os.kill(self.program, signal.SIGUSR1)
        deadline = time.monotonic() + PRESENTS_WAIT_S
        while time.monotonic() < deadline:
            text = read(path) or ""
            if text.count("presents") > before:
                return int(re.findall(r"^presents (\d+)", text, re.M)[-1])
            time.sleep(0.01)
        return 0


class Window:
    """One timed window over every watched program."""

    def __init__(self, watched):
        self.watched = watched
        self.first = {}  # (name, tid) -> sample at the start, or zeros for a newcomer
        self.last = {}

    def poll(self, at_start=False):
        for w in self.watched.values():
            pid = w.program
            for tid in threads_of(pid):
                sample = thread_sample(pid, tid)
                if sample is None:
                    continue
                key = (w.name, tid)
                self.last[key] = sample
                if key not in self.first:
                    self.first[key] = sample if at_start else (0, 0, sample[2])

    def clocks(self):
        """Every CPU clock and the monotonic clock, in one pass."""
        cpu = {}
        for w in self.watched.values():
            for role, pids in w.pids.items():
                cpu[(w.name, role)] = sum(map(cpu_ns_or_zero, pids))
        return time.monotonic_ns(), cpu

    def run(self, state, seconds):
        counts0 = {n: w.counts() for n, w in self.watched.items()}
        t0, cpu0 = self.clocks()
        self.poll(at_start=True)
        end = t0 + int(seconds * 1e9)
        while (left := end - time.monotonic_ns()) > 0:
            time.sleep(min(POLL_S, left / 1e9))
            self.poll()
        t1, cpu1 = self.clocks()
        counts1 = {n: w.counts() for n, w in self.watched.items()}
        secs = (t1 - t0) / 1e9
        for n, w in self.watched.items():
            (presents0, beats0), (presents1, beats1) = counts0[n], counts1[n]
            self.report(state, w, secs, cpu0, cpu1, presents1 - presents0, beats1 - beats0)

    def report(self, state, w, secs, cpu0, cpu1, presents, beats):
        def share(role):  # % of one core
            key = (w.name, role)
            return (cpu1[key] - cpu0[key]) / secs / 1e7 if key in cpu1 else 0.0

        rows, all_wakeups, main_wakeups = [], 0, 0
        for (name, tid), (cpu, switches, comm) in sorted(self.last.items()):
            if name != w.name:
                continue
            first_cpu, first_switches, _ = self.first[(name, tid)]
            wakeups = switches - first_switches
            all_wakeups += wakeups
            if tid == w.program:
                main_wakeups = wakeups
            rows.append(f"thread {state} {name} {tid} {comm.replace(' ', '_')} "
                        f"{(cpu - first_cpu) / secs / 1e7:.3f} {wakeups / secs:.1f}")
        status = read(f"/proc/{w.program}/status") or ""
        rss = re.search(r"^VmRSS:\s*(\d+)", status, re.M)
        threads = re.search(r"^Threads:\s*(\d+)", status, re.M)
        print(f"total {state} {w.name} {share('program'):.3f} {share('x'):.3f} "
              f"{share('sound'):.3f} {all_wakeups / secs:.1f} {main_wakeups / secs:.1f} "
              f"{presents / secs:.1f} {int(rss.group(1)) / 1024 if rss else 0:.1f} "
              f"{threads.group(1) if threads else 0} {beats}")
        for row in rows:
            print(row)


def main():
    watched = {}
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "watch":
            name, role = words[1], words[2]
            pids = [int(pid) for pid in words[3].split(",")]
            w = watched.setdefault(name, Watched(name))
            w.pids[role] = pids
            if len(words) > 4:
                w.source = words[4]
        elif words[0] == "window":
            Window(watched).run(words[1], float(words[2]))
            print("done", flush=True)


if __name__ == "__main__":
    main()
