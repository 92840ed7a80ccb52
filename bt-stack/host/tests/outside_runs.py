#!/usr/bin/env python3
"""quenta-host driven from outside, each on a fake controller of its own on a pseudo-terminal.

  cycles     hosts pinned each with a busy loop to a core of its own connect the call service,
             wait for its connection (event 8), pause 0 to 22 ms and disconnect it, cycle after
             cycle; every disconnection must end with event 9, and no sanitizer may report.
  dead-line  the controller's end of the line closes (its process is killed) while the host is
             idle, or with a service of every kind connected: the time until the failure is
             reported (event 1), the host's processor use in the seconds after, and its quit.
  drops      a host per case (the phone's hands-free, media, phonebook and message services
             connected; during a call with its audio link; during a phonebook download) and per
             link-loss reason, each on a core of its own: the phone drops its link, cycle after
             cycle; every service must be reported gone (event 9) within 2 s, a call and an
             audio-link command on the phone refused, each service deleted and the stop accepted,
             and the phone connected again with every service after the next start.
  quits      hosts whose start the transport fails (the controller answers the kit's event mask
             with an unknown packet indicator) quit right after the failure is reported; no
             sanitizer may report and every quit must end the host cleanly.

Run from the checkout, with a built tree: bt-stack/host/tests/outside_runs.py --build build/tsan cycles
"""

import argparse
import os
import random
import shutil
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

    def __init__(self, build, folder, core=None, controller_options=()):
        self.folder = folder
        self.controller = subprocess.Popen(
            [os.path.join(build, "platform/btcontroller/bt-fake-controller"), *controller_options],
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


SERVICES = (1, 4, 64, 256)
# The services' creations and their connections to the phone, in the order they are made.
CREATIONS = (("pim create", "event 28 service 64 "), ("msg create", "event 28 service 256 "),
             ("media create", "event 28 service 4 "), ("call create", "event 28 service 1 "))
CONNECTIONS = (("pim connect 0 " + PHONE, "event 8 service 64 "), ("msg connect 0 " + PHONE, "event 8 service 256 "),
               ("mphone caps " + PHONE, "mphone caps"), ("mphone open " + PHONE, "event 8 service 4 "), ("call connect 0 " + PHONE, "event 8 service 1 "))
DELETIONS = (("pim delete 0", "event 29 service 64 "), ("msg delete 0", "event 29 service 256 "),
             ("media delete", "event 29 service 4 "), ("call delete 0", "event 29 service 1 "))


def last_line(host, text):
    """The last line holding the text (after the prompt that may come before it), or an empty one."""
    with host.changed:
        found = [line for _, line in host.lines if line is not None and text in line]
    return found[-1] if found else ""


def run_again(host, line, outcome, limit=30.0):
    """Sends the line and waits for one more line holding the outcome than there were before it."""
    before = host.count(outcome)
    host.send(line)
    if host.wait(outcome, before + 1, limit) is None:
        raise RuntimeError(f"{line}: no new '{outcome}' in {host.folder}")


def drop_round(build, folder, core, case, reason, cycles, results, index):
    host = Host(build, folder, core)
    failures = []
    slowest = 0.0
    done = 0
    try:
        book = os.path.join(folder, "book.vcf")
        with open(book, "w") as out:
            for i in range(400 if case == "download" else 1):
                out.write(f"BEGIN:VCARD\nVERSION:2.1\nN:Name{i};Given\nTEL:+4930{i}\nEND:VCARD\n")
        for line in (f"mapphone instance {PHONE} 0 6 127 SMS", f"pbap serve {PHONE} 100",
                     f"pbap object {PHONE} telecom/pb.vcf {book}", "pim file " + os.path.join(folder, "received.vcf"),
                     f"phone add {PHONE}"):
            host.send(line)
        host.run("init", "event 0 service 0 fid 0 status 0")
        for line, outcome in CREATIONS:
            run_again(host, line, outcome)
        for cycle in range(1, cycles + 1):
            if cycle > 1:
                # The phone comes back: its link first (the phonebook server's script opened it at first).
                run_again(host, "phone connect " + PHONE, "event 6 ")
            for line, outcome in CONNECTIONS:
                run_again(host, line, outcome)
            if case == "call":
                run_again(host, "gateway incoming 4930123 145", "calls 1")
                run_again(host, "call answer 0", "event 0 service 1 fid 131 status 0")
                run_again(host, "call audio 0", "event 11 service 1 ")
            elif case == "download":
                run_again(host, "pim refresh 0 0", "event 31 service 64 ")
            gone_before = {service: host.count(f"event 9 service {service} ") for service in SERVICES}
            audio_before = host.count("event 11 service 1 ")
            dropped = time.monotonic()
            host.send(f"phone drop {PHONE} {reason}")
            late = []
            for service in SERVICES:
                at = host.wait(f"event 9 service {service} ", gone_before[service] + 1, limit=8.0)
                if at is None:
                    late.append(f"service {service} never reported gone")
                else:
                    slowest = max(slowest, at - dropped)
                    if at - dropped > 2.0:
                        late.append(f"service {service} reported gone after {at - dropped:.2f} s")
            for line in ("call audio 0", "call answer 0"):
                reply = " ".join(line.split()[:2]) + ": "
                run_again(host, line, reply)
                if last_line(host, reply).endswith(reply + "0"):
                    late.append(f"'{line}' accepted on a phone without a link")
            time.sleep(0.2)
            if host.count("event 11 service 1 ") != audio_before:
                late.append("an audio link came up to a phone without a link")
            if late:
                failures.extend(f"cycle {cycle}: {text}" for text in late)
                break
            if case == "call":
                host.send("gateway hangup 1")
            for line, outcome in DELETIONS:
                run_again(host, line, outcome)
            run_again(host, "deinit", "deinit: ")
            if not last_line(host, "deinit: ").endswith("deinit: QJSTATUS_OK"):
                failures.append(f"cycle {cycle}: the stop was refused")
                break
            run_again(host, "init", "event 0 service 0 fid 0 status 0")
            for line, outcome in CREATIONS:
                run_again(host, line, outcome)
            done = cycle
    except Exception as error:  # a step that never ended, or the host gone: the round's failure
        failures.append(f"cycle {done + 1}: {error}")
    finally:
        status, _ = host.quit()
    results[index] = (case, reason, core, done, slowest, failures, host.sanitizer_reports(), status, folder)


def run_drops(args):
    cores = [int(core) for core in args.cores.split(",")]
    rounds = [(case, reason) for case in args.cases.split(",") for reason in args.reasons.split(",")]
    results = [None] * len(rounds)
    threads = []
    for index, (case, reason) in enumerate(rounds):
        folder = tempfile.mkdtemp(prefix=f"quenta-drops-{case}-{reason}-")
        threads.append(threading.Thread(target=drop_round, args=(args.build, folder, cores[index % len(cores)], case,
                                                                 reason, args.cycles, results, index)))
        threads[-1].start()
    for thread in threads:
        thread.join()
    clean = True
    for case, reason, core, done, slowest, failures, reports, status, folder in results:
        print(f"{case}, reason {reason}, core {core}: {done} of {args.cycles} drops with every service gone within "
              f"2 s (slowest {slowest * 1000:.0f} ms), the call commands refused, the stop accepted and every "
              f"service back; sanitizer reports {len(reports)}; quit status {status}; files in {folder}")
        for line in failures[:5] + reports[:5]:
            print("  " + line)
        clean = clean and not failures and not reports and done == args.cycles and status == 0
    return 0 if clean else 1


def quit_round(build, core, runs, results, index):
    failures = []
    reports = 0
    for run in range(1, runs + 1):
        folder = tempfile.mkdtemp(prefix=f"quenta-quits-{core}-")
        host = Host(build, folder, core, ("--bad-indicator", "0x0C01:0x07"))
        host.send("init")
        failed = host.wait("event 1 service 0 ", limit=30.0)
        status, _ = host.quit()
        found = host.sanitizer_reports()
        reports += len(found)
        if failed is None or status != 0 or found:
            failures.append(f"run {run}: failure reported {'no' if failed is None else 'yes'}, quit status {status}, "
                            f"files in {folder}" + "".join("\n    " + line for line in found[:3]))
        else:
            shutil.rmtree(folder)
    results[index] = (core, runs, failures, reports)


def run_quits(args):
    cores = [int(core) for core in args.cores.split(",")]
    results = [None] * len(cores)
    threads = []
    for index, core in enumerate(cores):
        share = args.runs // len(cores) + (1 if index < args.runs % len(cores) else 0)
        threads.append(threading.Thread(target=quit_round, args=(args.build, core, share, results, index)))
        threads[-1].start()
    for thread in threads:
        thread.join()
    clean = True
    for core, runs, failures, reports in results:
        print(f"core {core}: {runs - len(failures)} of {runs} quits right after a failed start ended cleanly; "
              f"sanitizer reports {reports}")
        for line in failures[:5]:
            print("  " + line)
        clean = clean and not failures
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
    drops = commands.add_parser("drops", help="the phone's link lost with its services connected")
    drops.add_argument("--cycles", type=int, default=100, help="drops per case and reason (default 100)")
    drops.add_argument("--cases", default="connected,call,download",
                       help="what runs as the link goes (default connected,call,download)")
    drops.add_argument("--reasons", default="08,13", help="the HCI reasons of the loss (default 08,13)")
    drops.add_argument("--cores", default="1,2,3,4,5,6", help="the cores the hosts share (default 1 to 6)")
    quits = commands.add_parser("quits", help="quit right after a start the transport failed")
    quits.add_argument("--runs", type=int, default=200, help="quits in all (default 200)")
    quits.add_argument("--cores", default="1,2,3,4", help="a row of hosts per core (default 1,2,3,4)")
    args = parser.parse_args()
    return {"cycles": run_cycles, "dead-line": run_dead_line, "drops": run_drops, "quits": run_quits}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
