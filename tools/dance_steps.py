#!/usr/bin/env python3
"""The character's dance over 20 s of the program's clock, from its own
record of the latest steps (the test state's "dance_steps", each the step's
time and its beat's time): prints the figures, with what the character said
and when it heard its own sound or no music, and, with checks named, holds
the steps to them.

  dance_steps.py PORT [--after MS] [--seconds S] [CHECK...]

The stretch begins at the first state with a beat, or with --after at the
first step later than MS on the program's clock. The state is read once
after the stretch: a read wakes the program's loop, which would dance a
step it had overslept.

Checks (the exit code is 1 when one fails):
  window      each step within its beat's window: from the beat less the
              45 ms lead to 0.35 of the dance interval after that
  median=MS   the median lateness at most MS
  own         each step for a beat of its own (consecutive steps' beats at
              least half an interval apart), at most one step a beat
  least=N     at least N steps
  no-stop     no two steps more than two intervals apart
  even=P      at least P % of the steps 0.8 to 1.2 intervals after the one
              before
"""
import json
import sys
import time
import urllib.request

LEAD_MS = 45
WINDOW = 0.35


def read_state(port, what="state"):
    with urllib.request.urlopen("http://127.0.0.1:%s/test/%s" % (port, what), timeout=10) as answer:
        return json.loads(answer.read())


def spread(values):
    values = sorted(values)
    if not values:
        return "-"
    p90 = values[min(len(values) - 1, (len(values) * 9) // 10)]
    return "%d, median %d, p90 %d, to %d" % (values[0], values[len(values) // 2], p90, values[-1])


def main(argv):
    port = argv[1]
    after = None
    seconds = 20
    checks = []
    args = argv[2:]
    while args:
        arg = args.pop(0)
        if arg == "--after":
            after = int(args.pop(0))
        elif arg == "--seconds":
            seconds = int(args.pop(0))
        else:
            checks.append(arg)
    span_ms = seconds * 1000
    give_up = time.monotonic() + 120 + seconds  # a hang only
    s = read_state(port)
    if after is None:
        while not s["beat"] and time.monotonic() < give_up:
            time.sleep(0.05)
            s = read_state(port)
        start_ms = s["now_ms"]
    else:
        firsts = [at for at, _ in s["dance_steps"] if at > after]
        while not firsts and time.monotonic() < give_up:
            time.sleep(0.05)
            s = read_state(port)
            firsts = [at for at, _ in s["dance_steps"] if at > after]
        start_ms = (firsts[0] if firsts else s["now_ms"]) - 1
    period = 60000 / s["bpm"] if s["bpm"] > 0 else 500
    interval = 2 * period if period < 380 else period
    end_ms = start_ms + span_ms
    time.sleep(max(0.0, (end_ms - s["now_ms"]) / 1000) + 0.3)
    s = read_state(port)
    while s["now_ms"] <= end_ms and time.monotonic() < give_up:
        time.sleep(0.2)
        s = read_state(port)
    if s["bpm"] > 0:  # the tempo the stretch ended on
        period = 60000 / s["bpm"]
        interval = 2 * period if period < 380 else period
    steps = [(at, beat) for at, beat in s["dance_steps"] if start_ms < at <= end_ms]
    lates = [at - (beat - LEAD_MS) for at, beat in steps]
    steps_apart = [b[0] - a[0] for a, b in zip(steps, steps[1:])]
    beats_apart = [b[1] - a[1] for a, b in zip(steps, steps[1:])]
    even = [d for d in steps_apart if 0.8 * interval <= d <= 1.2 * interval]
    even_percent = 100 * len(even) / len(steps_apart) if steps_apart else 0
    most_steps = round(span_ms / interval) + 1
    print("%d of %d beats in %d s (interval %.0f ms), late by %s ms (window %.0f);"
          " steps %s ms apart, %.0f %% within 0.8 to 1.2 intervals; their beats %s ms apart" % (
              len(steps), round(span_ms / interval), seconds, interval, spread(lates),
              WINDOW * interval, spread(steps_apart), even_percent, spread(beats_apart)))
    # What pauses a dance, all the program keeps: the character's own sound
    # is silence to its listener (what it said: seen at, bubble to, text;
    # when it heard itself), and so is a gap in the music.
    heard = read_state(port, "heard")
    said = ['%d to %d ms "%s"' % (at, until, text) for at, until, text in heard["said"]]
    own = ", ".join("%d to %d ms" % (a, b) for a, b in heard["own_sound_ms"]) or "never"
    unheard = ", ".join("%d to %d ms" % (a, b) for a, b in heard["no_music_ms"]) or "never"
    print("the stretch %d to %d ms; lately it said: %s; it heard its own sound: %s;"
          " no music for over a second: %s" % (start_ms, end_ms, "; ".join(said) or "nothing", own, unheard))

    failed = []
    for check in checks:
        name, _, value = check.partition("=")
        if name == "window":
            for i, (at, beat) in enumerate(steps):
                late = at - (beat - LEAD_MS)
                if not 0 <= late <= WINDOW * interval:
                    before = ("step %d ms and beat %d ms before" % (at - steps[i - 1][0], beat - steps[i - 1][1])
                              if i > 0 else "none before")
                    failed.append("late by %d ms: the step at %d ms for the beat at %d ms (%s)" % (
                        late, at, beat, before))
        elif name == "median":
            median = sorted(lates)[len(lates) // 2] if lates else None
            if median is None or median > float(value):
                failed.append("median lateness %s ms, allowed %s" % (median, value))
        elif name == "own":
            for a, b in zip(steps, steps[1:]):
                if b[1] - a[1] < interval / 2:
                    failed.append("the steps at %d and %d ms danced beats %d ms apart" % (a[0], b[0], b[1] - a[1]))
            if len(steps) > most_steps:
                failed.append("%d steps, at most %d allowed" % (len(steps), most_steps))
        elif name == "least":
            if len(steps) < int(value):
                failed.append("%d steps, at least %s wanted" % (len(steps), value))
        elif name == "no-stop":
            for a, b in zip(steps, steps[1:]):
                if b[0] - a[0] > 2 * interval:
                    failed.append("a stop: no step from %d to %d ms (%d ms)" % (a[0], b[0], b[0] - a[0]))
        elif name == "even":
            if even_percent < float(value):
                failed.append("%.0f %% of the steps within 0.8 to 1.2 intervals, at least %s wanted" % (
                    even_percent, value))
        else:
            failed.append("unknown check %s" % check)
    for line in failed:
        print("  " + line)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
