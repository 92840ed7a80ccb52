#!/usr/bin/env python3
"""Writes the WAV reader fuzzer's seed corpus: one valid file of each sample width, channel count
and layout the reader takes (canonical 44-byte headers, as WavWriteStart writes them)."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wav-corpus")


def wav(channels, rate, bits, frames):
    width = bits // 8
    data = bytearray()
    for i in range(frames * channels):
        value = (i * 1231) % (1 << bits)
        data += value.to_bytes(width, "little")
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, channels, rate, rate * channels * width, channels * width, bits) + b"data" + struct.pack(
            "<I", len(data))
    return header + bytes(data)


def main():
    os.makedirs(HERE, exist_ok=True)
    files = {
        "mono16.wav": wav(1, 8000, 16, 40),
        "stereo16.wav": wav(2, 44100, 16, 30),
        "mono8.wav": wav(1, 16000, 8, 50),
        "stereo32.wav": wav(2, 48000, 32, 10),
        "empty16.wav": wav(1, 8000, 16, 0),
        "two-parts.wav": wav(1, 8000, 16, 10) + wav(2, 16000, 16, 10),
    }
    for name, content in files.items():
        with open(os.path.join(HERE, name), "wb") as out:
            out.write(content)


if __name__ == "__main__":
    main()
