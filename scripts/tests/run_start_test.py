#!/usr/bin/env python3
"""What scripts/run says before it builds anything: its first line tells what it is doing before
scripts/setup and the configure run (both quiet), and a run as a user who does not own what an
earlier run left (a run through sudo leaves build/run and var, or build/ itself, to root) stops
before it touches them, naming the owner and what to do. The script runs from a copy of scripts/ in a folder whose
name holds a space and a quote, with stand-ins for scripts/setup and cmake that only note their
call.

    run_start_test.py

The owner case needs root (to leave a folder to root and run as another user); as another user
it is skipped (exit status 77) once the first case has passed.
"""

import os
import pwd
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SKIPPED = 77


def fail(message, done=None):
    if done is not None:
        message += f"\n--- status {done.returncode}, output:\n{done.stdout}{done.stderr}"
    print(f"FAIL: {message}")
    sys.exit(1)


def make_tree(top):
    """A copy of what scripts/run reads, with stand-ins for what it calls; returns the PATH."""
    os.makedirs(os.path.join(top, "scripts", "lib"))
    shutil.copy2(os.path.join(ROOT, "scripts", "run"), os.path.join(top, "scripts", "run"))
    shutil.copy2(os.path.join(ROOT, "scripts", "lib", "help.sh"), os.path.join(top, "scripts", "lib", "help.sh"))
    tools = os.path.join(top, "tools")
    os.makedirs(tools)
    for path, text in ((os.path.join(top, "scripts", "setup"), "echo 'setup called'\n"),
                       (os.path.join(tools, "cmake"), "echo 'cmake called'\nexit 1\n")):
        with open(path, "w") as stub:
            stub.write("#!/bin/sh\n" + text)
        os.chmod(path, 0o755)
    return tools + os.pathsep + os.environ.get("PATH", "")


def run(top, path, user=None):
    command = [os.path.join(top, "scripts", "run")]
    if user is not None:
        entry = pwd.getpwnam(user)
        command = ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups"] + command
    return subprocess.run(command, env=dict(os.environ, PATH=path), capture_output=True, text=True, timeout=60,
                          stdin=subprocess.DEVNULL, cwd="/")


def main():
    # In /tmp, whatever TMPDIR says: the user the owner case runs as must reach the copy, and a
    # test run's own temporary folder is its user's alone.
    with tempfile.TemporaryDirectory(prefix="run start 'test' ", dir="/tmp") as scratch:
        os.chmod(scratch, 0o755)
        top = os.path.join(scratch, "zorv's checkout")
        path = make_tree(top)

        done = run(top, path)
        lines = done.stdout.splitlines()
        if not lines or not lines[0].startswith("run              | checking the Debian packages (scripts/setup)"):
            fail("the first line of scripts/run does not say what it is doing", done)
        if "setup called" not in lines[1:]:
            fail("scripts/run did not go on to scripts/setup after its first line", done)

        if os.geteuid() != 0:
            print("the owner case needs root: skipped")
            sys.exit(SKIPPED)
        # What a run through sudo leaves: build/run and var of root's, the folders above them the
        # user's.
        user = "nobody"
        entry = pwd.getpwnam(user)
        for folder in ("build/run", "var/data"):
            os.makedirs(os.path.join(top, folder))
        for folder in (top, os.path.join(top, "build"), os.path.join(top, "var")):
            os.chown(folder, entry.pw_uid, entry.pw_gid)
        done = run(top, path, user)
        if done.returncode == 0:
            fail("a run as another user than the folders' went on", done)
        if "setup called" in done.stdout or "cmake called" in done.stdout:
            fail("a run as another user than the folders' went on to set up or configure", done)
        expected = ["run              | build/run belongs to root (an earlier run as root made it), "
                    f"so a run as {user} cannot write there:",
                    "run              | run as root again, or remove what it made first: sudo rm -rf build/run var"]
        if done.stdout.splitlines() != expected:
            fail(f"a run as another user than the folders' did not say whose they are and what to do: {expected}",
                 done)

        # A run through sudo of another build (build/asan) left build/ itself to root, where a
        # first build/run would be made.
        for folder in ("build", "var"):
            shutil.rmtree(os.path.join(top, folder))
        os.makedirs(os.path.join(top, "build"))
        done = run(top, path, user)
        if "setup called" in done.stdout or not done.stdout.startswith("run              | build belongs to root"):
            fail("a run as another user than build/'s did not say whose it is before it went on", done)
    print("ok")


if __name__ == "__main__":
    main()
