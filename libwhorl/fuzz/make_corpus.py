#!/usr/bin/env python3
"""Writes the seed inputs of whorl_framing_fuzzer: one connection's bytes per message id the
switch routes by name or range, whole, back to back, cut, and with short or long lengths.
Header: cmd u32 @0, appMode i32 @48, totalLength u32 @64, devicePath i32 @68 (72 bytes)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")


def message(cmd, app_mode=0, path=0, body=b"", total=None):
    header = bytearray(72)
    struct.pack_into("<I", header, 0, cmd)
    struct.pack_into("<i", header, 48, app_mode)
    struct.pack_into("<I", header, 64, 72 + len(body) if total is None else total)
    struct.pack_into("<i", header, 68, path)
    return bytes(header) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {}
    ids = [11003, 11004, 11005, 11006, 11009, 11011, 11012, 11013, 11014, 11500, 21004, 21008, 21009,
           21011, 21012, 21014, 21015, 21500, 21999, 22041, 22046, 22270, 1, 0xFFFFFFFF]
    for cmd in ids:
        for path in (0, 1, 30, 100):
            seeds["id-%u-path-%d" % (cmd, path)] = message(cmd, 1, path, struct.pack("<I", 1))
    # Registration first, then traffic on the same connection.
    seeds["device-then-mode"] = message(21008, 0, 1) + message(21004, 1, 1) + message(22041, 0, 1, b"data")
    seeds["app-then-paired"] = message(11005, 1, 0) + message(11004, 1, 0, b"to device")
    seeds["short-total"] = message(22041, 0, 1, total=10)
    seeds["cut-body"] = message(22041, 0, 1, b"abcdefgh")[:76]
    seeds["header-only-cut"] = message(22041, 0, 1)[:40]
    seeds["over-limit"] = message(22041, 0, 1, total=0x40000000) + b"x"
    seeds["burst"] = b"".join(message(22041, 0, 1, bytes([i]) * i) for i in range(1, 20))
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
