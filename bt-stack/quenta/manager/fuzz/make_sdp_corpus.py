#!/usr/bin/env python3
"""Writes the service check fuzzer's seeds: the check's options, then the phone's SDP records
(one chunk each), a raw first answer or the application's patterns, as phones publish them."""

import pathlib
import struct

HERE = pathlib.Path(__file__).resolve().parent / "sdp-corpus"


def seq(content):
    return bytes([0x35, len(content)]) + content


def u16(value):
    return bytes([0x09]) + struct.pack(">H", value)


def uuid16(value):
    return bytes([0x19]) + struct.pack(">H", value)


def text(s):
    return bytes([0x25, len(s)]) + s.encode()


def attribute(ident, value):
    return u16(ident) + value


def rfcomm(service, channel, version, name):
    return seq(attribute(0x0001, seq(uuid16(service)))
               + attribute(0x0004, seq(seq(uuid16(0x0100)) + seq(uuid16(0x0003) + bytes([0x08, channel]))))
               + attribute(0x0009, seq(seq(uuid16(service) + u16(version))))
               + attribute(0x0100, text(name)))


def obex(service, channel, name):
    return seq(attribute(0x0001, seq(uuid16(service)))
               + attribute(0x0004, seq(seq(uuid16(0x0100)) + seq(uuid16(0x0003) + bytes([0x08, channel]))
                                       + seq(uuid16(0x0008))))
               + attribute(0x0009, seq(seq(uuid16(0x1130) + u16(0x0102))))
               + attribute(0x0100, text(name))
               + attribute(0x0314, bytes([0x08, 0x03])))


def l2cap(service, psm):
    return seq(attribute(0x0001, seq(uuid16(service)))
               + attribute(0x0004, seq(seq(uuid16(0x0100) + u16(psm)) + seq(uuid16(0x0017)))))


def uuid128_record():
    sync = bytes.fromhex("00000002000010008000 0002EE000002".replace(" ", ""))
    return seq(attribute(0x0001, seq(bytes([0x1C]) + sync))
               + attribute(0x0004, seq(seq(uuid16(0x0100)) + seq(uuid16(0x0003) + bytes([0x08, 9])))))


def device_id(description):
    return seq(attribute(0x0001, seq(uuid16(0x1200)))
               + attribute(0x0200, u16(0x0103)) + attribute(0x0201, u16(0x004C))
               + attribute(0x0202, u16(0x7201)) + attribute(0x0203, u16(0x1000))
               + attribute(0x0204, bytes([0x28, 0x01])) + attribute(0x0205, u16(0x0001))
               + attribute(0x0101, text(description)))


def chunk(kind, data):
    return bytes([kind]) + struct.pack(">H", len(data)) + data


RECORDS = [rfcomm(0x111F, 3, 0x0107, "Voice Gateway"), obex(0x112F, 5, "Phonebook"),
           obex(0x1132, 6, "Messages"), l2cap(0x110C, 0x0017), l2cap(0x110A, 0x0019),
           rfcomm(0x1101, 7, 0x0102, "Serial Port"), uuid128_record()]
PHONE = b"".join(chunk(0, r) for r in RECORDS)
DID = chunk(0, device_id("iPhone"))
PATTERNS = chunk(2, uuid16(0x111F) + bytes([0x1A, 0x00, 0x00, 0x11, 0x0A]))
RAW = chunk(1, seq(seq(attribute(0x0000, bytes([0x0A, 0x00, 0x01, 0x00, 0x00]))
                       + attribute(0x0001, seq(uuid16(0x111F))))))

SEEDS = {
    "general": bytes([0x02]) + PHONE,
    "extensive": bytes([0x03]) + PHONE + DID,
    "extensive-kept": bytes([0x01]) + PHONE + DID,
    "device-id-only": bytes([0x03]) + DID,
    "patterns": bytes([0x06]) + PHONE + PATTERNS,
    "raw-answer": bytes([0x03]) + PHONE + RAW,
    "no-records": bytes([0x03]),
}

HERE.mkdir(exist_ok=True)
for name, data in SEEDS.items():
    (HERE / name).write_bytes(data)
