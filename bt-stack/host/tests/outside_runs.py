#!/usr/bin/env python3
"""quenta-host driven from outside, each on a fake controller of its own on a pseudo-terminal.

  cycles     hosts pinned each with a busy loop to a core of its own connect the call service,
             wait for its connection (event 8), pause 0 to 22 ms and disconnect it, cycle after
             cycle; every disconnection must end with event 9, and no sanitizer may report.
  dead-line  the controller's end of the line closes (its process is killed) while the host is
             idle, or with a service of every kind connected: the time until the failure is
             reported (event 1), the host's processor use in the seconds after, and its quit.

Run from the checkout, with a built tree: bt-stack/host/tests/outside_runs.py --build build/tsan cycles
"""

import argparse
import os
import random
import signal
import subprocess
import sys
import tempfile
import threading
import time

PHONE = "66:55:44:33:22:11"
SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer", "runtime error:")


class Host:
    """quenta-host on a fake controller of its own, its output lines time-stamped as they come."""

    def __init__(self, build, folder, core=None):
        self.folder = folder
        self.controller = subprocess.Popen(
            [os.path.join(build, "platform/btcontroller/bt-fake-controller")],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        device = None
        while device is None:
            line = self.controller.stdout.readline()
            if not line:
                raise RuntimeError("the fake controller ended before it named its device")
            device = next((word for word in line.split() if word.startswith("/dev/pts/")), None)
        threading.Thread(target=self.controller.stdout.read, daemon=True).start()
        patch = os.path.join(folder, "patch.hcd")
        with open(patch, "wb") as out:
            out.write(b"\x4c\xfc\x02\x00\x01")
        env = dict(os.environ, QUENTA_LIBRARY=os.path.join(build, "bt-stack/libquenta.so"),
                   QUENTA_UART_DEVICE=device, QUENTA_PATCH_FILE=patch, QUENTA_FILE_DIR=folder + "/",
                   QUENTA_STORAGE_DIR=os.path.join(folder, "devices"),
                   QUENTA_AUDIO_FILE=os.path.join(folder, "audio.raw"))
        command = [os.path.join(build, "bt-stack/quenta-host")]
        if core is not None:
            command = ["taskset", "-c", str(core)] + command
        self.log_path = os.path.join(folder, "quenta.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.log,
                                        text=True, bufsize=1, env=env)
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.changed:
                self.lines.append((time.monotonic(), line.rstrip("\n")))
                self.changed.notify_all()
        with self.changed:
            self.lines.append((time.monotonic(), None))
            self.changed.notify_all()

    def send(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def count(self, text):
        with self.changed:
            return sum(1 for _, line in self.lines if line is not None and text in line)

    def wait(self, text, count=1, limit=120.0):
        """The time the `count`-th line holding the text came, or None at the limit or the output's end."""
        deadline = time.monotonic() + limit
        with self.changed:
            while True:
                seen = [at for at, line in self.lines if line is not None and text in line]
                if len(seen) >= count:
                    return seen[count - 1]
                if (self.lines and self.lines[-1][1] is None) or not self.changed.wait(deadline - time.monotonic()):
                    return None

    def run(self, line, outcome):
        self.send(line)
        if self.wait(outcome) is None:
            raise RuntimeError(f"{line}: no '{outcome}' in {self.folder}")

    def processor_seconds(self):
        with open(f"/proc/{self.process.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def quit(self, limit=60.0):
        """The exit status and the seconds quit took."""
        started = time.monotonic()
        self.send("quit")
        try:
            status = self.process.wait(limit)
        except subprocess.TimeoutExpired:
            self.process.kill()
            status = "still running"
        took = time.monotonic() - started
        self.controller.kill()
        self.controller.wait()
        self.log.close()
        with self.changed, open(os.path.join(self.folder, "host.out"), "w") as out:
            out.writelines(line + "\n" for _, line in self.lines if line is not None)
        return status, took

    def sanitizer_reports(self):
        with open(self.log_path, errors="replace") as log:
            return [line.strip() for line in log if any(mark in line for mark in SANITIZER_MARKS)]


def cycle_round(build, folder, core, cycles, results, index):
    busy = subprocess.Popen(["taskset", "-c", str(core), "sh", "-c", "while :; do :; done"])
    host = Host(build, folder, core)
    failures = []
    done = 0
    try:
        host.run("init", "event 0 service 0 fid 0 status 0")
        host.run("call create", "event 28 service 1 ")
        for cycle in range(1, cycles + 1):
            host.send("call connect 0 " + PHONE)
            if host.wait("event 8 service 1 ", cycle) is None:
                failures.append(f"cycle {cycle}: no connection")
                break
            time.sleep(random.uniform(0, 0.022))
            host.send("call disconnect 0")
            if host.wait("event 9 service 1 ", cycle) is None:
                failures.append(f"cycle {cycle}: the disconnection did not end with event 9")
                break
            done = cycle
    finally:
        status, took = host.quit()
        busy.kill()
        busy.wait()
    results[index] = (core, done, failures, host.sanitizer_reports(), status, took, folder)


def run_cycles(args):
    cores = [int(core) for core in args.cores.split(",")]
    results = [None] * len(cores)
    threads = []
    for index, core in enumerate(cores):
        folder = tempfile.mkdtemp(prefix=f"quenta-cycles-{core}-")
        threads.append(threading.Thread(target=cycle_round,
                                        args=(args.build, folder, core, args.cycles, results, index)))
        threads[-1].start()
    for thread in threads:
        thread.join()
    clean = True
    for core, done, failures, reports, status, took, folder in results:
        print(f"core {core}: {done} of {args.cycles} cycles, each disconnection ended with event 9: "
              f"{'yes' if not failures and done == args.cycles else 'no'}; sanitizer reports {len(reports)}; "
              f"quit status {status} in {took:.1f} s; files in {folder}")
        for line in failures + reports[:5]:
            print("  " + line)
        clean = clean and not failures and not reports and done == args.cycles and status == 0
    return 0 if clean else 1


def connect_every_service(host, folder):
    book = os.path.join(folder, "book.vcf")
    with open(book, "w") as out:
        out.write("BEGIN:VCARD\nVERSION:2.1\nN:A;B\nEND:VCARD\n")
    for line in (f"mapphone instance {PHONE} 0 6 127 SMS", f"pbap serve {PHONE} 100",
                 f"pbap object {PHONE} telecom/pb.vcf {book}", "pim file " + os.path.join(folder, "received.vcf"),
                 f"phone add {PHONE}"):
        host.send(line)
    for line, outcome in (("pim create", "event 28 service 64 "), ("msg create", "event 28 service 256 "),
                          ("media create", "event 28 service 4 "), ("call create", "event 28 service 1 "),
                          ("pim connect 0 " + PHONE, "event 8 service 64 "),
                          ("msg connect 0 " + PHONE, "event 8 service 256 "), ("mphone caps " + PHONE, "mphone caps"),
                          ("mphone open " + PHONE, "event 8 service 4 "),
                          ("call connect 0 " + PHONE, "event 8 service 1 ")):
        host.run(line, outcome)


def run_dead_line(args):
    clean = True
    for services in (False, True):
        for run in range(args.runs):
            folder = tempfile.mkdtemp(prefix="quenta-dead-line-")
            host = Host(args.build, folder)
            host.run("init", "event 0 service 0 fid 0 status 0")
            if services:
                connect_every_service(host, folder)
            time.sleep(0.5)
            hung_up = time.monotonic()
            host.controller.send_signal(signal.SIGKILL)
            reported = host.wait("event 1 service 0 ", limit=30.0)
            gone = [host.wait(f"event 9 service {service} ", limit=10.0) for service in (1, 4, 64, 256)] \
                if services else []
            before = host.processor_seconds()
            time.sleep(args.idle)
            busy = (host.processor_seconds() - before) / args.idle
            status, took = host.quit()
            reports = host.sanitizer_reports()
            refused = host.count("quit: ")
            delay = "never" if reported is None else f"{(reported - hung_up) * 1000:.0f} ms"
            print(f"{'every service up' if services else 'idle'} run {run + 1}: failure reported after {delay}; "
                  f"services reported gone {sum(1 for at in gone if at is not None)} of {len(gone)}; "
                  f"processor use after it {busy * 100:.1f} % over {args.idle:.0f} s; quit status {status} in "
                  f"{took:.1f} s, refused {refused}; sanitizer reports {len(reports)}")
            for line in reports[:5]:
                print("  " + line)
            clean = clean and reported is not None and reported - hung_up < 1.0 and busy < 0.05 and status == 0 \
                and not reports and refused == 0 and None not in gone
    return 0 if clean else 1


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/asan", help="the build directory (default build/asan)")
    commands = parser.add_subparsers(dest="command", required=True)
    cycles = commands.add_parser("cycles", help="pinned connect/disconnect cycles of the call service")
    cycles.add_argument("--cycles", type=int, default=1500, help="cycles per host (default 1500)")
    cycles.add_argument("--cores", default="1,2,3", help="a host and its busy loop per core (default 1,2,3)")
    dead = commands.add_parser("dead-line", help="the controller's end of the line closes")
    dead.add_argument("--runs", type=int, default=3, help="runs idle and runs with every service up (default 3)")
    dead.add_argument("--idle", type=float, default=5.0, help="seconds of processor use measured (default 5)")
    args = parser.parse_args()
    return run_cycles(args) if args.command == "cycles" else run_dead_line(args)


if __name__ == "__main__":
    sys.exit(main())
