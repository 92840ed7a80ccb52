"""Phones pulled out of the USB port and pushed back in at once, beside a whole run: `scripts/soak
--replugs N` plays them instead of the soak's cycle, on the same system and stand-ins.

For each wired technology with a session in a run (CarPlay on the iPhone of the USB phone
stand-in, CarLife on its Android phone, HiCar on its Huawei phone, which is on the HiCar engine's
bus too), alone and beside another phone connected on Bluetooth hands-free (which holds one of the
two telephony slots), for each moment (during a session, and after the user ended it over vynd's
`connections/`) and each gap (0.2, 0.5 and 1 s between the unplug and the plug-in), N times:
the session is brought up (and ended by the user for the second moment), the phone is unplugged
and plugged back in after the gap, and the driver checks from outside that
  - the daemon heard the phone leave (its USB handler's removal line) within 3 s of the unplug,
  - a session that was up is shown ended within 3 s: `smartphoneIntegrationSessions/` no longer
    holds it and vynd's `services/` no longer shows the service connected, or already shows the
    next session (the daemon reconnects the phone plugged back in at once: a new element),
  - the daemon heard the phone arrive anew after it left, and
  - a session that the unplug ended comes back by itself within 5 s of the plug-in (the daemon
    reconnects the phone it was projecting; one the user brings up does not count), and after
    the user's end a session the user asks for comes up.
For CarPlay, then, with the stand-in phone staying off the bus after its port reset (`reset-return
never`) and coming back 300 ms after it, N times for each wait (0, 15 and 40 s): the user ends the
session, whose disconnect must be answered within 2 s of the session's end, and asks for CarPlay
again after the wait, which must come up; and, for each `reset-return` and wait, N times, the
CarPlay core is killed during a session and started again by the launcher: the session must be
shown ended, and CarPlay asked for once after the wait must come up from that request (or else
services/ shows it not available and it comes up at the next plug-in). `--case` plays some of
these cases only (CASES).
The soak then checks that the daemon's lists as its client reads them (`qlm-lists`) hold as many
phones as vynd's device list. It prints one line per case (the departure's worst time, the failures) and
returns the failed trials. Wired Android Auto has no session in a run (no Android Auto service),
an iPod or a storage stick none either: the USB service's port tests cover their port states.
"""

import json
import os
import signal
import time
import urllib.error

import headunit_peers as peers
import soak_usb_sessions as usb
import soak_wired as wired

GAPS_S = (0.2, 0.5, 1.0)
MOMENTS = ("in session", "after the user's end")
HEARD_WITHIN_S = 3.0
BACK_BY_ITSELF_S = 5.0
BESIDE = ("alone", "beside hands-free")
# The phone on Bluetooth hands-free beside the wired one.
HANDS_FREE_NAME = "Replug Hands-free"
HANDS_FREE_ADDRESS = "22:33:44:55:66:88"
RESET_RETURNS = ("never", "300")
ASKED_AGAIN_S = (0.0, 15.0, 40.0)
ANSWERED_WITHIN_S = 2.0
CORE = "carplay-core"
# What the driver plays: the re-plugs, the user's end across the port reset, the core's restart.
CASES = ("replug", "reset", "core-restart")
SESSIONS_PATH = "/smartphoneintegration/smartphoneIntegrationSessions/"


def sessions_shown(world):
    """The uris of the projection sessions vynd's smartphone-integration server holds (empty when
    unreadable)."""
    try:
        return {element["uri"] for element in world.integration.get(SESSIONS_PATH)["data"]}
    except Exception:
        return set()


def user_request(world, names, service_type, kind):
    """The user's connect or disconnect of the technology on the phone vynd lists by a name."""
    device = next((d for d in (world.rest.device_named(name) for name in names) if d is not None), None)
    return device is not None and world.request("connections/", {"device": device["uri"],
                                                                 "serviceType": service_type, "type": kind})


class Technology:
    """One wired technology as the driver plays it."""

    def __init__(self, name, phone, names, service, service_type, watch):
        self.name = name
        self.phone = phone                # the stand-in's kind and serial of the phone
        self.names = names                # vynd's names of the phone
        self.service = service            # its service in vynd's services/
        self.service_type = service_type  # its word in connections/
        # The launcher's watches of the daemon's removal and arrival lines.
        self.removal, self.arrival = f"{watch} remove", f"{watch} add"

    def state(self, world):
        return next((s for s in (usb.service_state(world, name, self.service) for name in self.names)
                     if s is not None), None)

    def connected(self, world):
        return self.state(world) == "connected"

    def listed_name(self, world):
        """The name vynd lists the phone by (its own name once a session made it known)."""
        return next((name for name in self.names if world.rest.device_named(name) is not None), self.names[0])

    def plug(self, world):
        return usb.usbphone(world, "attach", *self.phone) is not None

    def unplug(self, world):
        return usb.usbphone(world, "detach") is not None

    def plug_afresh(self, world):
        """Plugged in at leisure, as the session of the soak plugs it: true once vynd lists it."""
        return self.plug(world) and usb.eventually(lambda: self.state(world) is not None)

    def up(self, world):
        raise NotImplementedError

    def snapshot(self, world):
        """What tells, after the plug-in, that the daemon started a session on its own."""
        return None

    def again(self, world, before):
        """The session back by itself on the phone plugged back in, within 5 s: the daemon
        reconnects a phone whose session the unplug ended."""
        return usb.eventually(lambda: self.connected(world), BACK_BY_ITSELF_S)

    def end(self, world):
        """The user ends the session; true once vynd shows it ended."""
        return (user_request(world, self.names, self.service_type, "disconnect")
                and usb.eventually(lambda: not self.connected(world)))

    def leave(self, world):
        """Ends what is up, unplugs the phone and has the user remove it."""
        if self.connected(world):
            self.end(world)
        if usb.usbphone(world, "status") not in (None, "ok none"):
            self.unplug(world)
        return usb.removed(world, self.names)


class CarPlay(Technology):
    def __init__(self):
        super().__init__("CarPlay", ("iphone", wired.SERIAL), (wired.NAME,), "carplayWired", "carplay", "wired")

    def up(self, world):
        return (usb.eventually(lambda: wired.listed(world) is not None)
                and usb.eventually(lambda: wired.requested(world))
                and usb.eventually(lambda: wired.permitted(world))
                and usb.eventually(lambda: wired.session_up(world)))



class CarLife(Technology):
    def __init__(self):
        super().__init__("CarLife", ("android", usb.CARLIFE_SERIAL), usb.CARLIFE_NAMES, "baiduCarlifeWired",
                         "baiduCarlife", "usb carlife")

    def up(self, world):
        return usb.carlife_ready(world) and usb.carlife_up(world, self.listed_name(world))

    def snapshot(self, world):
        return usb.carlife_connects(world)

    def again(self, world, before):
        # The daemon's own reconnect has selkra start the session in the media SDK: the engine
        # begins it.
        return (usb.eventually(lambda: (usb.carlife_connects(world) or 0) > (before or 0), BACK_BY_ITSELF_S)
                and usb.mediasdk(world, "callback", "onBeginSession") is not None
                and usb.eventually(lambda: self.connected(world), BACK_BY_ITSELF_S))


class HiCar(Technology):
    def __init__(self):
        super().__init__("HiCar", ("hicar", usb.HICAR_SERIAL), (usb.HICAR_NAME, usb.HICAR_FRIENDLY_NAME),
                         "hiCarWired", "hiCar", "usb hicar")

    def plug(self, world):
        # The same phone on both buses at once, the engine's first.
        return (usb.hicar_usb(world, "attach", *usb.HICAR_VID_PID, usb.HICAR_SERIAL) is not None
                and super().plug(world))

    def unplug(self, world):
        gone = usb.usbphone(world, "detach") is not None
        return usb.hicar_usb(world, "detach", usb.HICAR_SERIAL) is not None and gone

    def plug_afresh(self, world):
        # The engine has the phone waiting (state 2) before the daemon hears of it and
        # reconnects it.
        usb.hicar_usb(world, "attach", *usb.HICAR_VID_PID, usb.HICAR_SERIAL)
        return (usb.eventually(lambda: usb.engine_state(world) == "2", 10.0)
                and super().plug_afresh(world))

    def up(self, world):
        return usb.hicar_ready(world) and usb.hicar_up(world, self.listed_name(world))

    def again(self, world, before):
        # The daemon's own reconnect reaches the engine: once it connects (state 3), the phone
        # plays its side, as in the soak's session.
        if not usb.eventually(lambda: usb.engine_state(world) == "3", BACK_BY_ITSELF_S):
            return False
        connected = usb.counted(world, "usb hicar 4")
        usb.hicar_phone(world, "trusted", usb.HICAR_PHONE_ID, "Mate", usb.HICAR_BT_ADDRESS, "1")
        usb.hicar_phone(world, "device", "101", usb.HICAR_PHONE_ID)
        if not usb.eventually(lambda: usb.counted(world, "usb hicar 4") > connected):
            return False
        usb.hicar_phone(world, "service", "203")
        return usb.eventually(lambda: self.connected(world))


TECHNOLOGIES = {t.name.lower(): t for t in (CarPlay(), CarLife(), HiCar())}


def in_session(world, tech):
    """A session up on the phone; a step lost before (a reconnect refused, a phone left off the
    bus by its reset) has the phone plugged in anew, as a user would, and the session asked for."""
    if tech.connected(world) or usb.eventually(lambda: tech.up(world), usb.LIMIT_S):
        return True
    tech.unplug(world)
    time.sleep(1.0)  # longer out than any poll of the port
    before = tech.snapshot(world)
    return (usb.eventually(lambda: tech.state(world) != "connected")
            and usb.eventually(lambda: tech.plug_afresh(world))
            and (tech.again(world, before) or tech.up(world)))


def trial(world, tech, moment, gap):
    """One unplug and plug-in; the failures found (empty when all was seen) and the departure's
    time after the unplug."""
    if not in_session(world, tech):
        return ["no session came up before the unplug"], None
    if moment != MOMENTS[0] and not tech.end(world):
        return ["the user's end was not shown"], None
    left = world.launch.count(tech.removal)
    arrived = world.launch.count(tech.arrival)
    before = tech.snapshot(world)
    projected = sessions_shown(world)
    unplugged_at = time.monotonic()
    if not tech.unplug(world):
        return ["the unplug failed"], None
    failures = []
    departure = None
    shown_ended = moment != MOMENTS[0]
    plugged = False
    # Watched from the unplug on: the phone is back after the gap, while the watch goes on.
    while time.monotonic() - unplugged_at < HEARD_WITHIN_S:
        if not plugged and time.monotonic() - unplugged_at >= gap:
            if not tech.plug(world):
                return failures + ["the plug-in failed"], departure
            plugged = True
        if departure is None and world.launch.count(tech.removal) > left:
            departure = time.monotonic() - unplugged_at
        # Ended once vynd shows it so, or shows another session in its place (the daemon's own
        # reconnect may bring the next one up between two looks).
        if not shown_ended and not (sessions_shown(world) & projected) and (
                not tech.connected(world) or sessions_shown(world)):
            shown_ended = True
        if plugged and departure is not None and shown_ended:
            break
        time.sleep(0.01)
    if departure is None:
        failures.append("the daemon never heard the phone leave")
    if not shown_ended:
        failures.append("the session was still shown after 3 s")
    if not usb.eventually(lambda: world.launch.count(tech.arrival) > arrived, 10.0):
        failures.append("the daemon never heard the phone arrive again")
    elif moment == MOMENTS[0]:
        if not tech.again(world, before):
            failures.append("the session did not come back by itself within 5 s")
    elif not tech.up(world):
        failures.append("no session came up at the user's request")
    return failures, departure


def hands_free(world, connected):
    """Another phone connected on Bluetooth hands-free (paired and connected by the user), or
    gone again; true once vynd shows it so."""
    if connected:
        world.bt.pair(HANDS_FREE_NAME, HANDS_FREE_ADDRESS)
        if not usb.eventually(lambda: world.rest.device_named(HANDS_FREE_NAME) is not None):
            return False
    device = world.rest.device_named(HANDS_FREE_NAME)
    if device is None:
        return not connected
    if connected:
        return (world.request("connections/", {"device": device["uri"], "serviceType": "hfp", "type": "connect"})
                and usb.eventually(lambda: world.rest.services_of(device).get("hfp") == "connected"))
    return (world.request("deviceRemovals/", {"device": device["uri"]})
            and usb.eventually(lambda: world.rest.device_named(HANDS_FREE_NAME) is None))


def answered(world, location):
    """True once vynd's request element at `location` took the daemon's answer: subscribed to
    as the user interface does, it goes once answered."""
    import websocket  # python3-websocket
    connection = websocket.create_connection(f"ws://[::1]:{world.rest.port}/", timeout=5)
    try:
        connection.send(json.dumps({"type": "subscribe", "uri": location}))
        return usb.eventually(lambda: all(e["uri"] != location for e in world.rest.get("connections/")["data"]),
                              usb.LIMIT_S)
    finally:
        connection.close()


def reset_trial(world, tech, wait):
    """The user ends CarPlay on a phone that follows its port reset as the stand-in was told; the
    failures found, the time from the session's end to the disconnect's answer."""
    if not in_session(world, tech):
        return ["no session came up before the user's end"], None
    # The driver's earlier requests, answered, wait for a subscriber before they go (a new
    # request is refused while one is there).
    for element in world.rest.get("connections/")["data"]:
        answered(world, element["uri"])
    device = world.rest.device_named(tech.listed_name(world))
    try:
        status, location = world.rest.send("POST", "connections/", {
            "device": device["uri"], "serviceType": tech.service_type, "type": "disconnect"})
    except urllib.error.HTTPError as refused:
        return [f"the user's disconnect was refused ({refused.code})"], None
    if not usb.eventually(lambda: wired.session_ended(world)):
        return ["the session did not end"], None
    ended_at = time.monotonic()
    if not answered(world, location):
        return ["the user's disconnect was never answered"], None
    answer = time.monotonic() - ended_at
    failures = [] if answer <= ANSWERED_WITHIN_S else ["the disconnect answered more than 2 s after the end"]
    time.sleep(wait)
    if not usb.eventually(lambda: tech.up(world), usb.LIMIT_S):
        failures.append("CarPlay asked again did not come up")
    return failures, answer


def shown_not_available(world, tech):
    """True while vynd's services/ shows the technology's service on the phone not available."""
    device = world.rest.device_named(tech.listed_name(world))
    if device is None:
        return False
    return any(s["device"]["uri"] == device["uri"] and s["name"] == tech.service and s.get("temporaryNotAvailable")
               for s in world.rest.get("services/")["data"])


def core_trial(world, tech, wait):
    """The CarPlay core dies during a session and its unit starts it again; the failures found, the
    time from the kill until vynd no longer showed the session connected."""
    if not in_session(world, tech):
        return ["no session came up before the core's restart"], None
    readies = world.launch.readies(CORE)
    killed_at = time.monotonic()
    os.kill(world.launch.pid(CORE), signal.SIGKILL)
    if not usb.eventually(lambda: not tech.connected(world)):
        return ["the session was still shown after the core died"], None
    ended = time.monotonic() - killed_at
    if not usb.eventually(lambda: world.launch.readies(CORE) > readies, usb.LIMIT_S):
        return ["the core did not come back"], ended
    time.sleep(wait)
    # Asked once: the session comes up from that one request.
    if (usb.eventually(lambda: wired.listed(world) is not None) and wired.requested(world)
            and usb.eventually(lambda: wired.permitted(world)) and usb.eventually(lambda: wired.session_up(world))):
        return [], ended
    # Else shown not available, which services/ has no word to say why for, and up at the next
    # plug-in.
    if not shown_not_available(world, tech):
        return ["CarPlay asked again did not come up while services/ showed it available"], ended
    failures = ["CarPlay asked again did not come up; services/ showed it not available, saying no why"]
    tech.unplug(world)
    time.sleep(1.0)
    if not (usb.eventually(lambda: tech.plug_afresh(world)) and usb.eventually(lambda: tech.up(world), usb.LIMIT_S)):
        failures.append("CarPlay did not come up at the next plug-in")
    return failures, ended


def run(world, repeats, names=None, cases=CASES):
    """Plays the re-plugs of the technologies named (all by default), `repeats` times per case;
    prints the figures and returns the number of failed trials."""
    usb.watched(world)
    wired.watched(world)
    failed = 0
    for beside in BESIDE:
        if not hands_free(world, beside != BESIDE[0]):
            print(f"replugs: the hands-free phone was not {'connected' if beside != BESIDE[0] else 'removed'}")
            failed += 1
            continue
        for key in names or TECHNOLOGIES:
            tech = TECHNOLOGIES[key]
            if usb.usbphone(world, "status") not in (None, "ok none"):
                usb.usbphone(world, "detach")
            if not tech.plug_afresh(world):
                print(f"replugs: {tech.name}: the phone was never listed")
                failed += 1
                continue
            for moment in MOMENTS if "replug" in cases else ():
                for gap in GAPS_S:
                    failed += played(f"{tech.name:<8} {beside:<17} {moment:<21} back after {gap:.1f} s",
                                     repeats, lambda: trial(world, tech, moment, gap), "departure heard within")
            if tech is TECHNOLOGIES["carplay"] and beside == BESIDE[0]:
                for mode in RESET_RETURNS:
                    for wait in ASKED_AGAIN_S if "reset" in cases else ():
                        usb.usbphone(world, "reset-return", mode)
                        failed += played(f"{tech.name:<8} reset-return {mode:<5} asked again after {wait:.0f} s",
                                         repeats, lambda: reset_trial(world, tech, wait),
                                         "disconnect answered after the end within")
                    for wait in ASKED_AGAIN_S if "core-restart" in cases else ():
                        usb.usbphone(world, "reset-return", mode)
                        failed += played(f"{tech.name:<8} reset-return {mode:<5} core restarted, asked again after "
                                         f"{wait:.0f} s", repeats, lambda: core_trial(world, tech, wait),
                                         "session shown ended after the kill within")
                usb.usbphone(world, "reset-return", "never")  # as the stand-in starts
            tech.leave(world)
    hands_free(world, False)
    return failed


def played(case, repeats, one, measured):
    """Plays one case `repeats` times and prints its line; the failed trials."""
    failures = {}
    worst = 0.0
    failed = 0
    for _ in range(repeats):
        found, figure = one()
        for failure in found:
            failures[failure] = failures.get(failure, 0) + 1
        failed += bool(found)
        worst = max(worst, figure or 0.0)
    print(f"replugs: {case}: {repeats} trials, {measured} {worst:.2f} s at worst"
          + ("".join(f"; {count}x {failure}" for failure, count in failures.items()) if failures else
             ", every trial as it should be"), flush=True)
    return failed
