#!/usr/bin/env python3
"""Writes the game's placeholder sounds to content/audio as small WAV files.

Tones only, so nothing has to be downloaded. Run it again after changing the table;
the output is the same every time.
"""
import math
import os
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


def main():
    folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "audio")
    os.makedirs(folder, exist_ok=True)
    for name, (seconds, notes) in sorted(SOUNDS.items()):
        with wave.open(os.path.join(folder, name + ".wav"), "wb") as w:
            w.setnchannels(1)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(samples(seconds, notes))


if __name__ == "__main__":
    main()
