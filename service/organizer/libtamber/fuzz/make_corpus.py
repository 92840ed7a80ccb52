#!/usr/bin/env python3
"""Writes the seed inputs of tamber_profile_files_fuzzer from the library's sample profile.

    make_corpus.py WRITER CORPUS_DIR

WRITER is build/asan/service/organizer/libtamber/tamber_write_sample_profile; it writes the
example's phone into slot 0 of a temporary directory (base, phonebook of one contact, photo and
call-list files, active slot), whose files become inputs in the fuzzer's format: one input per
file kind, one with them all, and the same files moved to another slot. The photo and call-list
files go in padded form (their first bytes, the rest zero-filled by the fuzzer) so that the
inputs stay small."""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

KINDS = [  # (file name, kind, padded, bytes kept)
    ("user_profile_base_0", 0, False, None),
    ("user_profile_phonebook_data_0", 1, False, None),
    ("user_profile_phonebook_photo_0", 2, True, 512),
    ("user_profile_callstack_0", 3, True, 1024),
    ("user_profile_active_index", 4, False, None),
]


def chunk(kind, slot, padded, data):
    head = kind | (slot << 3) | (0x20 if padded else 0)
    return bytes([head]) + struct.pack("<H", len(data)) + data


def main():
    writer, corpus = sys.argv[1], sys.argv[2]
    os.makedirs(corpus, exist_ok=True)
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([writer, directory], check=True)
        files = []
        for name, kind, padded, kept in KINDS:
            with open(os.path.join(directory, name), "rb") as f:
                data = f.read()
            files.append((kind, padded, data[:kept] if kept else data))
    inputs = [chunk(kind, 0, padded, data) for kind, padded, data in files]
    inputs.append(b"".join(chunk(kind, 0, padded, data) for kind, padded, data in files))
    inputs.append(b"".join(chunk(kind, 2, padded, data) for kind, padded, data in files))
    for data in inputs:
        with open(os.path.join(corpus, hashlib.sha1(data).hexdigest()), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
