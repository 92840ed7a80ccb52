#!/usr/bin/env python3
"""The settings and bus tables of docs/ agree with the code, so that neither can drift.

    docs_test.py <source folder>

- every environment variable that the code of a program or library reads (through getenv or one
  of the settings helpers), or a script reads (a shell default, a Python look-up), is in a table
  of docs/settings.md, and every variable those tables name is read somewhere in the tree (the
  code, the scripts or the tests' support);
- every method and signal of the daemon's introspection data is a row of docs/dbus.md, with the
  arguments in the order and types the data gives, and docs/dbus.md names no other.
Each mismatch is printed with what is missing and where; the test fails on any.
"""

import os
import re
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

# The helpers through which the code reads a setting: getenv and the small wrappers each component
# keeps around it (a default for unset or empty, a number check).
READERS = r"(?:getenv|secure_getenv|setting|directorySetting|positiveSetting|settingOr|environment|" \
          r"millisecondsSetting|intSetting|numberSetting)"
READ_CALL = re.compile(READERS + r"\s*\(\s*\"([A-Z][A-Z0-9]*_[A-Z0-9_]+|[A-Z]+)\"")
# A setting's name kept in a constant first, then read through it.
NAME_CONSTANT = re.compile(r"\bk\w*(?:Setting|Variable|Env)\w*\s*=\s*\"([A-Z][A-Z0-9]*_[A-Z0-9_]+)\"")
# A control tool's socket setting, the last but one field of its program record.
CONTROL_PROGRAM = re.compile(r'ControlClientProgram\s+\w+\s*\{.*?"([A-Z][A-Z0-9]*_[A-Z0-9_]+)",\s*"[^"]*"\s*\};', re.S)
# A script's reads: a shell default (${NAME:-...}, ${NAME-...}, ${NAME:=...}) and Python's
# environment look-ups (a plain os.environ["NAME"] only where it is not assigned).
SCRIPT_READS = [
    re.compile(r"\$\{([A-Z][A-Z0-9_]+):?[-=]"),
    re.compile(r"os\.environ\.(?:get|setdefault)\(\s*\"([A-Z][A-Z0-9_]+)\""),
    re.compile(r"os\.getenv\(\s*\"([A-Z][A-Z0-9_]+)\""),
    re.compile(r"os\.environ\[\s*\"([A-Z][A-Z0-9_]+)\"\s*\](?!\s*=[^=])"),
]
# What the system's environment holds for every process; not settings of this system.
SYSTEM_VARIABLES = {"PATH", "HOME", "TMPDIR", "XDG_RUNTIME_DIR", "LD_LIBRARY_PATH", "ASAN_OPTIONS"}
# Other tools' settings, to which a script gives a default of its own: the sanitizers' and the
# compiler cache's (each script's --help names them).
TOOL_VARIABLES = {"UBSAN_OPTIONS", "TSAN_OPTIONS", "CCACHE_BASEDIR", "CCACHE_NOHASHDIR", "CCACHE_SLOPPINESS"}
# Code that is not a program or library of the system: its reads are the tests' own knobs.
NOT_PRODUCT = re.compile(r"(^|/)(tests?|fuzz|bench|testsupport|install)/")
SOURCE = re.compile(r"\.(c|cc|cpp|h|hpp)$")


def tracked_files(root):
    listed = subprocess.run(["git", "-C", root, "ls-files"], capture_output=True, text=True, check=True)
    return [name for name in listed.stdout.split("\n") if name]


def read_settings(root, files):
    """Variable name -> first file that reads it, over the product's code."""
    found = {}
    for name in files:
        if not SOURCE.search(name) or NOT_PRODUCT.search(name):
            continue
        with open(os.path.join(root, name), encoding="utf-8", errors="replace") as source:
            text = source.read()
        for match in list(READ_CALL.finditer(text)) + list(NAME_CONSTANT.finditer(text)) + \
                list(CONTROL_PROGRAM.finditer(text)):
            variable = match.group(1)
            if variable not in SYSTEM_VARIABLES:
                found.setdefault(variable, name)
    return found


def script_settings(root, files):
    """Variable name -> first script that reads it, over scripts/ and the CI's."""
    found = {}
    for name in files:
        path = os.path.join(root, name)
        if not name.startswith(("scripts/", ".ci/")) or name.startswith("scripts/tests/") or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as script:
            text = script.read()
        for pattern in SCRIPT_READS:
            for match in pattern.finditer(text):
                variable = match.group(1)
                if variable not in SYSTEM_VARIABLES | TOOL_VARIABLES:
                    found.setdefault(variable, name)
    return found


def documented_settings(path):
    """Variable names of the first column of every table of settings.md."""
    names = {}
    with open(path, encoding="utf-8") as document:
        for number, line in enumerate(document, 1):
            cells = line.split("|")
            if not line.startswith("| `") or len(cells) < 4:
                continue
            for variable in re.findall(r"`([A-Z][A-Z0-9_]+)`", cells[1]):
                names.setdefault(variable, number)
    return names


def tree_text(root, files):
    """Every tracked file but the documents, as one text: where a documented name may be read."""
    parts = []
    for name in files:
        path = os.path.join(root, name)
        if name.startswith("docs/") or name.endswith(".md") or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as source:
            parts.append(source.read())
    return "\n".join(parts)


def check_settings(root, files):
    failures = []
    read = read_settings(root, files)
    for variable, name in script_settings(root, files).items():
        read.setdefault(variable, name)
    documented = documented_settings(os.path.join(root, "docs/settings.md"))
    for variable in sorted(set(read) - set(documented)):
        failures.append(f"docs/settings.md: {variable} is read by {read[variable]} but documented in no table")
    unread = sorted(set(documented) - set(read))
    text = tree_text(root, files) if unread else ""
    for variable in unread:
        if not re.search(r"\b" + re.escape(variable) + r"\b", text):
            failures.append(f"docs/settings.md:{documented[variable]}: {variable} is documented but nothing reads it")
    return failures


def bus_members(xml_path):
    """(kind, name) -> argument signature text "name type, ..." in the data's order."""
    members = {}
    for interface in ElementTree.parse(xml_path).getroot().iter("interface"):
        for kind in ("method", "signal"):
            for member in interface.iter(kind):
                arguments = []
                for argument in member.iter("arg"):
                    direction = argument.get("direction", "in" if kind == "method" else "out")
                    arguments.append((direction, argument.get("name"), argument.get("type")))
                members[(kind, member.get("name"))] = arguments
    return members


def documented_bus_members(path):
    """(kind, name) -> the row's text, from the rows "| method | `name` | ..." of dbus.md."""
    rows = {}
    with open(path, encoding="utf-8") as document:
        for line in document:
            match = re.match(r"\|\s*(method|signal)\s*\|\s*`(\w+)`\s*\|(.*)", line)
            if match:
                rows[(match.group(1), match.group(2))] = match.group(3)
    return rows


def check_bus(root):
    failures = []
    xml_path = os.path.join(root, "tarq/communicator/dbus/com.zorv.qlm_communicator.xml")
    members = bus_members(xml_path)
    rows = documented_bus_members(os.path.join(root, "docs/dbus.md"))
    for (kind, name), arguments in sorted(members.items()):
        row = rows.get((kind, name))
        if row is None:
            failures.append(f"docs/dbus.md: the {kind} {name} of the introspection data has no row")
            continue
        for direction, argument, signature in arguments:
            if f"`{argument}` `{signature}`" not in row:
                failures.append(f"docs/dbus.md: the {kind} {name} lacks its {direction} argument "
                                f"`{argument}` `{signature}`")
    for kind, name in sorted(set(rows) - set(members)):
        failures.append(f"docs/dbus.md: the {kind} {name} is documented but not in the introspection data")
    return failures


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "../.."))
    files = tracked_files(root)
    failures = check_settings(root, files) + check_bus(root)
    for failure in failures:
        print(failure)
    if failures:
        print(f"{len(failures)} mismatches between docs/ and the code")
        return 1
    print("docs/settings.md and docs/dbus.md agree with the code")
    return 0


if __name__ == "__main__":
    sys.exit(main())
