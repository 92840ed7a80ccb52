"""The head unit as the soak brings it up, for the tests that play the soak's sessions with the
soak's own functions: scripts/launch on the test build (ports moved), the played Bluetooth
application, the car's coding from the played diagnosis gateway and the played Wi-Fi service's
state. played(build, prefix, play) runs play(soak, world) beside it (world.bt, world.gateway and
world.wifi set); play raises AssertionError for what it found. It stops the run, and on a failure
prints the end of the run's lines and ends the test with its message.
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


def played(build, prefix, play, watched=lambda soak, world: None):
    """`watched(soak, world)` runs before the car's coding, for the lines a session follows from the
    services' start-up on."""
    # The sessions follow the services' states in their lines: none held back as a repeat.
    os.environ["PLUMEX_LOG_REPEATS"] = "0"
    soak = load_soak()
    peers = soak.peers
    with tempfile.TemporaryDirectory(prefix=f"{prefix}-") as var:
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
            watched(soak, world)
            gateway = world.gateway = peers.DiagnosisGateway(build, env, limit=soak.OPERATION_LIMIT_S)
            if not soak.code(launch, bt, gateway):
                raise AssertionError("the services did not take the car's coding")
            wifi = world.wifi = peers.WifiService(build, env, limit=soak.OPERATION_LIMIT_S)
            if not soak.tell_wifi(launch, wifi):
                raise AssertionError("the daemon did not take the Wi-Fi service's state")
            play(soak, world)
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
            sys.exit(f"{prefix}: FAILED: {failure}")
