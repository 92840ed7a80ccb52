#!/usr/bin/env python3
"""Writes the OBEX header fuzzer's seeds: unicode headers as phones send them (big-endian UTF-16
without the terminator the harness adds), names of phonebooks and message handles."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent / "obex-corpus"
TEXTS = {
    "phonebook": "pb.vcf",
    "path": "telecom/pb.vcf",
    "missed": "telecom/mch.vcf",
    "sim": "SIM1/telecom/pb.vcf",
    "listing": "pb",
    "entry": "42.vcf",
    "umlauts": "Tel\u00e9fono \u00fc\u00e4",
    "cjk": "\u96fb\u8a71\u5e33",
    "surrogates": "\U0001F4DE call",
    "handle": "20000100001",
    "handle-long": "0123456789ABCDEF0123456789ABCDEF",
    "handle-lower": "deadbeef",
}
HERE.mkdir(exist_ok=True)
for name, text in TEXTS.items():
    (HERE / name).write_bytes(text.encode("utf-16-be"))
(HERE / "empty").write_bytes(b"")
