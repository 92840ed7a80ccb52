#!/usr/bin/env python3
"""Every program of the system answers --help and --version without starting anything (and without
a log line), and refuses an unknown option with its usage line and exit status 2.

    program_options_test.py <build folder>
"""

import os
import subprocess
import sys
import tempfile

PROGRAMS = [
    "tarq/runtime/daemon/tarq", "qorvant/vorsk/vorskd", "vynd/vynd", "dravo/dravo", "selkra/selkra",
    "libwhorl/whorl-host", "libcindral/cindral-host", "libsolvay/btapp-host", "vynd/testing/headunit-sim",
    "platform/someip/vehsim",
    "platform/jorn/jorn-send", "platform/jorn/jorn-listen", "platform/shm/ssm-tool",
    "platform/mediasdk/mediasdk-control", "platform/hicarsdk/hicarsdk-phone", "platform/airplay/airplay-phone",
    "platform/btcontroller/bt-fake-controller", "bt-stack/quenta-host", "morvin/hicar-host",
    "libpavane/carplay-host", "dravo/audiomanagement-double", "dravo/vehicleservices-double",
    "selkra/selkra-service-doubles", "dravo/dravo_on_scripted_usb", "dravo/dravo_on_double",
]

SAME_MAIN = {"dravo_on_scripted_usb": "dravo", "dravo_on_double": "dravo"}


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
    shm = [name for name in os.listdir("/dev/shm") if f"zorv-options-{os.getpid()}" in name]
    if shm:
        failures.append(f"shared-memory objects made: {shm}")
    if failures:
        print("\n".join(failures))
        print(f"FAILED: {len(failures)} of the programs' answers are wrong")
        sys.exit(1)
    print(f"ok: {len(PROGRAMS)} programs answer --help, --version and refuse an unknown option")


if __name__ == "__main__":
    main()
