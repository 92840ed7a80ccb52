#!/usr/bin/env python3
"""Checks that the Bluetooth library's folders include each other only downwards.

Each folder of quenta/ stands on a floor; a file may include the headers of folders on lower
floors only (never of its own floor's other folders, never of a higher floor). A public header
of include/quenta/ belongs to the folder that implements it; the library's interface headers
(types, records, the log, the API's umbrella) and the portal's headers belong to no folder and may
be included from anywhere. Tests, fuzz targets and the headers' own folder are not checked.

Exits 1 with one line per upward include, 0 when there is none.
"""
import os
import re
import sys

# Bottom to top. Folders on one floor do not include each other.
FLOORS = [
    ["base"],                        # module ids, checks, the audio log's ids
    ["utils"],                       # lists, queues, job queues, texts, the PCM toolbox
    ["runtime"],                     # the log, the worker, the event queue to the application
    ["avaal", "sco", "service"],     # the audio path, the SCO manager, the registry's view
    ["call", "spp"],                 # the call and serial-port services
    ["media"],                       # the media service (its records name the call's)
    ["manager"],                     # start and stop, links, pairing, the device database
    ["phonebook", "message"],        # services that read the device database
    ["api"],                         # the QUENTA_ functions
]

# Public headers by the folder that implements them.
OWNERS = {
    "utils": ["qjq.h", "qjjobqueue.h", "qjsll.h", "qjdll.h", "qjutf.h", "lin2log.h", "qjpcmutils.h",
              "qjutils.h"],
    "runtime": ["qjworker.h", "qjeventq.h", "quentautils.h"],
    "avaal": ["qjavaal.h", "qjavsbc.h", "qjpcm.h", "qjpcm_buffer.h", "qjpcm_q.h", "qjpcmbuf.h", "wav.h"],
    "sco": ["qjscomgr.h"],
    "call": ["qjcallmgr.h"],
    "spp": ["qjspp.h"],
    "media": ["qjmediamgr.h"],
    "manager": ["qjmgr.h", "qjdb.h", "qjmgrmps.h"],
    "phonebook": ["qjpimgr.h"],
    "message": ["qjmessmgr.h"],
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def folder_of_include(include, quenta_dir, owner_of):
    parts = include.split("/")
    if len(parts) >= 3 and parts[0] == "quenta" and os.path.isdir(os.path.join(quenta_dir, parts[1])):
        return parts[1]
    if len(parts) == 2 and parts[0] == "quenta":
        return owner_of.get(parts[1])
    return None


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    quenta_dir = os.path.join(root, "quenta") if os.path.isdir(os.path.join(root, "quenta")) else root
    include_dir = os.path.join(os.path.dirname(quenta_dir), "include", "quenta")
    floor_of = {name: level for level, names in enumerate(FLOORS) for name in names}
    owner_of = {header: folder for folder, headers in OWNERS.items() for header in headers}
    problems = []

    for folder in sorted(os.listdir(quenta_dir)):
        if os.path.isdir(os.path.join(quenta_dir, folder)) and folder not in floor_of:
            problems.append(f"quenta/{folder}/ stands on no floor: add it to FLOORS in {__file__}")
    for header, folder in owner_of.items():
        if not os.path.exists(os.path.join(include_dir, header)):
            problems.append(f"include/quenta/{header} is named in OWNERS but does not exist")

    def check(path, source_folder, shown):
        with open(path, errors="replace") as text:
            for number, line in enumerate(text, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                target = folder_of_include(match.group(1), quenta_dir, owner_of)
                if target is None or target == source_folder or target not in floor_of:
                    continue
                if floor_of[target] >= floor_of[source_folder]:
                    problems.append(f"{shown}:{number}: {source_folder}/ includes {match.group(1)} of "
                                    f"{target}/, which is not on a lower floor")

    for folder in sorted(floor_of):
        base = os.path.join(quenta_dir, folder)
        for directory, subdirectories, files in os.walk(base):
            subdirectories[:] = [d for d in subdirectories if d not in ("tests", "fuzz")]
            for name in sorted(files):
                if name.endswith((".cpp", ".h", ".c")):
                    path = os.path.join(directory, name)
                    check(path, folder, os.path.relpath(path, os.path.dirname(quenta_dir)))
    for header, folder in sorted(owner_of.items()):
        path = os.path.join(include_dir, header)
        if os.path.exists(path):
            check(path, folder, f"include/quenta/{header}")

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
