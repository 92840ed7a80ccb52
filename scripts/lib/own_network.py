"""A run in a network namespace of its own, for scripts/soak and scripts/launch --netns.

Every port, abstract Unix socket and raw frame of a run is then its own: an announcement a
played phone sends on the run's loopback reaches only the run's services (a service that reads
raw frames on every interface of the machine would otherwise hear every other run's and test's
phones, and they its phones). It needs root and util-linux's `unshare` (and iproute2's `ip` for
the loopback); the script is executed again in the same process (`unshare --net` executes it),
so its process id, signals, terminal and files stay as they were. Everything the script then
starts, and every client it runs, is inside the namespace too.
"""

import os
import shutil
import subprocess
import sys

INSIDE = "ZORV_OWN_NETWORK"  # set in the script's environment once it runs inside


def inside():
    return os.environ.get(INSIDE) == "1"


def why_not():
    """Why the script cannot have a network namespace of its own here, or None when it can."""
    if os.geteuid() != 0:
        return "not root"
    for tool in ("unshare", "ip"):
        if shutil.which(tool) is None:
            return f"no {tool} (scripts/setup installs it)"
    probe = subprocess.run(["unshare", "--net", "ip", "link", "set", "lo", "up"], capture_output=True, text=True)
    if probe.returncode != 0:
        return "unshare --net failed: " + (probe.stderr.strip() or f"status {probe.returncode}")
    return None


def enter(script_argv):
    """Executes the script again inside a new network namespace whose loopback is up; returns
    only when it runs inside already (True), or with the reason it cannot (a text)."""
    if inside():
        return True
    reason = why_not()
    if reason is not None:
        return reason
    os.environ[INSIDE] = "1"
    sys.stdout.flush()
    sys.stderr.flush()
    os.execvp("unshare", ["unshare", "--net", "--", "sh", "-c", 'ip link set lo up && exec "$0" "$@"',
                          sys.executable, os.path.abspath(script_argv[0]), *script_argv[1:]])
