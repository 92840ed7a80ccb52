#!/usr/bin/env python3
"""The soak's wireless Android Auto session across a kill of the daemon (android_auto_across_kill
of scripts/lib/soak_wireless.py), with every program of the head unit running as scripts/run
starts it (scripts/launch, ports moved): the played Bluetooth application pairs the Android
phone with its serial port, the run's Android Auto core carries its session, the played Wi-Fi
service lists it on the access point. The daemon is killed with the session up and comes back;
its reconnector brings the session back through the core. The check after the restart must hold
in both orders in which the soak meets it:

  1. the check only once the new daemon's reconnector has connected the session again, as in a
     soak whose other checks of the kill (the roaming phone's reconnection at the daemon's start)
     come first and take longer than the reconnector;
  2. the check right after the restart, before the reconnector is done.

    android_auto_across_kill_test.py <build folder>
"""

import os
import re
import signal
import sys

import soak_head_unit


def reconnected_by_the_new_daemon(wireless, world):
    """True once the core recorded a connect over the air of the session's phone after it ended
    the phone's session as the killed daemon left the bus."""
    ended = None
    for line in wireless.core_record(world):
        found = re.match(rf"ended device (\d+) tech {wireless.ANDROID_AUTO_WIRELESS} the daemon went$", line)
        if found:
            ended = found.group(1)
        elif ended is not None and re.match(rf"connect-wireless tech {wireless.ANDROID_AUTO_WIRELESS} "
                                            rf"device {ended} ", line):
            return True
    return False


def restart_daemon(soak, world):
    """SIGKILL to the daemon; true once the launcher has it ready again with the car's coding and
    the Wi-Fi service's state, as the soak brings it back."""
    launch = world.launch
    before = launch.readies("tarq")
    os.kill(launch.pid("tarq"), signal.SIGKILL)
    return (soak.peers.eventually(lambda: launch.readies("tarq") > before, soak.OPERATION_LIMIT_S) is not None
            and soak.code(launch, world.bt, world.gateway, ["tarq"]) and soak.tell_wifi(launch, world.wifi))


def play(soak, world):
    wireless = soak.soak_wireless
    for late in (True, False):
        order = "after the reconnector" if late else "right after the restart"
        settled = wireless.android_auto_across_kill(world, "tarq")
        if not restart_daemon(soak, world):
            raise AssertionError(f"{order}: the daemon was not back with the coding and the Wi-Fi state")
        if late and not soak.peers.eventually(lambda: reconnected_by_the_new_daemon(wireless, world),
                                              wireless.LIMIT_S):
            raise AssertionError(f"{order}: the new daemon did not connect the phone's session again")
        if not settled():
            raise AssertionError(f"{order}: the session across the daemon's restart did not settle")
        if world.rest.device_named(wireless.NAME) is not None:
            raise AssertionError(f"{order}: the phone is still known after its session's end")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    soak_head_unit.played(os.path.abspath(sys.argv[1]), "android_auto_across_kill_test", play)
    print("android_auto_across_kill_test: passed")


if __name__ == "__main__":
    main()
