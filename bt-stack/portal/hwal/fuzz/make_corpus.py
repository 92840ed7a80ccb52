#!/usr/bin/env python3
"""Writes the H4 receive fuzzer's seed inputs: one valid byte stream per packet kind."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent / "corpus"


def event(code, params):
    return bytes([0x04, code, len(params)]) + bytes(params)


def complete(opcode, ret):
    return event(0x0E, [0x01, opcode & 0xFF, opcode >> 8] + ret)


def acl(handle, payload):
    return bytes([0x02, handle & 0xFF, (handle >> 8) | 0x20, len(payload) & 0xFF, len(payload) >> 8]) + bytes(payload)


def sco(handle, payload):
    return bytes([0x03, handle & 0xFF, handle >> 8, len(payload)]) + bytes(payload)


SEEDS = {
    "event-no-params": event(0x10, []),
    "command-complete-reset": complete(0x0C03, [0x00]),
    "command-status": event(0x0F, [0x00, 0x01, 0x05, 0x04]),
    "command-complete-short": bytes([0x04, 0x0E, 0x01, 0x01]),
    "read-buffer-size-then-acl": complete(0x1005, [0x00, 0x64, 0x00, 0x30, 0x08, 0x00, 0x01, 0x00])
    + acl(0x0001, list(range(100))) + sco(0x0001, [0x55] * 48),
    "acl-small": acl(0x0040, [1, 2, 3, 4, 5]),
    "acl-past-limit": acl(0x0001, [0] * 8)[:3] + bytes([0xFC, 0xFF]) + bytes(8),
    "sco-small": sco(0x0002, [0xAA] * 16),
    "vendor-event": event(0xFF, [0x07] + list(range(32))),
    "bad-indicator": bytes([0x07]) + complete(0x0C03, [0x00]),
    "two-events": event(0x10, []) + complete(0x0C14, [0x00] + [0x41] * 248),
}

HERE.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (HERE / name).write_bytes(data)
