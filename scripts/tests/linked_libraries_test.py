#!/usr/bin/env python3
"""Every program and shared library of the build keeps, among its dependencies (DT_NEEDED), each
shared library of the build it is linked with, and every dependency resolves (ldd). Every build
links with --as-needed, which drops a library the linker sees no reference to: one that a program
reaches only by name (dlsym) is then missing at run time, and only the path that looks it up
fails. Such a library is linked as "$<LINK_LIBRARY:kept,...>" (cmake/ZorvLinking.cmake).

    linked_libraries_test.py <build folder>

The build writes the list of its programs and libraries to <build>/linked-libraries.txt; those
not built (a build of one target) are not checked.
"""

import concurrent.futures
import os
import re
import subprocess
import sys


def dynamic_section(path):
    done = subprocess.run(["readelf", "-d", "-W", path], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    return done.stdout


def needed(section):
    return set(re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", section))


def soname(path):
    section = dynamic_section(path) or ""
    found = re.search(r"\(SONAME\)\s+Library soname: \[([^\]]+)\]", section)
    return found.group(1) if found else os.path.basename(path)


def check(entry):
    """The faults of one program or library, as lines."""
    path, libraries = entry
    section = dynamic_section(path)
    if section is None:
        return [f"{path}: not an ELF file readelf can read"]
    faults = []
    dependencies = needed(section)
    for library in libraries:
        name = soname(library)
        if name not in dependencies:
            faults.append(f"{path}: linked with {name}, which is not among its dependencies (NEEDED): the linker "
                          f"dropped it as unreferenced; a library reached only by name is linked as "
                          f"$<LINK_LIBRARY:kept,...>")
    resolved = subprocess.run(["ldd", path], capture_output=True, text=True)
    for line in resolved.stdout.splitlines():
        if "not found" in line:
            faults.append(f"{path}: {line.strip()}")
    return faults


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    entries = []
    for line in open(os.path.join(build, "linked-libraries.txt")):
        fields = line.rstrip("\n").split("\t")
        if fields[0] and os.path.exists(fields[0]):
            entries.append((fields[0], [library for library in fields[1:] if os.path.exists(library)]))
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        faults = [fault for result in pool.map(check, entries) for fault in result]
    if faults:
        print("\n".join(faults))
        sys.exit("FAILED: dependencies dropped or unresolved")
    print("ok: every program and library keeps the libraries it is linked with, and each resolves")


if __name__ == "__main__":
    main()
