#!/usr/bin/env python3
"""Writes the AT result fuzzer's seeds: a byte choosing the line's kind (0 unsolicited, 1 to 8 the
answer to call request 0 to 7, 9 the character sets), then the line as phones send it."""

import pathlib

HERE = pathlib.Path(__file__).resolve().parent / "hfp-corpus"
SEEDS = {
    "unsolicited-xapl": (0, "+XAPL=iPhone,7"),
    "unsolicited-apls": (0, "+APLSIRI: 1"),
    "unsolicited-vendor": (0, "+XEVENT=BATTERY,3,10"),
    "operator": (1, '+COPS: 0,0,"Zorv Mobile"'),
    "subscriber": (2, '+CNUM: ,"+4930555",145,,4'),
    "revision": (3, "+CGMR: 17.2.1"),
    "model": (4, "+CGMM: iPhone15,2"),
    "manufacturer": (5, "+CGMI: Zorv"),
    "serial": (6, "+CGSN: 356938035643809"),
    "registration": (7, "+CREG: 0,1"),
    "error-report": (8, "+CEER: Normal call clearing"),
    "charsets": (9, '("UTF-8","GSM","UCS2","8859-1","IRA")'),
    "charsets-utf8": (9, '("UTF8","ASCII")'),
    "charsets-none": (9, "()"),
}
HERE.mkdir(exist_ok=True)
for name, (kind, line) in SEEDS.items():
    (HERE / name).write_bytes(bytes([kind]) + line.encode())
