#!/usr/bin/env python3
"""Writes the seed corpora of the HiCar engine's fuzz targets: one valid input per kind of
document the phone sends (media data, call data, call state) and of trusted-phone documents
(empty, one phone, several, a requested factory reset), each as the engine reads it. Run from
this folder; the files are committed."""
import hashlib
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, text):
    data = text.encode()
    path = os.path.join(HERE, folder, hashlib.sha1(data).hexdigest())
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def compact(value):
    return json.dumps(value, separators=(",", ":"))


phone_documents = [
    {"MediaData": {"Name": "Song", "Artist": "Band", "AlbumName": "Album", "Status": 3, "TotalTime": 180,
                   "ElapsedTime": 42, "AppName": "Music", "AppPackageName": "com.music",
                   "IsAudioFromCar": 1, "AlbumArtURL": "http://x/y.png", "AppIcon": [1, 2, 300],
                   "AlbumArtIcon": [0, 5, 10, 255]}},
    {"MediaData": json.dumps({"Name": "Inner", "Artist": "Nested"})},
    {"ElapsedTime": 42},
    {"CallData": {"ContactName": "Ann", "RemoteNumber": "+4912345", "Status": 1, "ReleaseCause": 5,
                  "CallID": "7", "Direction": 0, "CallApp": "phone", "NumberMarktype": 0,
                  "CallStartTimestamp": 1700000000}},
    {"CallData": {"Status": 2, "ReleaseCause": "7"}},
    {"callState": 0},
    {"callState": 1},
    {"callState": 2},
    {"callState": 3},
]
for document in phone_documents:
    write("phone-json", compact(document))


def phone(number, name, reason=255):
    return {"id": "ID%d" % number, "name": name, "brmac": "AA:BB:CC:DD:EE:%02X" % number,
            "serialnum": "SN%d" % number, "vendorid": "12d1", "productid": "107e", "version": "2.16",
            "lastconnecttime": 1700000000123 + number, "connectstatus": 0, "disconnectReason": reason}


trusted_documents = [
    {"name": "devicelist", "factory": "0", "devicelist": []},
    {"name": "devicelist", "factory": "1", "devicelist": []},
    {"name": "devicelist", "factory": "0", "devicelist": [phone(1, "Mate")]},
    {"name": "devicelist", "factory": "0", "devicelist": [phone(2, "P40", 6), phone(3, "Nova", 7)]},
]
for document in trusted_documents:
    write("trusted-list", compact(document))
