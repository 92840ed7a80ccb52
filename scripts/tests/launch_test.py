#!/usr/bin/env python3
"""The head unit started by scripts/launch, as scripts/run starts it, with every port the test's
own (free ones): every program reaches ready in order (vynd's head-unit clients started), the
first start of the daemon, its core clients, dravo and selkra writes no warning or error, each
scripts/demo runs beside it twice, a program left out is not started; SIGINT (Ctrl-C), SIGHUP (a closed terminal) and SIGKILL of the
launcher each leave no process, no shared-memory object and no env file of the run behind, and
the next run in the folder comes up. The folder's path has a space and a quote; where the test
may (root), the first run goes in a namespace with the machine's own system bus running, without
the daemon's policy. A fixed port that a process holds is told apart from one in TIME_WAIT; a
live program of an earlier run is named, an ended run's object removed.

    launch_test.py <build folder>
"""

import hashlib
import os
import random
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "lib"))
from run_guard import processes_of  # noqa: E402  (the processes that carry a run's tag)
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
# The warnings and errors of the programs whose first start is checked: the daemon, its core
# clients, the HiCar and the CarLife service.
FAULT = re.compile(r"^(tarq|carplay-core|androidauto-core|dravo|selkra) +\| \S+ (WARN |ERROR|FATAL) ")
# The run's fixed ports (scripts/launch), each of which the test moves to a port of its own.
FIXED_PORTS = [80, 49611, 49706, 49600, 30001, 49670, 49501, 49521, 49580, 49550, 49531, 49533]


class Launch:
    def __init__(self, build, var, extra, prefix=None):
        self.lines = []
        self.lock = threading.Lock()
        self.process = subprocess.Popen((prefix or []) + [sys.executable, LAUNCH, "--build", build, "--var", var] + extra,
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


def free_ports(count):
    """Ports free now, drawn below the kernel's ephemeral range as the launcher's --free-ports draws
    them, so that no client's connection is given one meanwhile."""
    low = int(open("/proc/sys/net/ipv4/ip_local_port_range").read().split()[0])
    chosen = []
    while len(chosen) < count:
        port = random.randrange(16384, max(16385, low))
        with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as probe:
            try:
                probe.bind(("::1", port))
            except OSError:
                continue
        if port not in chosen:
            chosen.append(port)
    return chosen


def port_map(**moved):
    """A BRAX_PORT_MAP of the run that moves every fixed port to a free one, and those given (by
    fixed port, e.g. p49706=...) to theirs: the test owns every port its run uses."""
    chosen = dict(zip(FIXED_PORTS, free_ports(len(FIXED_PORTS))))
    chosen.update({int(name[1:]): port for name, port in moved.items()})
    return ",".join(f"{fixed}={port}" for fixed, port in chosen.items())


def run_tag(var):
    """The tag the launcher gives a run in the folder (the IPC id space, the objects' names)."""
    return "zorv-run-" + hashlib.sha1(os.path.abspath(var).encode()).hexdigest()[:8]


def machine_bus_namespace():
    """The command prefix that runs a command in a network and mount namespace of its own with
    Debian's system bus running (dbus-daemon --system, no policy of this project installed), as on
    a machine with systemd; None where that cannot be had (not root, no unshare)."""
    if os.geteuid() != 0 or shutil.which("unshare") is None or not os.path.exists("/usr/share/dbus-1/system.conf"):
        return None
    # The policy folders are emptied there: a policy of this project that an install left on the
    # machine is not seen.
    return ["unshare", "--mount", "--net", "--fork", "sh", "-c",
            'for folder in /usr/share/dbus-1/system.d /etc/dbus-1/system.d; do '
            '[ ! -d "$folder" ] || mount -t tmpfs tmpfs "$folder" || exit 1; done; '
            'mount -t tmpfs tmpfs /run/dbus && ip link set lo up && dbus-daemon --system --fork && "$@"; '
            'status=$?; kill "$(cat /run/dbus/pid)"; exit $status', "sh"]


def check_run(build, var, without, stop, run_demo=False, prefix=None, leftover=None):
    """A run in the folder: every program ready in order (but those left out), the daemon's first
    start clean, the demos, then the stop signal (SIGINT as Ctrl-C, SIGHUP as a closed terminal,
    SIGKILL as a killed launcher) leaves no process, no object and no env file behind. A leftover
    object of an ended run given is removed before the start."""
    extra = ["--free-ports"] + [f"--without={name}" for name in without]
    launch = Launch(build, var, extra, prefix)
    if not launch.wait_for(r"^run +\| all programs ready", READY_LIMIT_S):
        launch.process.kill()
        fail("the programs did not all reach ready", launch)
    text = launch.text()
    if leftover is not None:
        if os.path.exists(leftover) or "removed what an earlier run of" not in text:
            fail(f"the ended run's {leftover} was not removed", launch)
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
            fail("a first start wrote warnings or errors:\n" + "\n".join(faults), launch)
    if not os.path.exists(os.path.join(var, "env")):
        fail("no env file for a second terminal", launch)
    launcher = int(re.search(r"^run +\| launcher pid (\d+),", text, re.M).group(1))
    # In the run's network namespace, where its ports and IPC sockets are.
    inside = ["nsenter", f"--net=/proc/{launcher}/ns/net"] if prefix else []
    for technology in DEMOS if run_demo else []:
        for turn in (1, 2):
            demo = subprocess.run(inside + [DEMO, technology, "--var", var], capture_output=True, text=True, timeout=300,
                                  stdin=subprocess.DEVNULL)
            if demo.returncode != 0 or "demo: done" not in demo.stdout:
                print(demo.stdout, demo.stderr)
                fail(f"the {technology} demo ended with status {demo.returncode} (run {turn})", launch)
        print(f"ok: the {technology} demo, twice")
    tag = run_tag(var)
    if f"(JORN_NS={tag};" not in text:
        fail(f"the run's tag is not {tag}", launch)
    if not processes_of(tag):
        fail("the run's processes do not carry its tag", launch)
    # Every program gets the run's repeat limit, not only the one whose lines the demo follows
    # (the bus is no program of the system: it writes no trace lines).
    repeats = f"PLUMEX_LOG_REPEATS={os.environ.get('PLUMEX_LOG_REPEATS', '0')}".encode()
    for pid, name in processes_of(tag):
        try:
            with open(f"/proc/{pid}/environ", "rb") as environ:
                settings = environ.read().split(b"\0")
        except OSError:
            continue  # ended meanwhile (a helper of a start)
        if name != "dbus-daemon" and repeats not in settings:
            fail(f"{name} runs without {repeats.decode()}", launch)

    os.kill(launcher, stop)
    try:
        status = launch.process.wait(STOP_LIMIT_S)
    except subprocess.TimeoutExpired:
        launch.process.kill()
        fail(f"the run did not stop after {stop.name}", launch)
    if stop != signal.SIGKILL and status != 0:
        fail(f"the run ended with status {status} after {stop.name}", launch)
    # A killed launcher's programs end on their parent-death signal and its guard's: within the
    # stop bound.
    deadline = time.monotonic() + STOP_LIMIT_S
    while time.monotonic() < deadline and (processes_of(tag) or [n for n in os.listdir("/dev/shm") if tag in n]
                                            or os.path.exists(os.path.join(var, "env"))):
        time.sleep(0.2)
    alive = processes_of(tag)
    if alive:
        fail(f"processes still running after {stop.name}: {alive}", launch)
    left = [name for name in os.listdir("/dev/shm") if tag in name]
    if left:
        fail(f"shared-memory objects left after {stop.name}: {left}", launch)
    if os.path.exists(os.path.join(var, "env")):
        fail(f"the env file outlived the run ({stop.name})", launch)
    print(f"ok: {', '.join(expected)} ready in order and gone after {stop.name}")


def check_earlier_run_alive(build, var):
    """A run that finds a program of an earlier run of its folder still running (its launcher
    gone) names it and stops before it starts anything."""
    left = subprocess.Popen(["sleep", "600"], env=dict(os.environ, ZORV_RUN_TAG=run_tag(var)))
    try:
        done = subprocess.run([sys.executable, LAUNCH, "--build", build, "--var", var], capture_output=True,
                              text=True, timeout=60, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, BRAX_PORT_MAP=port_map()))
    finally:
        left.kill()
        left.wait()
    if done.returncode != 1 or f"still has programs running: sleep (pid {left.pid})" not in done.stdout \
            or " started (pid " in done.stdout:
        print(done.stdout, done.stderr)
        print("FAILED: a live program of an earlier run is not named before the start")
        sys.exit(1)
    print("ok: a live program of an earlier run is named and the run stops")


def check_machine_bus_refused(build, var, prefix):
    """--system-bus on a machine bus without the daemon's policy stops with how to install it."""
    launch = subprocess.Popen(prefix + [sys.executable, LAUNCH, "--build", build, "--var", var, "--system-bus"],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, BRAX_PORT_MAP=port_map()), start_new_session=True)
    try:
        stdout, stderr = launch.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        # It started the run instead: stopped as Ctrl-C stops it.
        os.killpg(launch.pid, signal.SIGINT)
        stdout, stderr = launch.communicate(timeout=STOP_LIMIT_S)
    if launch.returncode == 0 or "has no policy for the daemon's name" not in stderr \
            or "/etc/dbus-1/system.d/" not in stderr or " started (pid " in stdout:
        print(stdout, stderr)
        print("FAILED: --system-bus without the installed policy is not refused with how to install it")
        sys.exit(1)
    print("ok: --system-bus without the installed policy is refused, saying how to install it")


def check_ports_held(build):
    """Fixed ports that a process holds, beside one held only by a connection that ended, stop
    the run before it starts anything: the held one with its program, its holder and the option
    that moves the ports, the other said to be only in TIME_WAIT."""
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as holder, \
            tempfile.TemporaryDirectory(prefix="zorv-launch-test.") as var:
        holder.bind(("::1", free_ports(1)[0]))
        holder.listen()
        port = holder.getsockname()[1]
        ended = ended_connection()
        # The permission service's fixed port moved onto the held one, the input service's onto
        # the ended connection's.
        env = dict(os.environ, BRAX_PORT_MAP=port_map(p49706=port, p49611=ended))
        done = subprocess.run([sys.executable, LAUNCH, "--build", build, "--var", var], env=env, capture_output=True,
                              text=True, timeout=60, stdin=subprocess.DEVNULL)
    held = f"headunit-sim cannot serve PermissionManagement on port {port}: another process holds it: pid {os.getpid()} ("
    lingering = f"headunit-sim's input port {ended} is held only by a connection that ended (TIME_WAIT)"
    if done.returncode != 1 or held not in done.stdout or lingering not in done.stdout \
            or "--free-ports" not in done.stdout or " started (pid " in done.stdout \
            or f"input on port {ended}: another process" in done.stdout:
        print(done.stdout, done.stderr)
        print("FAILED: a held fixed port and one in TIME_WAIT are not told apart before the start")
        sys.exit(1)
    print("ok: a held fixed port is reported with its holder and --free-ports, one in TIME_WAIT as such")


def ended_connection():
    """A free port left in TIME_WAIT by a connection that ended: a client's, whose outgoing side
    had the port (the side that closes first keeps it)."""
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as listener, \
            socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as client:
        listener.bind(("::1", 0))
        listener.listen()
        client.bind(("::1", free_ports(1)[0]))
        port = client.getsockname()[1]
        client.connect(listener.getsockname()[:2])
        accepted, _ = listener.accept()
        client.close()
        accepted.recv(1)
        accepted.close()
    return port


def check_port_lingering(build):
    """A fixed port held only by a connection that ended (TIME_WAIT) is waited for, saying so,
    and SIGINT ends the wait."""
    with tempfile.TemporaryDirectory(prefix="zorv-launch-test.") as var:
        port = ended_connection()
        env = dict(os.environ, BRAX_PORT_MAP=port_map(p49706=port))
        launch = subprocess.Popen([sys.executable, LAUNCH, "--build", build, "--var", var], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, stdin=subprocess.DEVNULL)
        lines = [launch.stdout.readline() for _ in range(2)]
        launch.send_signal(signal.SIGINT)
        rest = launch.communicate(timeout=60)[0]
    expected = f"headunit-sim's PermissionManagement port {port} is held by a connection that ended (TIME_WAIT)"
    if expected not in lines[-1] or launch.returncode != 0 or " started (pid " in rest:
        print("".join(lines), rest)
        print("FAILED: a fixed port in TIME_WAIT is not waited for with its program named, or SIGINT does not end it")
        sys.exit(1)
    print("ok: a fixed port held by an ended connection is waited for")


def main():
    build = os.path.abspath(sys.argv[1])
    check_ports_held(build)
    check_port_lingering(build)
    # A run folder whose path has a space and a quote, as a user's folders may: the bus address,
    # the bus configuration and the env file carry it.
    with tempfile.TemporaryDirectory(prefix="zorv launch 'test\".") as folder:
        var = os.path.join(folder, "var")
        # The whole set with the demos beside it, on a machine whose own system bus runs (where
        # this test may make one), its launcher killed.
        prefix = machine_bus_namespace()
        if prefix is not None:
            check_machine_bus_refused(build, var, prefix)
        check_run(build, var, [], signal.SIGKILL, run_demo=True, prefix=prefix)
        # The next run in the folder comes up; one with programs left out (as the README's
        # examples that play an IPC id ask), after an ended run's object, its terminal closed.
        leftover = f"/dev/shm/{run_tag(var)}.qlm.semaphore"
        open(leftover, "w").close()
        check_run(build, var, ["vynd", "selkra"], signal.SIGHUP, leftover=leftover)
        check_run(build, var, ["vynd", "selkra", "dravo", "carplay-core", "androidauto-core", "cindral-host"],
                  signal.SIGINT)
        check_earlier_run_alive(build, var)
    unknown = subprocess.run([sys.executable, LAUNCH, "--build", build, "--without", "nosuch"],
                             capture_output=True, text=True)
    if unknown.returncode != 2 or "no such program" not in unknown.stderr:
        print(unknown.stdout, unknown.stderr)
        print("FAILED: an unknown program left out is not refused with status 2")
        sys.exit(1)
    print("ok: an unknown program is refused")


if __name__ == "__main__":
    main()
