"""Wired CarPlay in the soak: an iPhone plugged into the head unit's USB port and unplugged, played
by the USB phone stand-in of the run (platform/usbphone, `usbphone` on USBPHONE_SOCKET), whose bus
the daemon's USB device service uses (tarq_on_scripted_usb).

wired_carplay_session(ops, world) is one session kind of scripts/soak (its SESSIONS): each step is
counted with ops.run, done or lost; it answers whether the whole session was done. The steps:
  1. "iPhone attached and detected": the stand-in writes the phone's tree and sends its uevents;
     the daemon's USB handler has it as a wired CarPlay phone (its detector notice, "CP.WD", with
     the phone's serial), after the service asked the phone whether it does CarPlay (the
     stand-in's record of the control transfers);
  2. "iPhone listed": the projection service lists it with its wired CarPlay service;
  3. "iPhone detached and removed": the stand-in unplugs it; the daemon's USB handler removes it
     and the projection service no longer lists it.
The daemon chooses CarPlay for the phone only on the user's request, and then waits for the CarPlay
service, which no program of a run plays: see docs/soak.md.
"""

import subprocess

import headunit_peers as peers

SERIAL = "SOAKIPHONE0001"
LIMIT_S = 30.0
DETECTED = r"^tarq +\| .*\[HD_U\]\[onDetectorNotice\] _detectType:{}\({}\), _technology:5\(CP\.WD\), _usbInfo\.serial:{}$"
CARPLAY_QUERY = "05ac:12a8 type:c0 request:83 value:0 index:0 length:4 data:"
NAME = "maker iPhone"  # as the projection service names it: the maker, then the product


def usbphone(world, *words):
    """One command to the stand-in; its answer, or None when it failed or nobody listens."""
    done = subprocess.run([f"{world.build}/platform/usbphone/usbphone", "--socket", world.settings["USBPHONE_SOCKET"],
                           *words], env=world.env, capture_output=True, text=True, timeout=10)
    return done.stdout.strip() if done.returncode == 0 else None


def watched(world):
    """The daemon's lines the session waits for, counted by the soak's launcher from the first use."""
    if not getattr(world, "wired_watched", False):
        world.launch.watch("wired add", DETECTED.format(0, "DETECT_ADD", SERIAL))
        world.launch.watch("wired remove", DETECTED.format(1, "DETECT_REMOVE", SERIAL))
        world.wired_watched = True


def eventually(check, limit=LIMIT_S):
    return peers.eventually(check, limit) is not None


def attach(world):
    """Plugs the iPhone in; true once the daemon detected it, asked by the service for CarPlay."""
    before = world.launch.count("wired add")
    usbphone(world, "forget")
    answer = usbphone(world, "attach", "iphone", SERIAL)
    if answer is None:
        # A phone left from a lost step is unplugged first; the next try plugs it in again.
        status = usbphone(world, "status")
        if status and status != "ok none":
            usbphone(world, "detach")
        return False
    return (eventually(lambda: world.launch.count("wired add") > before)
            and CARPLAY_QUERY in (usbphone(world, "transfers") or ""))


def listed(world):
    """The projection service's record of the iPhone, once it lists its wired CarPlay service."""
    device = world.rest.device_named(NAME)
    return device if device is not None and "carplayWired" in world.rest.services_of(device) else None


def detach(world):
    """Unplugs the iPhone; true once the daemon's USB handler removed it and the projection
    service no longer lists it."""
    before = world.launch.count("wired remove")
    status = usbphone(world, "status")
    if status is None:
        return False
    if status != "ok none":
        if usbphone(world, "detach") is None or not eventually(lambda: world.launch.count("wired remove") > before):
            return False
    return eventually(lambda: world.rest.device_named(NAME) is None)


def wired_carplay_session(ops, world):
    """One plug-in and unplug of the iPhone, each step bounded."""
    watched(world)
    done = (ops.run("iPhone attached and detected", lambda: attach(world), limit=LIMIT_S * 2)
            and ops.run("iPhone listed", lambda: listed(world) is not None))
    # Unplugged whatever came before, so that the next cycle starts without a phone.
    return ops.run("iPhone detached and removed", lambda: detach(world), limit=LIMIT_S * 2) and done
