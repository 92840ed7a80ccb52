#!/usr/bin/env python3
"""A HiCar and a wired CarLife session on a phone on the head unit's USB port, with every program
of the head unit running as scripts/run starts it (scripts/launch, ports moved): the USB phone
stand-in plays the phone to the daemon's USB device service (tarq_on_scripted_usb), the HiCar SDK
stand-in plays it on the HiCar engine's bus and its side of the session, the media SDK stand-in
the CarLife engine's begin and end. The sessions are the soak's (scripts/lib/soak_usb_sessions.py):
each step waits for what both sides show (the engine's states and the services' lines, the
daemon's detector notices, vynd's device list and service states over REST) and fails the test
when it does not come within its bound. The phone is first left on the engine's bus, as a step
lost before leaves it, so that the first attach step plugs it back at once.

    usb_sessions_test.py <build folder>
"""

import importlib.machinery
import importlib.util
import os
import sys
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))


def load_soak():
    path = os.path.join(ROOT, "scripts", "soak")
    loader = importlib.machinery.SourceFileLoader("soak", path)
    spec = importlib.util.spec_from_loader("soak", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    # The sessions follow the HiCar engine's states in dravo's lines: none held back as a repeat.
    os.environ["PLUMEX_LOG_REPEATS"] = "0"
    soak = load_soak()
    usb = soak.usb_sessions
    peers = soak.peers
    with tempfile.TemporaryDirectory(prefix="usb-sessions-") as var:
        launch = soak.Launch(build, var, os.path.join(var, "run.log"))
        failure = None
        bt = gateway = wifi = None
        try:
            if not peers.eventually(lambda: launch.all_ready.is_set() or launch.process.poll() is not None, 240) \
                    or not launch.all_ready.is_set():
                raise AssertionError("the head unit did not come up")
            settings = peers.read_environment(var)
            env = dict(os.environ, **settings)
            bt = peers.BluetoothApplication(build, env, answer=True, limit=soak.OPERATION_LIMIT_S)
            bt.announce()
            for name, pattern in soak.CODING_TAKEN.items():
                launch.watch(name, pattern)
            launch.watch("wifi", soak.WIFI_TAKEN)
            world = soak.World(launch, build, env, settings, var)
            world.bt = bt
            usb.watched(world)
            gateway = peers.DiagnosisGateway(build, env, limit=soak.OPERATION_LIMIT_S)
            if not soak.code(launch, bt, gateway):
                raise AssertionError("the services did not take the car's coding")
            wifi = peers.WifiService(build, env, limit=soak.OPERATION_LIMIT_S)
            if not soak.tell_wifi(launch, wifi):
                raise AssertionError("the daemon did not take the Wi-Fi service's state")
            if not usb.hicar_display(world):
                raise AssertionError("the HiCar engine did not start on the HMI's display record")
            # The phone is left on the engine's bus, as by a step lost before: the first attach
            # step takes it off and plugs it back within the second, which the engine rides
            # out in the state it was in.
            if usb.hicar_usb(world, "attach", *usb.HICAR_VID_PID, usb.HICAR_SERIAL) is None \
                    or not usb.eventually(lambda: usb.counted(world, "usb hicar 2") > 0):
                raise AssertionError("the HiCar engine did not take the phone left on its bus")
            ops = soak.Operations()
            # Twice each: a session ended on both sides leaves nothing in the way of the next.
            for _ in range(2):
                if not usb.hicar_session(ops, world):
                    raise AssertionError(f"the HiCar session was not done: lost {ops.lost_detail}")
                if not usb.carlife_session(ops, world):
                    raise AssertionError(f"the CarLife session was not done: lost {ops.lost_detail}")
            done, lost = ops.totals()
            if lost or done != 12:
                raise AssertionError(f"{done} steps done, {lost} lost: {ops.lost_detail}")
            if launch.sanitizer_lines:
                raise AssertionError("sanitizer reports: " + "; ".join(launch.sanitizer_lines[:5]))
        except AssertionError as error:
            failure = str(error)
        finally:
            for peer in (bt, gateway, wifi):
                if peer is not None:
                    peer.close()
            status = launch.stop()
        if failure is None and status != 0:
            failure = f"the run ended with status {status}"
        if failure is not None:
            print(open(os.path.join(var, "run.log")).read()[-20000:])
            sys.exit(f"usb_sessions_test: FAILED: {failure}")
    print("usb_sessions_test: passed")


if __name__ == "__main__":
    main()
