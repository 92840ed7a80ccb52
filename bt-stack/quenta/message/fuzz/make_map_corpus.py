#!/usr/bin/env python3
"""Writes the MAP owner status fuzzer's seeds: availability, chat state, then the presence text
and the last activity (date, time and an optional zone) as phones send them, split by a zero."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent / "map-corpus"
SEEDS = {
    "plain": (1, 2, "In a meeting", "20261219T101500"),
    "zone-west": (2, 3, "Driving", "20261219T101500-0530"),
    "zone-east": (3, 1, "Online", "20261219T101500+0045"),
    "no-activity": (0, 0, "", ""),
    "bad-separator": (1, 2, "Away", "20261219X101500"),
    "bad-month": (1, 2, "Away", "20261319T101500"),
    "bad-zone": (1, 2, "Away", "20261219T101500+2400"),
    "long-zone": (1, 2, "Away", "20261219T101500+01000"),
    "utf8-text": (4, 5, "Unterwegs \u00fcber M\u00fcnchen", "20270101T000000Z"),
}
HERE.mkdir(exist_ok=True)
for name, (availability, chat, text, activity) in SEEDS.items():
    (HERE / name).write_bytes(bytes([availability, chat]) + text.encode() + b"\x00" + activity.encode())
