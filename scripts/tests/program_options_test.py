#!/usr/bin/env python3
"""Every program of the system, and the test builds that take the daemon's options, answers
--help and --version without starting anything (and without a log line), and refuses an unknown
option with its usage line and exit status 2. Every script of scripts/ answers --help with its
text without building, installing or starting anything: the build and package tools it would
call are stand-ins here that note any call, and the checkout's folders stay as they were.

    program_options_test.py <build folder>
"""

import os
import shutil
import stat
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
# Each script with a word its help has to carry.
SCRIPTS = {
    "run": "scripts/launch", "launch": "--free-ports", "test": "--tsan", "fuzz": "--list", "bench": "--quick",
    "stress-tests": "ZORV_STRESS_CORES", "test-cases": "build directory", "setup": "Debian packages",
    "demo": "bluetooth", "soak": "--kill", "ci-cost": ".ci/run", "doc-examples": "--list",
    "request-lines": "--check",
}
# What a script would build, install or start with.
TOOLS = ["cmake", "ctest", "ninja", "make", "apt-get", "sudo", "dpkg-query", "groupadd", "clang", "clang++", "gcc",
         "g++", "dbus-daemon", "taskset", "git", "unshare"]

PROGRAMS = [
    "tarq/runtime/daemon/tarq", "qorvant/vorsk/vorskd", "vynd/vynd", "dravo/dravo", "selkra/selkra",
    "libwhorl/whorl-host", "libcindral/cindral-host", "libsolvay/btapp-host", "vynd/testing/headunit-sim",
    "platform/someip/vehsim",
    "platform/jorn/jorn-send", "platform/jorn/jorn-listen", "platform/shm/ssm-tool",
    "platform/mediasdk/mediasdk-control", "platform/hicarsdk/hicarsdk-phone", "platform/airplay/airplay-phone",
    "platform/btcontroller/bt-fake-controller", "bt-stack/quenta-host", "morvin/hicar-host",
    "libpavane/carplay-host", "dravo/audiomanagement-double", "dravo/vehicleservices-double",
    "selkra/selkra-service-doubles", "dravo/dravo_on_scripted_usb", "dravo/dravo_on_double",
    "tarq/runtime/daemon/tarq_on_scripted_usb",
]

SAME_MAIN = {"dravo_on_scripted_usb": "dravo", "dravo_on_double": "dravo"}


def check_scripts(scratch):
    """The failures of the scripts' --help."""
    failures = []
    tools = os.path.join(scratch, "tools")
    calls = os.path.join(scratch, "calls")
    os.makedirs(tools)
    for tool in TOOLS:
        path = os.path.join(tools, tool)
        with open(path, "w") as stub:
            stub.write(f"#!/bin/sh\necho \"{tool} $*\" >>'{calls}'\nexit 1\n")
        os.chmod(path, stat.S_IRWXU)
    env = dict(os.environ, PATH=tools + os.pathsep + os.environ.get("PATH", ""))
    before = sorted(os.listdir(ROOT)) + sorted(os.listdir(os.path.join(ROOT, "scripts")))
    for name, word in SCRIPTS.items():
        try:
            done = subprocess.run([os.path.join(ROOT, "scripts", name), "--help"], env=env, capture_output=True,
                                  text=True, timeout=20, stdin=subprocess.DEVNULL)
        except subprocess.TimeoutExpired:
            failures.append(f"scripts/{name} --help: still running after 20 s (it started)")
            continue
        if done.returncode != 0 or word not in done.stdout:
            failures.append(f"scripts/{name} --help: status {done.returncode}, no \"{word}\" in its text: "
                            f"{(done.stdout + done.stderr)[:300]!r}")
        if os.path.exists(calls):
            with open(calls) as called:
                failures.append(f"scripts/{name} --help called: {called.read().strip()}")
            os.unlink(calls)
    if sorted(os.listdir(ROOT)) + sorted(os.listdir(os.path.join(ROOT, "scripts"))) != before:
        failures.append("the scripts' --help made files in the checkout")
    return failures


def check_ci_cost_stand_ins(scratch):
    """The failures of ci-cost's cmake stand-in, which runs as a copy in a folder of its own."""
    folder = os.path.join(scratch, "ci-cost-bin")
    os.makedirs(folder)
    shutil.copy(os.path.join(ROOT, "scripts", "ci-cost"), os.path.join(folder, "ci-cost"))
    os.symlink("ci-cost", os.path.join(folder, "cmake"))
    # The stand-in hands a call it does not time to the real tool: echo here, so that neither a
    # cmake on PATH (ci-cost's own stand-in, when this test runs under it) nor its build is used.
    env = dict(os.environ, ZORV_CI_COST_REAL_CMAKE=shutil.which("echo") or "/bin/echo")
    done = subprocess.run([os.path.join(folder, "cmake"), "stand-in-check"], env=env, capture_output=True, text=True,
                          timeout=20, stdin=subprocess.DEVNULL)
    shutil.rmtree(folder)
    if done.returncode != 0 or done.stdout.strip() != "stand-in-check":
        return [f"ci-cost's cmake stand-in: status {done.returncode}: {(done.stdout + done.stderr)[:300]!r}"]
    return []


def main():
    build = os.path.abspath(sys.argv[1])
    failures = []
    with tempfile.TemporaryDirectory(prefix="zorv-options-test.") as scratch:
        # Had a program started, it would have made its data folder or opened its IPC id here.
        env = dict(os.environ, TARQ_DATA_DIR=f"{scratch}/data/", JORN_NS=f"zorv-options-{os.getpid()}",
                   HICAR_DATA_DIR=f"{scratch}/hicar/", SSM_SHM_PREFIX=f"/zorv-options-{os.getpid()}.",
                   SSM_PERSIST_DIR=f"{scratch}/ssm/", WHORL_SOCKET_PATH=f"{scratch}/iap2")
        for program in PROGRAMS:
            path = os.path.join(build, program)
            # The test builds of a service's main on its doubles answer with the service's name.
            name = SAME_MAIN.get(os.path.basename(program), os.path.basename(program))
            cases = [
                (["--version"], 0, f"{name} 1.0.0 (revision ", "stdout"),
                (["--help"], 0, f"Usage: {name} ", "stdout"),
                (["--no-such-option"], 2, f"Usage: {name} ", "stderr"),
            ]
            for arguments, status, text, stream in cases:
                try:
                    done = subprocess.run([path] + arguments, env=env, capture_output=True, text=True, timeout=20,
                                          stdin=subprocess.DEVNULL)
                except subprocess.TimeoutExpired:
                    failures.append(f"{name} {' '.join(arguments)}: still running after 20 s (it started)")
                    continue
                output = done.stdout if stream == "stdout" else done.stderr
                if done.returncode != status or text.lower() not in output.lower():
                    failures.append(f"{name} {' '.join(arguments)}: status {done.returncode} (expected {status}), "
                                    f"{stream}: {output[:300]!r}")
                elif stream == "stdout" and done.stderr:
                    # An answer without a start writes no log line either.
                    failures.append(f"{name} {' '.join(arguments)}: wrote to standard error: {done.stderr[:300]!r}")
        left = [entry for entry in os.listdir(scratch)]
        if left:
            failures.append(f"a program made files although it was only asked for help: {left}")
        failures += check_scripts(scratch)
        failures += check_ci_cost_stand_ins(scratch)
    shm = [name for name in os.listdir("/dev/shm") if f"zorv-options-{os.getpid()}" in name]
    if shm:
        failures.append(f"shared-memory objects made: {shm}")
    if failures:
        print("\n".join(failures))
        print(f"FAILED: {len(failures)} of the programs' answers are wrong")
        sys.exit(1)
    print(f"ok: {len(PROGRAMS)} programs answer --help, --version and refuse an unknown option; {len(SCRIPTS)} "
          f"scripts answer --help without building or starting anything")


if __name__ == "__main__":
    main()
