#!/usr/bin/env python3
"""The head unit started by scripts/launch, as scripts/run starts it: every program reaches ready in
order (vynd's head-unit clients started), the daemon's first start writes no warning or error,
each scripts/demo runs beside it twice, a program left out is not started, and SIGINT stops
everything, leaving no process and no shared-memory object of the run behind.

    launch_test.py <build folder>
"""

import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
LAUNCH = os.path.join(ROOT, "scripts", "launch")
DEMO = os.path.join(ROOT, "scripts", "demo")
ALL = ["headunit-sim", "vehsim", "audiomanagement", "vehicleservices", "carlife-services", "usbphone", "bt-controller",
       "quenta-host", "tarq", "carplay-core", "androidauto-core", "vynd", "dravo", "selkra", "diagnosis", "wifi",
       "cindral-host"]
# Each demo twice in a row: a demo leaves the run as it found it.
DEMOS = ["bluetooth", "carplay", "androidauto", "hicar", "carlife", "notification"]
READY_LIMIT_S = 240
STOP_LIMIT_S = 90
# The end of the daemon's boot reconnection, which ends its start-up.
BOOT_END = r"^tarq +\| .*AutomaticReconnect Status:ACTIVE > INACTIVE$"
FAULT = re.compile(r"^tarq +\| \S+ (WARN |ERROR|FATAL) \[")


class Launch:
    def __init__(self, build, var, extra):
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen([sys.executable, LAUNCH, "--build", build, "--var", var] + extra,
                                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        threading.Thread(target=self.read, daemon=True).start()

    def read(self):
        for raw in iter(self.process.stdout.readline, b""):
            with self.lock:
                self.lines.append(raw.decode(errors="replace").rstrip("\n"))

    def wait_for(self, pattern, limit):
        deadline = time.monotonic() + limit
        regex = re.compile(pattern)
        while time.monotonic() < deadline:
            with self.lock:
                if any(regex.search(line) for line in self.lines):
                    return True
            if self.process.poll() is not None:
                time.sleep(0.2)
                with self.lock:
                    return any(regex.search(line) for line in self.lines)
            time.sleep(0.1)
        return False

    def text(self):
        with self.lock:
            return "\n".join(self.lines)


def fail(message, launch):
    print(launch.text()[-20000:])
    print(f"FAILED: {message}")
    sys.exit(1)


def check_run(build, without, run_demo=False):
    with tempfile.TemporaryDirectory(prefix="zorv-launch-test.") as var:
        extra = ["--free-ports"] + [f"--without={name}" for name in without]
        launch = Launch(build, var, extra)
        if not launch.wait_for(r"^run +\| all programs ready", READY_LIMIT_S):
            launch.process.kill()
            fail("the programs did not all reach ready", launch)
        text = launch.text()
        expected = [name for name in ALL if name not in without]
        order = [m.group(1) for m in re.finditer(r"^run +\| (\S+) ready$", text, re.M)]
        if order != expected:
            fail(f"ready in the order {order}, expected {expected}", launch)
        for name in without:
            if re.search(rf"^run +\| {re.escape(name)} started", text, re.M):
                fail(f"{name} was started although left out", launch)
        if "vynd" in expected and not launch.wait_for(r"^vynd +\|.*name service PermissionManagement", 30):
            fail("vynd did not start its head-unit clients", launch)
        if not without:
            # A first start on an empty data folder with every client of the daemon: an empty
            # known list, no database yet and nothing to reconnect are its usual state.
            if not launch.wait_for(BOOT_END, 60):
                fail("the daemon's boot reconnection did not end", launch)
            faults = [line for line in launch.text().split("\n") if FAULT.match(line)]
            if faults:
                fail("the daemon's first start wrote warnings or errors:\n" + "\n".join(faults), launch)
        if not os.path.exists(os.path.join(var, "env")):
            fail("no env file for a second terminal", launch)
        for technology in DEMOS if run_demo else []:
            for turn in (1, 2):
                demo = subprocess.run([DEMO, technology, "--var", var], capture_output=True, text=True,
                                      timeout=300)
                if demo.returncode != 0 or "demo: done" not in demo.stdout:
                    print(demo.stdout, demo.stderr)
                    fail(f"the {technology} demo ended with status {demo.returncode} (run {turn})", launch)
            print(f"ok: the {technology} demo, twice")
        tag = re.search(r"JORN_NS=(\S+?)[;)]", text).group(1)
        pids = [int(p) for p in re.findall(r"^run +\| \S+ started \(pid (\d+)\)$", text, re.M)]

        launch.process.send_signal(signal.SIGINT)
        try:
            status = launch.process.wait(STOP_LIMIT_S)
        except subprocess.TimeoutExpired:
            launch.process.kill()
            fail("the run did not stop after SIGINT", launch)
        if status != 0:
            fail(f"the run ended with status {status} after SIGINT", launch)
        alive = [pid for pid in pids if os.path.exists(f"/proc/{pid}") and
                 open(f"/proc/{pid}/stat").read().split()[2] != "Z"]
        if alive:
            fail(f"processes still running after the stop: {alive}", launch)
        left = [name for name in os.listdir("/dev/shm") if tag in name]
        if left:
            fail(f"shared-memory objects left after the stop: {left}", launch)
        if os.path.exists(os.path.join(var, "env")):
            fail("the env file outlived the run", launch)
        print(f"ok: {', '.join(expected)} ready in order and stopped cleanly")


def check_port_taken(build):
    """A fixed port that another process holds stops the run before it starts anything, with the
    program, the port and the option that moves the ports."""
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as holder, \
            tempfile.TemporaryDirectory(prefix="zorv-launch-test.") as var:
        holder.bind(("::1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        # The permission service's fixed port moved onto the held one.
        env = dict(os.environ, BRAX_PORT_MAP=f"80=8080,49706={port}")
        done = subprocess.run([sys.executable, LAUNCH, "--build", build, "--var", var], env=env, capture_output=True,
                              text=True, timeout=60, stdin=subprocess.DEVNULL)
    expected = f"headunit-sim cannot serve PermissionManagement on port {port}: another process holds it"
    if done.returncode != 1 or expected not in done.stdout or "--free-ports" not in done.stdout \
            or " started (pid " in done.stdout:
        print(done.stdout, done.stderr)
        print("FAILED: a taken fixed port is not reported before the start, with the program and --free-ports")
        sys.exit(1)
    print("ok: a taken fixed port is reported with its program and --free-ports")


def check_port_lingering(build):
    """A fixed port held only by a connection that ended (TIME_WAIT: here a client's, whose
    outgoing side had the port) is waited for, saying so, and SIGINT ends the wait."""
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as listener, \
            socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as client, \
            tempfile.TemporaryDirectory(prefix="zorv-launch-test.") as var:
        listener.bind(("::1", 0))
        listener.listen()
        client.bind(("::1", 0))
        port = client.getsockname()[1]
        client.connect(listener.getsockname()[:2])
        accepted, _ = listener.accept()
        client.close()  # the side that closes first keeps the port in TIME_WAIT
        accepted.recv(1)
        accepted.close()
        env = dict(os.environ, BRAX_PORT_MAP=f"80=8080,49706={port}")
        launch = subprocess.Popen([sys.executable, LAUNCH, "--build", build, "--var", var], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL)
        first = launch.stdout.readline()
        launch.send_signal(signal.SIGINT)
        rest = launch.communicate(timeout=60)[0]
    expected = f"headunit-sim's PermissionManagement port {port} is held by a connection that ended (TIME_WAIT)"
    if expected not in first or launch.returncode != 0 or " started (pid " in rest:
        print(first, rest)
        print("FAILED: a fixed port in TIME_WAIT is not waited for with its program named, or SIGINT does not end it")
        sys.exit(1)
    print("ok: a fixed port held by an ended connection is waited for")


def main():
    build = os.path.abspath(sys.argv[1])
    check_port_taken(build)
    check_port_lingering(build)
    # The whole set, with the demo a newcomer runs beside it.
    check_run(build, [], run_demo=True)
    # A program left out, as the README's examples that play its IPC id ask.
    check_run(build, ["vynd", "selkra"])
    unknown = subprocess.run([sys.executable, LAUNCH, "--build", build, "--without", "nosuch"],
                             capture_output=True, text=True)
    if unknown.returncode != 2 or "no such program" not in unknown.stderr:
        print(unknown.stdout, unknown.stderr)
        print("FAILED: an unknown program left out is not refused with status 2")
        sys.exit(1)
    print("ok: an unknown program is refused")


if __name__ == "__main__":
    main()
