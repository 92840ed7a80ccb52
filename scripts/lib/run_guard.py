#!/usr/bin/env python3
"""What a run leaves when its launcher ends by any means, and who cleans it.

Every process of a run (its programs, the private bus and whatever they start) carries the run's
tag in its environment (RUN_TAG_VARIABLE). scripts/launch starts this file as its guard, in a
session of its own, with a pipe on its standard input that only the launcher holds: when the
launcher ends, Ctrl-C or SIGKILL alike, the pipe closes, and the guard ends every process that
still carries the tag (SIGTERM, SIGKILL after a bound), then removes the run's shared-memory
objects, its env file and its notify sockets. A launcher that stopped its programs itself leaves
the guard nothing to do.

    run_guard.py <tag> <run folder> <stop bound in seconds>
"""

import os
import signal
import sys
import time

RUN_TAG_VARIABLE = "ZORV_RUN_TAG"


def processes_of(tag):
    """(pid, name) of every process but this one whose environment carries the run's tag."""
    marker = f"{RUN_TAG_VARIABLE}={tag}".encode()
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) == os.getpid():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as environ:
                if marker not in environ.read().split(b"\0"):
                    continue
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read()
            # A zombie is gone already; its parent only has not collected it.
            if fields.rsplit(")", 1)[1].split()[0] == "Z":
                continue
            with open(f"/proc/{entry}/comm") as comm:
                found.append((int(entry), comm.read().strip()))
        except OSError:
            continue
    return found


def leftovers(tag, var):
    """The files a run makes that outlive none of its programs: its shared-memory objects (each
    carries the tag), the env file for a second terminal and the notify sockets."""
    found = [os.path.join("/dev/shm", name) for name in os.listdir("/dev/shm") if tag in name]
    env = os.path.join(var, "env")
    if os.path.exists(env):
        found.append(env)
    notify = os.path.join(var, "notify")
    if os.path.isdir(notify):
        found += [os.path.join(notify, name) for name in os.listdir(notify)]
    return found


def remove(paths):
    removed = 0
    for path in paths:
        try:
            os.unlink(path)
            removed += 1
        except OSError:
            pass
    return removed


def end_processes(tag, bound):
    """SIGTERM to every process of the run, SIGKILL to those left after the bound."""
    for sig, wait in ((signal.SIGTERM, bound), (signal.SIGKILL, 5.0)):
        left = processes_of(tag)
        for pid, _ in left:
            try:
                os.kill(pid, sig)
            except OSError:
                pass
        deadline = time.monotonic() + wait
        while left and time.monotonic() < deadline:
            time.sleep(0.1)
            left = processes_of(tag)
        if not left:
            return


def main():
    tag, var, bound = sys.argv[1], sys.argv[2], float(sys.argv[3])
    # The terminal's signals are the launcher's to act on; the guard only waits for its end.
    for sig in (signal.SIGINT, signal.SIGHUP, signal.SIGTERM):
        signal.signal(sig, signal.SIG_IGN)
    while os.read(0, 4096):
        pass
    if not processes_of(tag) and not leftovers(tag, var):
        return
    end_processes(tag, bound)
    remove(leftovers(tag, var))


if __name__ == "__main__":
    main()
