#!/usr/bin/env python3
"""Writes the SOME/IP datagram fuzzer's seed inputs: one notification per vehicle event, and the
binding's own answers (a refused subscription)."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "corpus"

GNSS, ODOMETRY, POWERTRAIN = 0xD55B, 0x91D5, 0xA6C4
NOTIFICATION, ERROR = 0x02, 0x81


def message(service, method, payload=b"", kind=NOTIFICATION, code=0):
    # Length: the bytes after the length field (request id, versions, type, code, payload).
    return struct.pack(">HHIHHBBBB", service, method, 8 + len(payload), 0x1234, 1, 1, 1, kind, code) + payload


POSITION = struct.pack(">iddffffffffff", 1700000000, 39.9, 116.4, 50.0, 45.0, 90.0, 10.0, 10.5, 2.0, 3.0, 0.5,
                       0.6, 1.5)

SEEDS = {
    "speed": message(ODOMETRY, 0x8001, struct.pack(">d", 42.5)),
    "velocities": message(ODOMETRY, 0x8002, struct.pack(">dd", 1.0, -2.0)),
    "yawrate": message(ODOMETRY, 0x8003, struct.pack(">d", 0.1)),
    "accelerations": message(ODOMETRY, 0x8004, struct.pack(">ff", 0.2, 0.3)),
    "accelx": message(ODOMETRY, 0x8005, struct.pack(">f", 0.2)),
    "accely": message(ODOMETRY, 0x8006, struct.pack(">f", 0.3)),
    "pose": message(ODOMETRY, 0x8007, struct.pack(">fff", 1.0, 2.0, 3.0)),
    "gnss": message(GNSS, 0x8001, POSITION),
    "gnssdr": message(GNSS, 0x8002, POSITION),
    "dr": message(GNSS, 0x8003, POSITION),
    "quality": message(GNSS, 0x8004, struct.pack(">ffffiiii", 1.0, 1.1, 1.2, 1.3, 3, 12, 9, 1)),
    "satellites": message(GNSS, 0x8005, struct.pack(">H", 2) + struct.pack(">iifffb", 7, 1, 45.0, 120.0, 38.0, 1)
                          + struct.pack(">iifffb", 9, 2, 30.0, 200.0, 30.0, 0)),
    "gear": message(POWERTRAIN, 0x8001, struct.pack(">i", 4)),
    "refused-subscription": message(GNSS, 0x0002, kind=ERROR, code=0x20),
}


def main():
    HERE.mkdir(exist_ok=True)
    for name, seed in SEEDS.items():
        (HERE / name).write_bytes(seed)


if __name__ == "__main__":
    main()
