#!/usr/bin/env python3
"""Writes the AVRCP answer fuzzers' seeds: a byte choosing the request (the harness's table), then
the parameters of the phone's answer as phones send them after the PDU header."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent
OK = 0x04
UTF8 = 106


def attr(ident, value):
    data = value.encode()
    return struct.pack(">IHH", ident, UTF8, len(data)) + data


def attrs(*pairs):
    return bytes([len(pairs)]) + b"".join(attr(i, v) for i, v in pairs)


SONG = attrs((1, "Blue song"), (2, "Artist"), (3, "Album"), (4, "3"), (5, "12"), (6, "Pop"), (7, "215000"),
             (8, "1000001"))


def item(kind, body):
    return bytes([kind]) + struct.pack(">H", len(body)) + body


def name(text):
    data = text.encode()
    return struct.pack(">HH", UTF8, len(data)) + data


FOLDER = item(2, struct.pack(">QBB", 1, 1, 1) + name("Albums"))
ELEMENT = item(3, struct.pack(">QB", 10, 0) + name("Blue song") + SONG)
PLAYER = item(1, struct.pack(">HBIB", 7, 1, 0, 1) + bytes(7) + b"\x28\x10" + bytes(7) + name("Music"))


def folder_items(*items):
    return bytes([OK]) + struct.pack(">HH", 1, len(items)) + b"".join(items)


NOTIFY_EVENTS = {
    "status": bytes([1, 1]),
    "track": bytes([2]) + struct.pack(">Q", 0),
    "track-end": bytes([3]),
    "track-start": bytes([4]),
    "position": bytes([5]) + struct.pack(">I", 5900),
    "battery": bytes([6, 1]),
    "system": bytes([7, 0]),
    "settings": bytes([8, 2, 2, 1, 3, 2]),
    "now-playing": bytes([9]),
    "addressed": bytes([11]) + struct.pack(">HH", 7, 1),
    "uids": bytes([12]) + struct.pack(">H", 2),
}
EVENT_IDS = {"status": 1, "track": 2, "track-end": 3, "track-start": 4, "position": 5, "battery": 6,
             "system": 7, "settings": 8, "now-playing": 9, "addressed": 11, "uids": 12}

METADATA = {
    "element-attributes": bytes([0]) + SONG,
    "element-attributes-none": bytes([0, 0]),
    "play-status": bytes([1]) + struct.pack(">IIB", 215000, 5000, 1),
}
for event, answer in NOTIFY_EVENTS.items():
    METADATA["notify-" + event] = bytes([2 + 3 * (EVENT_IDS[event] - 1)]) + answer

BROWSING = {
    "folder-items": bytes([0]) + folder_items(FOLDER, ELEMENT),
    "player-list": bytes([1]) + folder_items(PLAYER),
    "now-playing": bytes([2]) + folder_items(ELEMENT),
    "search-results": bytes([3]) + folder_items(ELEMENT, ELEMENT),
    "folder-items-bare": bytes([4]) + folder_items(item(3, struct.pack(">QB", 11, 0) + name("Red song") + b"\x00")),
    "item-attributes": bytes([5, OK]) + SONG,
    "item-attributes-now-playing": bytes([6, OK]) + SONG,
    "change-path-down": bytes([7, OK]) + struct.pack(">I", 3),
    "change-path-up": bytes([8, OK]) + struct.pack(">I", 5),
    "change-path-root": bytes([9, OK]) + struct.pack(">I", 2),
    "play-item": bytes([10, OK]),
    "add-to-now-playing": bytes([11, OK]),
    "set-addressed-player": bytes([12, OK]),
    "set-browsed-player": bytes([13, OK]) + struct.pack(">HIHB", 1, 4, UTF8, 2) + b"\x00\x05Music\x00\x04Rock",
    "number-of-items": bytes([14, OK]) + struct.pack(">HI", 1, 42),
    "error": bytes([0, 0x11]),
}

for kind, seeds in (("metadata", METADATA), ("browsing", BROWSING)):
    folder = HERE / f"avrcp-{kind}-corpus"
    folder.mkdir(exist_ok=True)
    for seed, data in seeds.items():
        (folder / seed).write_bytes(data)
