"""Wired CarPlay in the soak: an iPhone plugged into the head unit's USB port, its CarPlay session
asked for by the user, carried by the CarPlay core and ended, and the phone unplugged, played by
the USB phone stand-in of the run (platform/usbphone, `usbphone` on USBPHONE_SOCKET), whose bus the
daemon's USB device service uses (tarq_on_scripted_usb), and the CarPlay core stand-in
(libqlm/projectioncore, `projection-core` on CARPLAY_CORE_SOCKET), the daemon's core client 201.

wired_carplay_session(ops, world) is one session kind of scripts/soak (its SESSIONS): each step is
counted with ops.run, done or lost; it answers whether the whole session was done. The steps:
  1. "iPhone attached and detected": the stand-in writes the phone's tree and sends its uevents;
     the daemon's USB handler has it as a wired CarPlay phone (its detector notice, "CP.WD", with
     the phone's serial), after the service asked the phone whether it does CarPlay (the
     stand-in's record of the control transfers);
  2. "iPhone listed": the projection service lists it with its wired CarPlay service;
  3. "CarPlay requested": the HMI has given CarPlay its screen (a resolution named in its
     parameters, once per run of vynd) and the user asks for it on the projection service
     (connections/);
     "CarPlay permitted": the projection service asks the HMI for CarPlay's location and then its
     microphone permission (on the head unit's permission service, headunit-sim), and the user
     grants each;
  4. "CarPlay session up": the daemon had the USB service put the port into CarPlay mode and
     asked the core for the session (the core's record), the core carries it, and the projection
     service shows the service connected (the daemon's known list);
  5. "CarPlay ended by the user" (connections/, a disconnect) or, every other cycle, "CarPlay
     ended by the unplug" (the stand-in unplugs the phone): the core was asked to end the session
     and carries none, and the projection service no longer shows it connected;
  6. "iPhone detached and removed": the stand-in unplugs the phone (if it still is plugged in),
     the daemon's USB handler removes it, the user removes the phone the session made known
     (deviceRemovals/), and the projection service no longer lists it.
wired_across_kill(world, victim) is its hook of ACROSS_KILL: a session is up before the kill; a
killed daemon or core ends it on both sides (the core's record, the projection service), after
any other kill it is still up; then it is ended and the phone unplugged and removed, so that the
next cycle's session starts again.
"""

import json
import subprocess
import urllib.request

import headunit_peers as peers

SERIAL = "SOAKIPHONE0001"
LIMIT_S = 30.0
# The projection service asks the HMI for CarPlay's location, then its microphone permission, on the
# head unit's permission service (headunit-sim), before the daemon connects.
PERMISSION_ASKED = r'^headunit-sim +\| POST /PermissionManagement/permissions/\S+ \{{"action":"applyPermission","type":"{}"\}}$'
PERMISSION_NAME = "Carplay"
CARPLAY_MODE = r"^tarq +\| .*port1 STATE_CP_SUPPORT->STATE_CP_CHANGING1$"
DETECTED = r"^tarq +\| .*\[STUB\]\[informFromVorsk\] _type:{}, .*, _serial:{}, .*, _technology:5\(CP\.WD\)$"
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
        world.launch.watch("wired add", DETECTED.format(0, SERIAL))
        world.launch.watch("wired remove", DETECTED.format(1, SERIAL))
        world.launch.watch("wired carplay mode", CARPLAY_MODE)
        for kind in ("location", "mic"):
            world.launch.watch(f"wired asks {kind}", PERMISSION_ASKED.format(kind))
        world.wired_asked = {}
        world.wired_cycles = 0
        world.wired_watched = True


def phones_held(world):
    """The names of the iPhones the USB phone stand-in has plugged in: the projection service lists
    each (discovered, or known once a session made it so). The other sessions' phones are named by
    their own sessions (`world.plugged`)."""
    status = usbphone(world, "status")
    return {NAME} if status is not None and status.startswith("ok iphone") else set()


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


def core(world, *words):
    """One command to the CarPlay core stand-in; its answer, or None when it failed or nobody listens."""
    done = subprocess.run([f"{world.build}/libqlm/projectioncore/projection-core", "--socket",
                           world.settings["CARPLAY_CORE_SOCKET"], *words], env=world.env, capture_output=True,
                          text=True, timeout=10)
    return done.stdout.strip() if done.returncode == 0 else None


def core_sessions(world):
    """The wired CarPlay sessions the core carries (device ids), or None when it does not answer."""
    status = core(world, "status")
    if status is None or " sessions " not in status:
        return None
    return [word.split(":")[0] for word in status.split(" sessions ", 1)[1].split()[1:] if word.endswith(":5")]


def carplay_state(world):
    """The projection service's state of the iPhone's wired CarPlay service, or None when unlisted."""
    device = world.rest.device_named(NAME)
    return None if device is None else world.rest.services_of(device).get("carplayWired")


def request(world, kind):
    """The user's CarPlay connect or disconnect on the projection service."""
    device = world.rest.device_named(NAME)
    return device is not None and world.request("connections/", {
        "device": device["uri"], "serviceType": "carplay", "type": kind})


def requested(world):
    """The user asks for CarPlay, whose screen the HMI has given; the core's record and the USB
    mode are forgotten first."""
    world.wired_mode = world.launch.count("wired carplay mode")
    world.wired_asked = {kind: world.launch.count(f"wired asks {kind}") for kind in ("location", "mic")}
    return (world.integration.give_screen("appleCarPlay") and core(world, "forget") is not None
            and request(world, "connect"))


def grant(world, kind):
    """The user grants CarPlay's permission of that kind in the HMI's pop-up: the permission
    service publishes its answer on CarPlay's permission element."""
    port_map = dict(pair.split("=") for pair in world.settings.get("BRAX_PORT_MAP", "").split(",") if "=" in pair)
    with urllib.request.urlopen(f"http://[::1]:{port_map.get('80', '80')}/?name=PermissionManagement",
                                timeout=5) as answer:
        base = json.load(answer)["data"][0]["uri"]
    with urllib.request.urlopen(f"{base}/permissions/", timeout=5) as answer:
        element = next(e for e in json.load(answer)["data"] if e.get("name") == PERMISSION_NAME)
    origin = base.split("/PermissionManagement", 1)[0]
    body = {"action": "applyPermission", "type": kind, "result": "grant"}
    update = urllib.request.Request(origin + element["uri"], data=json.dumps(body).encode(), method="PUT")
    with urllib.request.urlopen(update, timeout=5) as answer:
        return answer.status == 200


def permitted(world):
    """The user grants the location, then the microphone, each once the pop-up asked for it; true
    once both were granted."""
    for kind in ("location", "mic"):
        if world.wired_asked.get(kind) is None:
            continue
        if world.launch.count(f"wired asks {kind}") <= world.wired_asked[kind] or not grant(world, kind):
            return False
        world.wired_asked[kind] = None
    return True


def session_up(world):
    """True once the USB service put the port into CarPlay mode, the core was asked for the
    session and carries it, and the projection service shows it connected."""
    sessions = core_sessions(world)
    return (world.launch.count("wired carplay mode") > getattr(world, "wired_mode", 0)
            and bool(sessions) and f"connect tech 5 device {sessions[0]} " in (core(world, "requests") or "")
            and carplay_state(world) == "connected")


def session_ended(world):
    """True once the core carries no session and the projection service shows none connected."""
    return core_sessions(world) == [] and carplay_state(world) != "connected"


def ended_by_the_user(world):
    """The user ends the session; true once the core was asked to and both sides have it ended."""
    if not request(world, "disconnect"):
        return False
    return (eventually(lambda: "disconnect tech 5 device " in (core(world, "requests") or ""))
            and eventually(lambda: session_ended(world)))


def ended_by_the_unplug(world):
    """The phone is unplugged during the session; true once both sides have it ended."""
    status = usbphone(world, "status")
    if status is None or (status != "ok none" and usbphone(world, "detach") is None):
        return False
    return eventually(lambda: session_ended(world))


def detach(world):
    """Unplugs the iPhone; true once the daemon's USB handler removed it, the user removed the
    phone a session made known, and the projection service no longer lists it."""
    before = world.launch.count("wired remove")
    status = usbphone(world, "status")
    if status is None:
        return False
    if status != "ok none":
        if usbphone(world, "detach") is None or not eventually(lambda: world.launch.count("wired remove") > before):
            return False
    device = world.rest.device_named(NAME)
    if device is not None and carplay_state(world) != "connected" and core_sessions(world) == []:
        world.request("deviceRemovals/", {"device": device["uri"]})
    return eventually(lambda: world.rest.device_named(NAME) is None, limit=10.0)


def bring_up(world):
    """Attach, request and session, unbounded by the soak's counts: true once the session is up."""
    return (eventually(lambda: attach(world), LIMIT_S * 2) and eventually(lambda: listed(world) is not None)
            and eventually(lambda: requested(world)) and eventually(lambda: permitted(world))
            and eventually(lambda: session_up(world)))


def wired_carplay_session(ops, world):
    """One plug-in of the iPhone with its CarPlay session, ended and unplugged, each step bounded."""
    watched(world)
    world.wired_cycles += 1
    by_the_user = world.wired_cycles % 2 == 1
    done = (ops.run("iPhone attached and detected", lambda: attach(world), limit=LIMIT_S * 2)
            and ops.run("iPhone listed", lambda: listed(world) is not None)
            and ops.run("CarPlay requested", lambda: requested(world))
            and ops.run("CarPlay permitted", lambda: permitted(world))
            and ops.run("CarPlay session up", lambda: session_up(world))
            and (ops.run("CarPlay ended by the user", lambda: ended_by_the_user(world), limit=LIMIT_S * 2)
                 if by_the_user else
                 ops.run("CarPlay ended by the unplug", lambda: ended_by_the_unplug(world), limit=LIMIT_S * 2)))
    # Unplugged and removed whatever came before, so that the next cycle starts without a phone.
    return ops.run("iPhone detached and removed", lambda: detach(world), limit=LIMIT_S * 2) and done


def wired_across_kill(world, victim):
    """Before a kill: a CarPlay session is up. Returns the check for after the restart: a killed
    daemon or core took the session along (the core's record or the daemon's list), and the core is
    registered with the daemon again; after any other kill the session is still up on both sides.
    Then the session is ended and the phone unplugged and removed."""
    watched(world)
    live = bring_up(world)
    appearances = core(world, "status") or ""

    def registered_again():
        status = core(world, "status") or ""
        return " daemon up " in status and status != appearances

    def settled():
        if not live:
            print("\nsoak: wired CarPlay: no session came up before the kill")
            return False
        if victim == "tarq":
            ended = (eventually(lambda: "the daemon went" in (core(world, "requests") or ""))
                     and eventually(registered_again))
        elif victim == "carplay-core":
            # The new core carries nothing; the daemon ended the session of the one that died.
            ended = eventually(lambda: carplay_state(world) != "connected" or core_sessions(world))
        else:
            ended = eventually(lambda: core_sessions(world) and carplay_state(world) == "connected")
        for step, done in (("the session's state after the restart", lambda: bool(ended)),
                           ("its end by the unplug", lambda: ended_by_the_unplug(world)),
                           ("the phone's removal", lambda: eventually(lambda: detach(world), LIMIT_S * 2))):
            if not done():
                print(f"\nsoak: wired CarPlay after the kill of {victim}: {step} not seen")
                return False
        return True
    return settled
