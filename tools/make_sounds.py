#!/usr/bin/env python3
"""Writes the game's placeholder sounds to content/audio as small WAV files.

Tones and noise only, so nothing has to be downloaded. Run it again after changing the table;
the output is the same every time.
"""
import math
import os
import random
import struct
import wave

RATE = 8000

# name: (seconds, list of (frequency Hz, share of the clip))
SOUNDS = {
    "menu_music": (6.0, [(262, 0.25), (330, 0.25), (392, 0.25), (330, 0.25)]),
    "gameplay_music": (6.0, [(196, 0.5), (247, 0.5)]),
    "button_click": (0.08, [(1200, 1.0)]),
    "level_complete": (1.5, [(523, 0.33), (659, 0.33), (784, 0.34)]),
    "level_fail": (1.5, [(392, 0.5), (262, 0.5)]),
    "tuning_1": (4.0, [(220, 1.0)]),
    "tuning_2": (4.0, [(247, 1.0)]),
    "tuning_3": (4.0, [(277, 1.0)]),
    "race_1": (4.0, [(330, 1.0)]),
    "race_2": (4.0, [(349, 1.0)]),
    "click_1": (0.1, [(900, 1.0)]),
    "click_2": (0.1, [(700, 1.0)]),
    "car_enter_1": (0.6, [(440, 0.5), (554, 0.5)]),
    "car_enter_2": (0.6, [(392, 0.5), (523, 0.5)]),
    "car_enter_3": (0.6, [(330, 0.5), (494, 0.5)]),
    "city_ambience": (4.0, [(110, 0.5), (123, 0.5)]),
    "rain": (3.0, [(1900, 0.5), (2100, 0.5)]),
}


def race_start_sounds():
    """The start lights' beeps: a short one for each number, a longer, higher one for GO."""
    return {
        "start_beep": (0.18, [(880, 1.0)]),
        "start_go": (0.6, [(1320, 1.0)]),
    }


SOUNDS.update(race_start_sounds())


def samples(seconds, notes):
    total = int(seconds * RATE)
    out = bytearray()
    bounds, acc = [], 0.0
    for freq, share in notes:
        acc += share
        bounds.append((int(acc * total), freq))
    note = 0
    for n in range(total):
        while note < len(bounds) - 1 and n >= bounds[note][0]:
            note += 1
        freq = bounds[note][1]
        # short fades at both ends so the tones do not click
        env = min(1.0, n / 80.0, (total - n) / 80.0)
        value = int(12000 * env * math.sin(2 * math.pi * freq * n / RATE))
        out += struct.pack("<h", value)
    return bytes(out)


# The vehicles' sounds are richer than tones: the engine's pitch is bent by the game, so its
# loops need the room of a higher rate.
VEHICLE_RATE = 22050


def pcm(values, gain):
    """16-bit samples from floats about -1..1, scaled so the loudest is `gain` of full."""
    peak = max(1e-9, max(abs(v) for v in values))
    return b"".join(struct.pack("<h", int(32767 * gain * v / peak)) for v in values)


def engine_loop(base, cycles, harmonics, rough, seed):
    """A seamless loop of `cycles` firing cycles of `base` Hz.

    Each cycle is a few harmonics with its own random strength (the roughness); a whole
    number of cycles in the loop means its end runs into its start without a click.
    """
    rng = random.Random(seed)
    period = VEHICLE_RATE / base
    total = int(round(cycles * period))
    strengths = [1 - rough * rng.random() for _ in range(cycles)]
    out = []
    for n in range(total):
        phase = n * cycles / total  # in cycles, exactly `cycles` over the loop
        k = min(cycles - 1, int(phase))
        v = sum(a * math.sin(2 * math.pi * h * phase) for h, a in harmonics)
        out.append(strengths[k] * v)
    return out


def car_engine():
    return engine_loop(110, 88, [(1, 1.0), (2, 0.5), (3, 0.3), (4, 0.15)], 0.35, 1)


def bike_engine():
    # A smaller engine: higher and buzzier.
    return engine_loop(150, 120, [(1, 1.0), (2, 0.7), (3, 0.45), (5, 0.2)], 0.45, 2)


def helicopter_rotor():
    # Blade slaps at 18 a second over a low hum, a whole number of each in the loop.
    rng = random.Random(3)
    total = VEHICLE_RATE  # one second
    out = []
    for n in range(total):
        t = n / VEHICLE_RATE
        slap = math.exp(-((t * 18) % 1.0) * 9)
        hum = math.sin(2 * math.pi * 70 * t) + 0.4 * math.sin(2 * math.pi * 140 * t)
        out.append(0.6 * hum + slap * (rng.random() * 2 - 1))
    return out


def tyre_skid():
    """Noise through a resonant band-pass near 1.6 kHz: a squeal with grit. Loops."""
    rng = random.Random(4)
    f, q = 1600.0, 6.0
    w = 2 * math.pi * f / VEHICLE_RATE
    alpha = math.sin(w) / (2 * q)
    b0, b2 = alpha, -alpha
    a0, a1, a2 = 1 + alpha, -2 * math.cos(w), 1 - alpha
    total = VEHICLE_RATE // 2
    fade = 400
    x1 = x2 = y1 = y2 = 0.0
    raw = []
    for _ in range(total + fade):
        x = rng.random() * 2 - 1
        y = (b0 * x + b2 * x2 - a1 * y1 - a2 * y2) / a0
        x2, x1, y2, y1 = x1, x, y1, y
        raw.append(y)
    # The tail is blended into the head so the loop has no seam.
    out = raw[:total]
    for i in range(fade):
        mix = i / fade
        out[i] = raw[total + i] * (1 - mix) + raw[i] * mix
    return out


def crash():
    """A short impact: a thump with a burst of noise and a rattle, dying out."""
    rng = random.Random(5)
    total = int(0.6 * VEHICLE_RATE)
    out, low = [], 0.0
    for n in range(total):
        t = n / VEHICLE_RATE
        noise = rng.random() * 2 - 1
        low += 0.08 * (noise - low)  # a darker noise for the body of the hit
        thump = math.sin(2 * math.pi * 55 * t) * math.exp(-t * 14)
        burst = (0.5 * noise + 2.5 * low) * math.exp(-t * 7)
        out.append(thump + burst)
    return out


# name: (function, loudness)
VEHICLE_SOUNDS = {
    "engine_loop": (car_engine, 0.6),
    "bike_engine_loop": (bike_engine, 0.6),
    "rotor_loop": (helicopter_rotor, 0.6),
    "tyre_skid": (tyre_skid, 0.5),
    "crash": (crash, 0.9),
}


def write(folder, name, rate, data):
    with wave.open(os.path.join(folder, name + ".wav"), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "audio")
    os.makedirs(folder, exist_ok=True)
    for name, (seconds, notes) in sorted(SOUNDS.items()):
        write(folder, name, RATE, samples(seconds, notes))
    for name, (make, gain) in sorted(VEHICLE_SOUNDS.items()):
        write(folder, name, VEHICLE_RATE, pcm(make(), gain))


if __name__ == "__main__":
    main()
