#!/usr/bin/env python3
"""Writes the client's own notification sound (data/notify.wav): a short two-note chime,
mono, 16 bits, 22050 Hz. Run it again only to change the sound; the result is committed."""
import math
import struct
import sys
import wave

RATE = 22050
NOTES = [(880.0, 0.11), (1318.5, 0.20)]  # A5, then E6 held a little longer
VOLUME = 0.45


def note_samples(freq, seconds):
    count = int(RATE * seconds)
    attack = int(RATE * 0.005)
    for i in range(count):
        t = i / RATE
        envelope = min(1.0, i / attack) * math.exp(-5.0 * t / seconds)
        # a soft second harmonic makes it a chime rather than a beep
        value = math.sin(2 * math.pi * freq * t) + 0.25 * math.sin(4 * math.pi * freq * t)
        yield int(32767 * VOLUME * envelope * value / 1.25)


def main(path):
    frames = bytearray()
    for freq, seconds in NOTES:
        for sample in note_samples(freq, seconds):
            frames += struct.pack("<h", sample)
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "data/notify.wav")
