#!/usr/bin/env python3
"""kicks.py BPM SECONDS FILE: one continuous file of kicks in noise at BPM,
16-bit samples at 16 kHz, as a user's music plays (no gap between beats)."""
import math
import random
import struct
import sys

bpm, seconds, path = float(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
random.seed(7)
beat = 60 / bpm
samples = []
for i in range(16000 * seconds):
    t = math.fmod(i / 16000, beat)
    samples.append(int((random.random() - 0.5) * 3000
                       + 20000 * math.exp(-t * 30) * math.sin(2 * math.pi * 60 * t)))
with open(path, "wb") as out:
    out.write(struct.pack("<%dh" % len(samples), *samples))
