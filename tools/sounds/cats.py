#!/usr/bin/env python3
"""Synthesizes the cat sounds as raw mono float32 samples on stdout.

Usage: cats.py NAME [RATE]   (NAME from --list; RATE defaults to 44100 Hz)
       cats.py --list           (the sound names, one a line)
       cats.py --effects NAME   (the sox effects that finish NAME)

Voiced sounds are additive: harmonics of a moving fundamental, weighted by a
1/h source and a three-formant envelope that glides between mouth shapes.
Noise comes from a fixed-seed xorshift generator, so every run gives the same
samples. Levels are arbitrary; the caller filters, normalizes and encodes.
"""

import array
import math
import sys

# Mouth shapes: (F1, F2, F3) in Hz. A cat's tract is short, so these sit
# higher than a human's vowels.
SHAPES = {
    "m": (420.0, 1300.0, 3000.0),   # closed, nasal onset
    "e": (750.0, 2400.0, 3700.0),   # "mee"
    "a": (1150.0, 1950.0, 3400.0),  # wide open "aa"
    "o": (800.0, 1300.0, 3100.0),   # rounding "oo"
    "u": (550.0, 1000.0, 2900.0),   # closing "ww"
}
BANDWIDTHS = (260.0, 360.0, 520.0)
FORMANT_GAINS = (1.0, 0.7, 0.35)
BLOCK = 32  # control-rate block, samples


class Noise:
    """xorshift32 white noise in [-1, 1); identical on every platform."""

    def __init__(self, seed):
        self.state = (seed * 2654435761) & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


def curve(points, t):
    """Value of a breakpoint curve [(time, value), ...] at t, eased between
    points so pitch and shape glides have no corners."""
    if t <= points[0][0]:
        return points[0][1]
    for (t0, v0), (t1, v1) in zip(points, points[1:]):
        if t <= t1:
            u = (t - t0) / (t1 - t0) if t1 > t0 else 1.0
            u = u * u * (3.0 - 2.0 * u)
            if isinstance(v0, tuple):
                return tuple(a + (b - a) * u for a, b in zip(v0, v1))
            return v0 + (v1 - v0) * u
    return points[-1][1]


def shape_curve(points):
    return [(t, SHAPES[s]) for t, s in points]


def scaled(points, factor):
    return [(t, tuple(f * factor for f in v)) for t, v in points]


def formant_weight(freq, formants):
    w = 0.02
    for f, b, g in zip(formants, BANDWIDTHS, FORMANT_GAINS):
        d = (freq - f) / (0.5 * b)
        w += g / (1.0 + d * d)
    return w


class Biquad:
    """RBJ cookbook filter, direct form I."""

    def __init__(self, kind, freq, q, rate):
        w = 2.0 * math.pi * freq / rate
        alpha = math.sin(w) / (2.0 * q)
        c = math.cos(w)
        if kind == "lowpass":
            b = ((1 - c) / 2, 1 - c, (1 - c) / 2)
        elif kind == "highpass":
            b = ((1 + c) / 2, -(1 + c), (1 + c) / 2)
        elif kind == "bandpass":
            b = (alpha, 0.0, -alpha)
        else:
            raise ValueError(kind)
        a0 = 1 + alpha
        self.b = tuple(x / a0 for x in b)
        self.a = (-2 * c / a0, (1 - alpha) / a0)
        self.x1 = self.x2 = self.y1 = self.y2 = 0.0

    def __call__(self, x):
        b0, b1, b2 = self.b
        a1, a2 = self.a
        y = b0 * x + b1 * self.x1 + b2 * self.x2 - a1 * self.y1 - a2 * self.y2
        self.x2, self.x1 = self.x1, x
        self.y2, self.y1 = self.y1, y
        return y


class Canvas:
    def __init__(self, seconds, rate):
        self.rate = rate
        self.buf = [0.0] * int(round(seconds * rate))

    def add(self, start, samples):
        i0 = int(round(start * self.rate))
        n = min(len(samples), len(self.buf) - i0)
        for i in range(n):
            self.buf[i0 + i] += samples[i]


def voiced(rate, dur, f0, amp, shapes, vib_rate=5.5, vib_cents=15.0,
           trem_rate=0.0, trem_depth=0.0, breath=0.02, tilt=1.0,
           flutter_rate=0.0, flutter_depth=0.0, seed=1):
    """One vocalization of `dur` seconds. f0, amp: breakpoint curves
    (Hz, 0..1); shapes: breakpoint curve of formant triples. Tremolo is a
    gentle sine on the level; flutter is a deep, sharp-edged gate (a rolled
    "rrr")."""
    n = int(round(dur * rate))
    out = [0.0] * n
    noise = Noise(seed)
    breath_lp = Biquad("bandpass", 2500.0, 0.7, rate)
    phase = 0.0
    two_pi = 2.0 * math.pi
    top = 0.45 * rate
    for b0 in range(0, n, BLOCK):
        t = b0 / rate
        vib = math.sin(two_pi * vib_rate * t) * vib_cents
        f = curve(f0, t) * 2.0 ** (vib / 1200.0)
        level = curve(amp, t)
        if trem_depth:
            level *= 1.0 - trem_depth * 0.5 * (1.0 - math.cos(two_pi * trem_rate * t))
        if flutter_depth:
            gate = 0.5 * (1.0 + math.sin(two_pi * flutter_rate * t))
            level *= 1.0 - flutter_depth * (1.0 - gate ** 0.5)
        formants = curve(shapes, t)
        weights = []
        h = 1
        while h * f < top and h <= 40:
            weights.append(formant_weight(h * f, formants) / h ** tilt)
            h += 1
        step = two_pi * f / rate
        for i in range(b0, min(b0 + BLOCK, n)):
            phase += step
            if phase > two_pi:
                phase -= two_pi
            s1 = math.sin(phase)
            c2 = 2.0 * math.cos(phase)
            prev, cur, acc = 0.0, s1, 0.0
            for w in weights:
                acc += w * cur
                prev, cur = cur, c2 * cur - prev
            out[i] = level * (acc + breath * 6.0 * breath_lp(noise.next()))
    return out


def shaped_noise(rate, dur, amp, filters, seed):
    n = int(round(dur * rate))
    noise = Noise(seed)
    chain = [Biquad(kind, f, q, rate) for kind, f, q in filters]
    out = [0.0] * n
    for i in range(n):
        x = noise.next()
        for flt in chain:
            x = flt(x)
        out[i] = x * curve(amp, i / rate)
    return out


# --- the sounds ------------------------------------------------------------

def meow(rate):
    """The translator's answer: ~500 Hz bending up to ~800 Hz and back."""
    c = Canvas(0.78, rate)
    c.add(0.0, voiced(
        rate, 0.78,
        f0=[(0.0, 470), (0.08, 560), (0.30, 800), (0.42, 780), (0.62, 560), (0.78, 490)],
        amp=[(0.0, 0.0), (0.03, 0.35), (0.12, 0.9), (0.42, 1.0), (0.62, 0.6), (0.78, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.10, "e"), (0.28, "a"), (0.48, "a"), (0.70, "u")]),
        trem_rate=11.0, trem_depth=0.15, seed=11))
    return c.buf


def happy(rate):
    """A bright "mrrp" chirp, then a short meow that lifts at the end."""
    c = Canvas(0.95, rate)
    c.add(0.0, voiced(
        rate, 0.2,
        f0=[(0.0, 560), (0.12, 980), (0.2, 1020)],
        amp=[(0.0, 0.0), (0.03, 0.8), (0.14, 0.7), (0.2, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.12, "e")]),
        flutter_rate=32.0, flutter_depth=0.5, seed=21))
    c.add(0.25, voiced(
        rate, 0.68,
        f0=[(0.0, 700), (0.18, 980), (0.38, 860), (0.56, 930), (0.68, 1000)],
        amp=[(0.0, 0.0), (0.04, 0.9), (0.3, 1.0), (0.55, 0.7), (0.68, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.08, "e"), (0.25, "a"), (0.5, "e"), (0.68, "e")]),
        tilt=0.9, vib_rate=7.0, vib_cents=20.0, trem_rate=9.0, trem_depth=0.1, seed=22))
    return c.buf


def hungry(rate):
    """A short "mew", then a long insistent "MEEOOW"."""
    c = Canvas(1.5, rate)
    c.add(0.0, voiced(
        rate, 0.34,
        f0=[(0.0, 600), (0.12, 760), (0.34, 640)],
        amp=[(0.0, 0.0), (0.04, 0.6), (0.22, 0.6), (0.34, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.1, "e"), (0.34, "e")]),
        seed=31))
    c.add(0.48, voiced(
        rate, 1.0,
        f0=[(0.0, 640), (0.2, 930), (0.55, 960), (0.75, 820), (1.0, 580)],
        amp=[(0.0, 0.0), (0.05, 0.8), (0.2, 1.0), (0.7, 0.95), (1.0, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.1, "e"), (0.35, "a"), (0.65, "a"), (0.9, "u")]),
        tilt=0.8, vib_rate=6.0, vib_cents=25.0, trem_rate=13.0, trem_depth=0.2,
        breath=0.04, seed=32))
    return c.buf


def purr(rate):
    """Two breaths of purring: damped low pulses at about 25 per second."""
    c = Canvas(2.3, rate)
    noise = Noise(41)
    for start, length, pulse_rate, level, body in ((0.01, 1.05, 25.0, 1.0, 150.0),
                                                   (1.2, 0.95, 22.0, 0.7, 180.0)):
        n_pulses = int(length * pulse_rate)
        for k in range(n_pulses):
            t0 = start + k / pulse_rate
            u = k / max(1, n_pulses - 1)
            swell = math.sin(math.pi * (0.08 + 0.84 * u)) * level
            m = int(0.034 * rate)
            lp = Biquad("lowpass", 900.0, 0.7, rate)
            pulse = []
            for i in range(m):
                tt = i / rate
                env = (1.0 - math.exp(-tt / 0.003)) * math.exp(-tt / 0.010)
                tone = math.sin(2 * math.pi * body * tt) + 0.4 * math.sin(2 * math.pi * 2.7 * body * tt)
                pulse.append(swell * env * (tone + 0.8 * lp(noise.next() * 3.0)))
            c.add(t0, pulse)
    return c.buf


def angry(rate):
    """A low growl that bursts into a spitting hiss."""
    c = Canvas(1.45, rate)
    c.add(0.0, voiced(
        rate, 0.5,
        f0=[(0.0, 105), (0.3, 125), (0.5, 95)],
        amp=[(0.0, 0.0), (0.06, 0.5), (0.38, 0.55), (0.5, 0.0)],
        shapes=shape_curve([(0.0, "u"), (0.2, "o"), (0.5, "a")]),
        tilt=0.7, flutter_rate=27.0, flutter_depth=0.7, breath=0.05, seed=51))
    hiss = shaped_noise(
        rate, 1.1,
        amp=[(0.0, 0.0), (0.015, 1.0), (0.09, 0.55), (0.6, 0.45), (1.1, 0.0)],
        filters=[("highpass", 2600.0, 0.7), ("highpass", 2600.0, 0.7),
                 ("lowpass", 9500.0, 0.7), ("bandpass", 5200.0, 0.5)],
        seed=52)
    c.add(0.33, [x * 2.5 for x in hiss])
    return c.buf


def kitten(rate):
    """Three thin, high mews."""
    c = Canvas(1.25, rate)
    for i, (start, top, end) in enumerate(((0.0, 1250, 1000), (0.42, 1350, 1100), (0.84, 1200, 900))):
        c.add(start, voiced(
            rate, 0.3,
            f0=[(0.0, 880), (0.12, top), (0.3, end)],
            amp=[(0.0, 0.0), (0.03, 0.8), (0.18, 0.8), (0.3, 0.0)],
            shapes=scaled(shape_curve([(0.0, "m"), (0.08, "e"), (0.16, "a"), (0.3, "o")]), 1.25),
            vib_rate=8.0, vib_cents=30.0, breath=0.03, seed=61 + i))
    return c.buf


def sleepy(rate):
    """A yawn: a wide-open meow that sags in pitch, then a breathy sigh."""
    c = Canvas(1.9, rate)
    c.add(0.0, voiced(
        rate, 1.45,
        f0=[(0.0, 540), (0.22, 620), (0.6, 520), (1.1, 360), (1.45, 290)],
        amp=[(0.0, 0.0), (0.1, 0.7), (0.4, 1.0), (1.0, 0.6), (1.45, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.2, "a"), (0.7, "a"), (1.1, "o"), (1.45, "u")]),
        tilt=1.1, vib_rate=4.0, vib_cents=20.0, breath=0.035, seed=71))
    sigh = shaped_noise(
        rate, 0.55,
        amp=[(0.0, 0.0), (0.12, 0.35), (0.55, 0.0)],
        filters=[("bandpass", 1400.0, 0.8), ("lowpass", 4000.0, 0.7)],
        seed=72)
    c.add(1.3, sigh)
    return c.buf


def curious(rate):
    """A rolled trill "brrrp?" that rises like a question, twice."""
    c = Canvas(1.05, rate)
    c.add(0.0, voiced(
        rate, 0.5,
        f0=[(0.0, 440), (0.3, 520), (0.5, 760)],
        amp=[(0.0, 0.0), (0.04, 0.8), (0.38, 0.9), (0.5, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.25, "o"), (0.5, "e")]),
        flutter_rate=28.0, flutter_depth=0.85, vib_cents=0.0, seed=81))
    c.add(0.58, voiced(
        rate, 0.45,
        f0=[(0.0, 520), (0.25, 600), (0.45, 900)],
        amp=[(0.0, 0.0), (0.04, 0.7), (0.32, 0.8), (0.45, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.2, "o"), (0.45, "e")]),
        flutter_rate=30.0, flutter_depth=0.8, vib_cents=0.0, seed=82))
    return c.buf


def hunter(rate):
    """Chattering at a bird: quick "ek-ek-ek" bursts with jaw clicks."""
    c = Canvas(1.3, rate)
    noise = Noise(91)
    for k in range(12):
        start = 0.02 + k * 0.095 + (0.012 if k % 3 == 1 else 0.0)
        top = 940.0 if k % 2 else 870.0
        level = 0.75 + 0.25 * math.sin(k * 1.7)
        c.add(start, voiced(
            rate, 0.05,
            f0=[(0.0, top * 0.9), (0.02, top), (0.05, top * 0.95)],
            amp=[(0.0, 0.0), (0.006, level), (0.025, level * 0.6), (0.05, 0.0)],
            shapes=shape_curve([(0.0, "e"), (0.05, "a")]),
            vib_cents=0.0, breath=0.06, seed=92 + k))
        click_hp = Biquad("highpass", 3000.0, 0.7, rate)
        click = [click_hp(noise.next()) * 0.9 * math.exp(-i / (0.0015 * rate))
                 for i in range(int(0.008 * rate))]
        c.add(start, click)
    return c.buf


def lonely(rate):
    """One long, mournful "mmeeeooowww" that wavers as it falls."""
    c = Canvas(2.25, rate)
    c.add(0.0, voiced(
        rate, 2.25,
        f0=[(0.0, 450), (0.5, 650), (0.9, 700), (1.5, 590), (2.25, 410)],
        amp=[(0.0, 0.0), (0.15, 0.5), (0.7, 1.0), (1.6, 0.8), (2.25, 0.0)],
        shapes=shape_curve([(0.0, "m"), (0.3, "e"), (0.85, "a"), (1.5, "o"), (2.1, "u")]),
        vib_rate=5.0, vib_cents=35.0, trem_rate=5.0, trem_depth=0.12,
        breath=0.05, seed=101))
    return c.buf


# Shaping applied by sox after synthesis (before normalizing and encoding).
MEOW_FX = "highpass 90 lowpass 7000 lowpass 7000"
EFFECTS = {
    "Purr": "highpass 35 lowpass 2500",
    "Angry": "highpass 60 lowpass 10000",
    "Hunter": "highpass 120 lowpass 9000",
}

SOUNDS = {
    "dogcat": meow,
    "Happy": happy,
    "Hungry": hungry,
    "Purr": purr,
    "Angry": angry,
    "Kitten": kitten,
    "Sleepy": sleepy,
    "Curious": curious,
    "Hunter": hunter,
    "Lonely": lonely,
}


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print("\n".join(SOUNDS))
        return 0
    if len(argv) == 3 and argv[1] == "--effects" and argv[2] in SOUNDS:
        print(EFFECTS.get(argv[2], MEOW_FX))
        return 0
    if len(argv) not in (2, 3) or argv[1] not in SOUNDS:
        sys.stderr.write("usage: cats.py NAME [RATE] | --list | --effects NAME; names: %s\n"
                         % " ".join(SOUNDS))
        return 2
    rate = int(argv[2]) if len(argv) == 3 else 44100
    samples = SOUNDS[argv[1]](rate)
    peak = max(abs(x) for x in samples) or 1.0
    data = array.array("f", (x / peak * 0.5 for x in samples))
    if sys.byteorder != "little":
        data.byteswap()
    sys.stdout.buffer.write(data.tobytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
