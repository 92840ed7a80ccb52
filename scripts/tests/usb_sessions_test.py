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

import os
import sys

import soak_head_unit


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)

    def play(soak, world):
        usb = soak.usb_sessions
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
    soak_head_unit.played(os.path.abspath(sys.argv[1]), "usb_sessions_test", play,
                          watched=lambda soak, world: soak.usb_sessions.watched(world))
    print("usb_sessions_test: passed")


if __name__ == "__main__":
    main()
