#!/usr/bin/env python3
"""The floors of the tree hold: common/ is the ground floor and includes nothing of ours above it,
and the stand-ins of the platform libraries (platform/) include nothing of the product above
common/. The tests and test helpers of both (a tests/ or testing/ folder) may also take the
test support (testsupport/, which itself stands on common/ alone). Every other include must be
a system or Debian header.

    floors_test.py <source folder>

An include is followed as the compiler would find it in our tree: a quoted name beside the
including file first, then from the source folder, then from each include/ folder of the tree
(the component folders that export <name/header.h>); what is found nowhere in the tree is a
system header. Before it reads the tree, the test reads a small tree of its own with one
include of each kind, so that a check which found nothing because it looked nowhere fails too.
"""

import os
import pathlib
import re
import sys
import tempfile

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*([<"])([^>"]+)[>"]', re.M)
SOURCES = {".h", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc"}
SKIPPED = {".git", "build"}

# What each floor may include of ours, besides itself.
FLOORS = {
    "common": {"allowed": ["common"], "tests also": ["testsupport"]},
    "platform": {"allowed": ["platform", "common"], "tests also": ["testsupport"]},
}


def sources(root):
    for folder, subfolders, files in os.walk(root):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED]
        for name in files:
            if pathlib.Path(name).suffix in SOURCES:
                yield pathlib.Path(folder) / name


def include_folders(root):
    found = []
    for folder, subfolders, _ in os.walk(root):
        subfolders[:] = [d for d in subfolders if d not in SKIPPED]
        if os.path.basename(folder) == "include":
            found.append(pathlib.Path(folder))
    return found


def resolve(root, folders, source, kind, name):
    candidates = ([source.parent] if kind == '"' else []) + [root] + folders
    for base in candidates:
        path = (base / name).resolve()
        if path.is_file() and root.resolve() in path.parents:
            return path.relative_to(root.resolve())
    return None


def top(relative):
    return relative.parts[0]


def is_test_side(relative):
    return any(part in ("tests", "testing") for part in relative.parts[:-1])


def breaches(root):
    root = pathlib.Path(root)
    folders = include_folders(root)
    found = []
    for source in sources(root):
        relative = source.relative_to(root)
        floor = FLOORS.get(top(relative))
        if floor is None:
            continue
        allowed = set(floor["allowed"]) | (set(floor["tests also"]) if is_test_side(relative) else set())
        text = source.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            kind, name = match.group(1), match.group(2)
            target = resolve(root, folders, source, kind, name)
            if target is not None and top(target) not in allowed:
                line = text.count("\n", 0, match.start()) + 1
                found.append(f"{relative}:{line}: includes {name} ({target}), above {top(relative)}/")
    return sorted(found)


def check_on_a_small_tree():
    files = {
        "common/Record.h": '#include <cstdint>\n#include "common/Other.h"\n',
        "common/Other.h": "",
        "common/Upward.h": '#include "vynd/Service.h"\n',
        "common/tests/RecordTest.cpp": '#include "testsupport/TempDir.h"\n',
        "platform/kit/include/kit/api.h": '#include "common/Record.h"\n',
        "platform/kit/Kit.cpp": '#include <kit/api.h>\n#include "api_local.h"\n#include <string>\n',
        "platform/kit/api_local.h": "",
        "platform/kit/Product.cpp": '#include "vynd/Service.h"\n',
        "platform/kit/Exported.cpp": "#include <quenta/lib.h>\n",
        "platform/kit/Helper.cpp": '#include "testsupport/TempDir.h"\n',
        "platform/kit/testing/Peer.cpp": '#include "testsupport/TempDir.h"\n',
        "vynd/Service.h": '#include "platform/kit/include/kit/api.h"\n',
        "bt-stack/include/quenta/lib.h": "",
        "testsupport/TempDir.h": '#include "common/Record.h"\n',
    }
    expected = [
        "common/Upward.h:1: includes vynd/Service.h (vynd/Service.h), above common/",
        "platform/kit/Exported.cpp:1: includes quenta/lib.h (bt-stack/include/quenta/lib.h), above platform/",
        "platform/kit/Helper.cpp:1: includes testsupport/TempDir.h (testsupport/TempDir.h), above platform/",
        "platform/kit/Product.cpp:1: includes vynd/Service.h (vynd/Service.h), above platform/",
    ]
    with tempfile.TemporaryDirectory(prefix="zorv-floors-test.") as scratch:
        for name, text in files.items():
            path = pathlib.Path(scratch) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        found = breaches(scratch)
    if found != expected:
        print("the check itself is wrong: on its own small tree it found", file=sys.stderr)
        print("\n".join(found) or "(nothing)", file=sys.stderr)
        print("where it should have found", file=sys.stderr)
        print("\n".join(expected), file=sys.stderr)
        return False
    return True


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    if not check_on_a_small_tree():
        return 1
    found = breaches(sys.argv[1])
    if found:
        print("includes that break the floors of the tree:", file=sys.stderr)
        print("\n".join(found), file=sys.stderr)
        return 1
    print("the floors hold: common/ includes nothing of ours above it, platform/ nothing of the product")
    return 0


if __name__ == "__main__":
    sys.exit(main())
