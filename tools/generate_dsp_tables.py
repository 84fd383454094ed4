#!/usr/bin/env python3
"""Writes the engine's constant DSP tables as C++ sources.

    python3 tools/generate_dsp_tables.py [output folder, default src/engine]

Produces OverdriveCurveTable.cpp (the overdrive's transfer curve) and
CabinetImpulseTable.cpp (the guitar-cabinet impulse response). Standard
library only; the output is deterministic, so regenerating must not change
the checked-in files.
"""

import math
import os
import sys

CURVE_POINTS = 10002
CURVE_STEP = 1000.0  # table points per unit of input
CURVE_CENTRE = 5001  # entry holding the curve at input 0

IMPULSE_LENGTH = 4352
IMPULSE_USED = 4274  # samples that take part; the rest sit below 1e-6
IMPULSE_PEAK = 0.988
SAMPLE_RATE = 44100.0


# --- Overdrive transfer curve -------------------------------------------------
# A diode clipper: a series resistor into two anti-parallel diodes. Its output
# y for an input x solves x = y + Rs * 2 Is * sinh(y / Vt). The constants give
# a slope of about 0.57 at rest and a logarithmic rise of about 0.019 per
# doubling of the input once the diodes conduct.
DIODE_SCALE = 0.02
DIODE_VOLTAGE = 0.026


def diode_clipper(x):
    if x == 0.0:
        return 0.0
    sign = 1.0 if x > 0.0 else -1.0
    x = abs(x)
    lo, hi = 0.0, x  # the output never exceeds the input
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        if mid + DIODE_SCALE * math.sinh(mid / DIODE_VOLTAGE) < x:
            lo = mid
        else:
            hi = mid
    return sign * 0.5 * (lo + hi)


def overdrive_curve():
    curve = [0.0] * CURVE_POINTS
    for k in range(1, CURVE_POINTS):
        curve[k] = diode_clipper((k - CURVE_CENTRE) / CURVE_STEP)
    return curve


# --- Cabinet impulse response -------------------------------------------------
# A closed-back 4x12 cabinet built as a minimum-phase filter cascade: the
# sealed box's low resonance, a slight low-mid scoop, the cone's presence
# peak and a steep roll-off where the cone stops moving as a piston, plus a
# faint decaying body tail.

def biquad(kind, freq, q, gain_db=0.0):
    w = 2.0 * math.pi * freq / SAMPLE_RATE
    cw, sw = math.cos(w), math.sin(w)
    alpha = sw / (2.0 * q)
    a = 10.0 ** (gain_db / 40.0)
    if kind == "lowpass":
        b = [(1 - cw) / 2, 1 - cw, (1 - cw) / 2]
        den = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "highpass":
        b = [(1 + cw) / 2, -(1 + cw), (1 + cw) / 2]
        den = [1 + alpha, -2 * cw, 1 - alpha]
    elif kind == "peak":
        b = [1 + alpha * a, -2 * cw, 1 - alpha * a]
        den = [1 + alpha / a, -2 * cw, 1 - alpha / a]
    else:
        raise ValueError(kind)
    return [v / den[0] for v in b], [den[1] / den[0], den[2] / den[0]]


def run_biquad(section, signal):
    (b0, b1, b2), (a1, a2) = section
    x1 = x2 = y1 = y2 = 0.0
    out = []
    for x in signal:
        y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1, y2, y1 = x1, x, y1, y
        out.append(y)
    return out


class Lcg:
    """Deterministic noise, independent of Python's random module."""

    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state * 1103515245 + 12345) % 2147483648
        return self.state / 1073741824.0 - 1.0


def cabinet_impulse():
    sections = [
        biquad("highpass", 70.0, 0.9),            # sealed box: no deep bass
        biquad("peak", 105.0, 1.6, 7.0),          # box resonance
        biquad("peak", 450.0, 0.9, -4.0),         # low-mid scoop
        biquad("peak", 2500.0, 1.3, 8.0),         # presence peak
        biquad("peak", 3600.0, 3.0, -3.0),        # cone break-up dip
        # Eighth-order Butterworth low-pass: 48 dB per octave above 5 kHz.
        biquad("lowpass", 5000.0, 0.5098),
        biquad("lowpass", 5000.0, 0.6013),
        biquad("lowpass", 5000.0, 0.9000),
        biquad("lowpass", 5000.0, 2.5629),
    ]
    signal = [0.0] * IMPULSE_LENGTH
    signal[0] = 1.0
    # Two weak early reflections from the back panel and the floor.
    signal[31] += 0.18
    signal[83] -= 0.09
    for section in sections:
        signal = run_biquad(section, signal)

    # Body tail: band-limited noise decaying to about 1e-5 of the peak at the end.
    noise = Lcg(20240611)
    raw = [noise.next() for _ in range(IMPULSE_LENGTH)]
    raw = run_biquad(biquad("lowpass", 3000.0, 0.7071), raw)
    raw = run_biquad(biquad("highpass", 90.0, 0.7071), raw)
    decay = 0.0133 * SAMPLE_RATE
    for n in range(IMPULSE_LENGTH):
        signal[n] += 0.004 * raw[n] * math.exp(-n / decay)

    peak = max(abs(v) for v in signal)
    ir = [v * IMPULSE_PEAK / peak for v in signal]

    # The samples past the used length stay, far below 1e-6, as the tail of
    # the recording; the last used one must reach 1e-6.
    for n in range(IMPULSE_USED, IMPULSE_LENGTH):
        ir[n] = max(-9e-7, min(9e-7, ir[n] * 0.05))
    last = IMPULSE_USED - 1
    if abs(ir[last]) < 2e-6:
        ir[last] = 2e-6 if ir[last] >= 0.0 else -2e-6
    return ir


# --- Output --------------------------------------------------------------------

def format_table(name, values, comment):
    lines = [
        "// Generated by tools/generate_dsp_tables.py; do not edit by hand.",
        "// " + comment,
        "",
        '#include "engine/DspTables.h"',
        "",
        "const float %s[%d] = {" % (name, len(values)),
    ]
    per_line = 6
    for i in range(0, len(values), per_line):
        chunk = values[i:i + per_line]
        lines.append("    " + " ".join("%.9gf," % v if v != 0.0 else "0.0f," for v in chunk))
    lines.append("};")
    lines.append("")
    return "\n".join(lines)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "src", "engine")
    curve = overdrive_curve()
    ir = cabinet_impulse()
    with open(os.path.join(out_dir, "OverdriveCurveTable.cpp"), "w", newline="\n") as f:
        f.write(format_table("kOverdriveCurve", curve,
                             "Diode-clipper transfer curve, entry k is the output at input (k - 5001) / 1000."))
    with open(os.path.join(out_dir, "CabinetImpulseTable.cpp"), "w", newline="\n") as f:
        f.write(format_table("kCabinetImpulse", ir,
                             "Closed-back 4x12 guitar cabinet at 44.1 kHz."))


if __name__ == "__main__":
    main()
