#!/usr/bin/env python3
"""The soak's CarPlay and Android Auto sessions get their screen from the soak's HMI, as the
demos' sessions do: with every program of the head unit running as scripts/run starts it
(scripts/launch, ports moved), the soak's wired CarPlay session (scripts/lib/soak_wired.py) and
its wireless Android Auto session (scripts/lib/soak_wireless.py) are played as the soak plays
them, on a projection service whose parameters of both technologies name no resolution yet.
Each session must be done, its technology's parameters must then name the HMI's resolution, and
the projection service must never have started a session without one (its error line "HMI
doesn't send requestedResolutions", which stays for a screen that really sends none).

    soak_screens_test.py <build folder>
"""

import os
import sys

import soak_head_unit

NO_SCREEN = r"^vynd +\| .*DisplayManager Error: +HMI doesn't send requestedResolutions"


def play(soak, world):
    world.launch.watch("no screen", NO_SCREEN)
    technologies = world.integration.technologies()
    for technology in ("appleCarPlay", "androidAuto"):
        if (technologies.get(technology) or {}).get("requestedResolutions"):
            raise AssertionError(f"{technology} has a screen before the soak's HMI gave it one")
    ops = soak.Operations()
    for name, session, technology in (("wired CarPlay", soak.soak_wired.wired_carplay_session, "appleCarPlay"),
                                      ("wireless Android Auto", soak.soak_wireless.wireless_android_auto_session,
                                       "androidAuto")):
        if not session(ops, world):
            raise AssertionError(f"the {name} session was not done: lost {ops.lost_detail}")
        if not (world.integration.technologies().get(technology) or {}).get("requestedResolutions"):
            raise AssertionError(f"the {name} session went without the HMI's screen")
    if world.launch.count("no screen"):
        raise AssertionError(f"vynd started {world.launch.count('no screen')} session(s) without a screen")


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    soak_head_unit.played(os.path.abspath(sys.argv[1]), "soak_screens_test", play)
    print("soak_screens_test: passed")


if __name__ == "__main__":
    main()
