#!/usr/bin/env python3
"""scripts/demo beside a run in a network namespace of its own (scripts/launch --netns, every
program left out, so that it is up at once): started outside that namespace, the demo says in one
line that the run is in its own network namespace and how to enter it, and ends with status 1,
without touching the run. Needs root and unshare, as --netns does; elsewhere it says so and passes.

    demo_test.py <build folder>
"""

import os
import re
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LAUNCH = os.path.join(ROOT, "scripts", "launch")
DEMO = os.path.join(ROOT, "scripts", "demo")
EVERY_PROGRAM = ("headunit-sim,vehsim,audiomanagement,vehicleservices,carlife-services,usbphone,bt-controller,"
                 "quenta-host,tarq,carplay-core,androidauto-core,vynd,dravo,selkra,diagnosis,wifi,cindral-host")
READY_LIMIT_S = 60


def main():
    build = os.path.abspath(sys.argv[1])
    if os.geteuid() != 0 or subprocess.run(["unshare", "--net", "true"], capture_output=True).returncode != 0:
        print("skipped: no network namespace of its own here (needs root and unshare)")
        return
    with tempfile.TemporaryDirectory(prefix="zorv demo 'test.") as folder:
        var = os.path.join(folder, "var")
        launch = subprocess.Popen([sys.executable, LAUNCH, "--build", build, "--var", var, "--netns", "--free-ports",
                                   "--without", EVERY_PROGRAM], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  stdin=subprocess.DEVNULL, text=True)
        lines = []
        deadline = time.monotonic() + READY_LIMIT_S
        while time.monotonic() < deadline and not any("all programs ready" in line for line in lines):
            line = launch.stdout.readline()
            if not line:
                break
            lines.append(line)
        try:
            launcher = re.search(r"launcher pid (\d+),", "".join(lines))
            if launcher is None or not any("all programs ready" in line for line in lines):
                print("".join(lines))
                print("FAILED: the run in its own network namespace did not come up")
                sys.exit(1)
            demo = subprocess.run([DEMO, "--var", var], capture_output=True, text=True, timeout=60,
                                  stdin=subprocess.DEVNULL)
            told = demo.stderr.strip().split("\n")
            enter = f"nsenter --net=/proc/{launcher.group(1)}/ns/net bash"
            if (demo.returncode != 1 or demo.stdout or len(told) != 1 or "network namespace of its own" not in told[0]
                    or enter not in told[0]):
                print(demo.stdout, demo.stderr)
                print(f"FAILED: the demo outside the run's namespace does not say in one line how to enter it ({enter})")
                sys.exit(1)
        finally:
            launch.send_signal(signal.SIGINT)
            launch.communicate(timeout=60)
    print("ok: the demo outside a run's network namespace says how to enter it")


if __name__ == "__main__":
    main()
