#!/usr/bin/env python3
"""Writes the cover-art properties fuzzer's seeds: a size request (policy, width, height, little
endian) and an image-properties XML as phones send it."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "art-corpus"

NATIVE = '<native encoding="JPEG" pixel="1280*1024" size="1048576"/>'
XMLS = {
    "native-only": NATIVE,
    "variants": NATIVE + '<variant encoding="JPEG" pixel="640*480"/><variant encoding="PNG" pixel="200*200"/>',
    "range": NATIVE + '<variant encoding="GIF" pixel="80*60-640*480"/>',
    "fixed-ratio": NATIVE + '<variant encoding="JPEG" pixel="100**-500*400"/>',
    "no-native": '<variant encoding="BMP" pixel="64*64"/>',
    "zero-size": '<native encoding="JPEG" pixel="0*0"/><variant encoding="JPEG" pixel="0*10"/>',
}

HERE.mkdir(exist_ok=True)
for policy in range(3):
    for name, xml in XMLS.items():
        body = '<image-properties version="1.0" handle="1000001">' + xml + '</image-properties>'
        data = struct.pack("<BHH", policy, 300, 300) + body.encode()
        (HERE / f"{name}-{policy}").write_bytes(data)
