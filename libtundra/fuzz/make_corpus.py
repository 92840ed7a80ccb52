#!/usr/bin/env python3
"""Writes the seed inputs of tundra_unmarshal_fuzzer: a read count, the reads (0-7 the integer
widths u8, i8, u16, i16, u32, i32, u64, i64; 8 a byte string; 9 a pointer-sized value) and a
body marshalled as the cursor writes it (each value in a slot of a multiple of 4 bytes, byte
strings as a u32 length slot and the bytes)."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus")
SIZES = [1, 1, 2, 2, 4, 4, 8, 8]


def slot(data):
    return data + b"\0" * (-len(data) % 4)


def value(op, n):
    if op < 8:
        return slot((n & ((1 << (8 * SIZES[op])) - 1)).to_bytes(SIZES[op], "little"))
    data = bytes(range(n % 40))
    return struct.pack("<I", len(data)) + slot(data)


def seed(ops):
    body = b"".join(value(op, i * 37 + 5) for i, op in enumerate(ops))
    return bytes([len(ops)]) + bytes(ops) + body


def main():
    os.makedirs(OUT, exist_ok=True)
    seeds = {"read-%d" % op: seed([op]) for op in range(10)}
    seeds["all-kinds"] = seed(list(range(10)))
    seeds["strings"] = seed([8, 8, 4, 9, 8])
    seeds["ready-flag"] = seed([4])
    seeds["short-body"] = seed([6, 6])[:-5]
    seeds["long-length"] = bytes([1, 8]) + struct.pack("<I", 0xFFFFFFF0) + b"abcd"
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    main()
