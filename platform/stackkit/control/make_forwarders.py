#!/usr/bin/env python3
"""Writes the stack-kit stand-in's control library from its headers.

The control functions (STACKKIT_*) are built into the library that hosts the kit, where its own
code calls some of them, but they are hidden there: the production library exports none of them.
The kit keeps one table of them by name (control_entries.inc, read by control_entry.cpp), and the
control library that the tests and the shell host link defines each function as a forwarder that
finds its entry in that table once (forwarders.cpp).

The control headers stand in control/include, apart from the kit's own in include/: the library
hosting the kit exports the kit's headers to its users, and those say nothing of the control
functions. `--check` also fails when a header of the kit's own declares one.

Run it after a control function is added or changed; `--check` fails when the written files are
not what the headers give.
"""

import pathlib
import re
import sys

HERE = pathlib.Path(__file__).resolve().parent
HEADERS = HERE / "include" / "stackkit"
KIT_HEADERS = HERE.parent / "include" / "stackkit"
DECLARATION = re.compile(r"KIT_CONTROL_API\s+([^;{}()]*?)\b(STACKKIT_\w+)\s*\(([^;]*?)\)\s*;", re.S)


def split_params(text):
    params, depth, current = [], 0, ""
    for ch in text:
        if ch in "([":
            depth += 1
        elif ch in ")]":
            depth -= 1
        if ch == "," and depth == 0:
            params.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        params.append(current.strip())
    return [p for p in params if p != "void"]


def name_of(param, function):
    pointer = re.search(r"\(\s*\*\s*(\w+)\s*\)", param)
    if pointer:
        return pointer.group(1)
    bare = re.sub(r"\[[^\]]*\]", "", param).strip()
    match = re.search(r"(\w+)$", bare)
    words = bare.replace("*", " ").split()
    if not match or len(words) < 2 or words[-1] in ("const",):
        sys.exit(f"{function}: parameter '{param}' has no name")
    return match.group(1)


def declarations(folder=HEADERS):
    found = []
    for header in sorted(folder.glob("*.h")):
        text = header.read_text()
        for ret, name, params in DECLARATION.findall(text):
            found.append((header.name, " ".join(ret.split()), name, " ".join(params.split())))
    return found


def outputs():
    decls = declarations()
    headers = sorted({h for h, _, _, _ in decls})
    entries = ["// Written by make_forwarders.py from the kit's headers: the control functions by name.\n"]
    entries += [f"KIT_CONTROL_ENTRY({name})\n" for _, _, name, _ in sorted(decls, key=lambda d: d[2])]
    fwd = ["// Written by make_forwarders.py from the kit's headers: each control function finds its\n",
           "// entry in the kit once and calls it.\n\n"]
    fwd += [f"#include <stackkit/{h}>\n" for h in headers]
    fwd += ['\n#include "platform/stackkit/control/entry.h"\n\nextern "C" {\n']
    for _, ret, name, params in decls:
        args = ", ".join(name_of(p, name) for p in split_params(params))
        fwd.append(f"\n{ret} {name}({params or 'void'})\n{{\n"
                   f"    static const auto entry = stackkit::control::entry<decltype(&{name})>(\"{name}\");\n"
                   f"    return entry({args});\n}}\n")
    fwd.append("\n} // extern \"C\"\n")
    return {HERE / "control_entries.inc": "".join(entries), HERE / "forwarders.cpp": "".join(fwd)}


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in outputs().items():
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(path.name)
        else:
            path.write_text(text)
    if stale:
        sys.exit("not current, run make_forwarders.py: " + ", ".join(stale))
    misplaced = sorted({f"{header}: {name}" for header, _, name, _ in declarations(KIT_HEADERS)})
    if misplaced:
        sys.exit("control functions among the kit's own headers (their place is control/include/stackkit): "
                 + ", ".join(misplaced))


if __name__ == "__main__":
    main()
