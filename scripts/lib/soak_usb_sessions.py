"""The USB projection sessions of the soak: HiCar and CarLife on a phone plugged into the head
unit's USB port, both seen from outside on both sides.

The run's daemon is tarq_on_scripted_usb: its USB device service meets the phone of the USB phone
stand-in (platform/usbphone, `usbphone` on USBPHONE_SOCKET). The HiCar engine in dravo has a USB
bus of its own, scripted by the HiCar SDK stand-in (`hicarsdk-phone` on HICAR_USB_SOCKET), and
the phone's side of the HiCar session is played on the SDK stand-in's phone socket
(HICARSDK_PHONE_SOCKET). The CarLife engine's callbacks in selkra are played by the media SDK
stand-in (`mediasdk-control` on MEDIASDK_CONTROL_SOCKET).

hicar_session(ops, world) and carlife_session(ops, world) are session kinds of scripts/soak (its
SESSIONS): each step is counted with ops.run, done or lost; each answers whether its session was
done. hicar_across_kill is the HiCar session's hook in ACROSS_KILL.

HiCar, a Huawei phone:
  1. "HiCar phone attached": the same phone on both buses: dravo's engine has it waiting
     ("Connection_State 2"), the daemon's USB handler has it as a wired HiCar phone (its detector
     notice "HC.WD" with the serial) and vynd lists it with its `hiCarWired` service;
  2. "HiCar session up": the user asks for HiCar on it over vynd's REST (`connections/`); the
     daemon has its USB service switch the port and sends dravo its session request, which the
     engine takes ("[QLM] usb serial:<serial>", state 3); the phone plays its side (trusted,
     connected: state 4; its projection service up), dravo tells the daemon the session is up,
     and vynd shows `hiCarWired` connected;
  3. "HiCar phone detached": unplugged from both buses: the engine is back without a phone
     ("Connection_State 1"), the daemon's USB handler removed it and vynd no longer lists it.
CarLife, an Android phone:
  1. "CarLife phone attached": vynd lists it with its `baiduCarlifeWired` service;
  2. "CarLife session up": the user asks for CarLife; the service switches the phone into the
     accessory mode and tells selkra where it is (3111), the daemon sends selkra its session
     request (3000) and selkra starts the session in the media SDK ("CarLife.Connect"); the SDK
     stand-in plays the engine's begin of the session and vynd shows `baiduCarlifeWired`
     connected;
  3. "CarLife phone detached": the SDK stand-in plays the end of the session, the phone is
     unplugged, and vynd no longer lists it.
"""

import json
import subprocess
import urllib.request

import headunit_peers as peers

LIMIT_S = 30.0
HICAR_SERIAL = "SOAKHICAR1"
HICAR_VID_PID = ("12d1", "107e")
HICAR_NAME = "maker Mate"  # as the projection service names it: the maker, then the product
HICAR_FRIENDLY_NAME = "Mate"  # the name the engine reports once the session is up
HICAR_PHONE_ID = "soak-hicar"
HICAR_BT_ADDRESS = "AA:BB:CC:DD:EE:01"
CARLIFE_SERIAL = "SOAKCARLIFE1"
CARLIFE_NAME = "maker Pixel"
CARLIFE_NAMES = (CARLIFE_NAME, "Pixel")  # before and after the session (the phone's own name)

# The USB device service's notice of a phone that came (0) or went (1), as the daemon takes it.
DETECTED = r"^tarq +\| .*\[STUB\]\[informFromVorsk\] _type:{}, .*, _serial:{}, .*, _technology:\d+\({}\)$"
# The HiCar engine's connection state as dravo logs it: 1 started without a phone, 2 a phone waits
# on USB, 3 connecting, 4 connected.
HICAR_STATE = r"^dravo +\| .*\[notify\]-------Connection_State-------{}$"
HICAR_REQUEST = r"^dravo +\| .*\[QLM\] usb serial:" + HICAR_SERIAL + "$"
# The projection service asks the HMI for a permission the daemon needs before a session, on the
# technology's element of the head unit's permission service (headunit-sim).
PERMISSION_ASKED = r'^headunit-sim +\| POST /PermissionManagement/permissions/\S+ \{{"action":"applyPermission","type":"{}"\}}$'
PERMISSION_KINDS = ("location", "mic")
# A service that told the daemon it is ready (PONTILO_HMI_READY): the daemon registers its core and
# application clients. The daemon starts a session of the technology only once it has.
REGISTERED = r"^tarq +\| .*\[ParsingKRegisterService\] {}$"
REGISTRATIONS = {"hicar": "hicar", "carlife": "carlife"}
# dravo heard from vynd that the head unit's speech controller exists: only then does its engine
# report the phone's projection (and the session reach the daemon).
HICAR_SPEECH = r"^dravo +\| .*\[HMI\] Native Speech controller alive"
# selkra took its display record (and then tells the daemon it is ready).
CARLIFE_DISPLAY = r"^selkra +\| .*\[CARLIFE\] CarLife Window Size: "
# selkra hears where the phone is on the bus (3111) and the daemon's session request (3000).
CARLIFE_WHERE = r"^selkra +\| .*\[CARLIFE\] eSERVICE_INDICATE_PONTILO_CL_USB_DEVICE_INFO$"
CARLIFE_REQUEST = r"^selkra +\| .*\[CARLIFE\] eSERVICE_REQUEST_PONTILO_CONNECT> ID\("


def tool(world, program, socket_setting, *words):
    """One command to a stand-in's control socket; its answer, or None when it failed."""
    done = subprocess.run([f"{world.build}/{program}", "--socket", world.settings[socket_setting], *words],
                          env=world.env, capture_output=True, text=True, timeout=10)
    return done.stdout.strip() if done.returncode == 0 else None


def usbphone(world, *words):
    return tool(world, "platform/usbphone/usbphone", "USBPHONE_SOCKET", *words)


def hicar_usb(world, *words):
    return tool(world, "platform/hicarsdk/hicarsdk-phone", "HICAR_USB_SOCKET", "usb", *words)


def hicar_phone(world, *words):
    return tool(world, "platform/hicarsdk/hicarsdk-phone", "HICARSDK_PHONE_SOCKET", *words)


def eventually(check, limit=LIMIT_S):
    return peers.eventually(check, limit) is not None


def watched(world):
    """The lines the sessions wait for, counted by the soak's launcher from the first use."""
    if getattr(world, "usb_sessions_watched", False):
        return
    launch = world.launch
    launch.watch("usb hicar add", DETECTED.format(0, HICAR_SERIAL, r"HC\.WD"))
    launch.watch("usb hicar remove", DETECTED.format(1, HICAR_SERIAL, r"HC\.WD"))
    launch.watch("usb hicar request", HICAR_REQUEST)
    for state in (1, 2, 3, 4):
        launch.watch(f"usb hicar {state}", HICAR_STATE.format(state))
    launch.watch("usb hicar state", HICAR_STATE.format(r"(\d)"))
    for kind in PERMISSION_KINDS:
        launch.watch(f"usb permission {kind}", PERMISSION_ASKED.format(kind))
    launch.watch("usb carlife add", DETECTED.format(0, CARLIFE_SERIAL, r"CL\.A\.WD"))
    launch.watch("usb carlife remove", DETECTED.format(1, CARLIFE_SERIAL, r"CL\.A\.WD"))
    launch.watch("usb carlife where", CARLIFE_WHERE)
    launch.watch("usb carlife display", CARLIFE_DISPLAY)
    for kind, name in REGISTRATIONS.items():
        launch.watch(f"usb {kind} registered", REGISTERED.format(name))
    launch.watch("usb hicar speech", HICAR_SPEECH)
    launch.watch("usb carlife request", CARLIFE_REQUEST)
    world.usb_sessions_watched = True


def counted(world, name):
    return world.launch.count(name)


def heard_once_per(world, name, program):
    """Whether the line counted as `name` came during the current incarnation of the program
    (seen from its first check after the line: the line comes right after the program starts)."""
    state = world.__dict__.setdefault("usb_heard", {})
    seen, incarnation = state.get(name, (0, None))
    now = counted(world, name)
    if now > seen:
        incarnation = world.launch.readies(program)
        state[name] = (now, incarnation)
    return incarnation == world.launch.readies(program)


def registered(world, kind):
    """Whether the service of the kind told the daemon of this incarnation that it is ready (a
    service tells it once it has its display record; a restarted daemon has not heard it)."""
    state = world.__dict__.setdefault("usb_registered", {})
    seen, daemon = state.get(kind, (0, None))
    now = counted(world, f"usb {kind} registered")
    if now > seen:
        state[kind] = (now, world.launch.readies("tarq"))
        daemon = world.launch.readies("tarq")
    return daemon == world.launch.readies("tarq")


def listed(world, name, service):
    """vynd's record of the phone once it lists the service, else None."""
    device = world.rest.device_named(name)
    return device if device is not None and service in world.rest.services_of(device) else None


def connect(world, name, service, technology):
    """The user asks for the technology (its word in connections/) on the phone that lists the
    service."""
    device = listed(world, name, service)
    return device is not None and world.request("connections/", {"device": device["uri"], "serviceType": technology,
                                                                  "type": "connect"})


def unplugged(world, removal, names):
    """The phone leaves the daemon's bus; true once the daemon's USB handler removed it, when vynd
    listed it (a phone left plugged in by a lost step may never have been listed)."""
    known = any(world.rest.device_named(name) is not None for name in names)
    before = counted(world, removal)
    if usbphone(world, "detach") is None:
        return False
    return not known or eventually(lambda: counted(world, removal) > before)


def removed(world, names):
    """The user removes the phone (known once its session was up) until vynd lists none of its
    names."""
    device = next((d for d in (world.rest.device_named(name) for name in names) if d is not None), None)
    if device is not None and not world.request("deviceRemovals/", {"device": device["uri"]}):
        return False
    return eventually(lambda: all(world.rest.device_named(name) is None for name in names))


class Permissions:
    """The head unit's permission service (headunit-sim), as its HMI answers the user's choice:
    a PUT on the technology's element, which the service publishes to the projection service."""

    def __init__(self, settings):
        port_map = dict(pair.split("=") for pair in settings.get("BRAX_PORT_MAP", "").split(",") if "=" in pair)
        self.base = f"http://[::1]:{port_map.get('49706', '49706')}"

    def element(self, application):
        with urllib.request.urlopen(f"{self.base}/PermissionManagement/permissions/", timeout=5) as answer:
            elements = json.load(answer)["data"]
        return next((e["uri"] for e in elements if e.get("name") == application), None)

    def grant(self, application, kind):
        uri = self.element(application)
        if uri is None:
            return False
        body = {"action": "applyPermission", "type": kind, "result": "grant"}
        request = urllib.request.Request(f"{self.base}{uri}", data=json.dumps(body).encode(), method="PUT")
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.status == 200


def connect_granted(world, name, service, technology, application, reached):
    """The user asks for the technology on the phone and allows what the HMI then asks (location,
    microphone), until reached() tells that the daemon went on to the session."""
    asked = {kind: counted(world, f"usb permission {kind}") for kind in PERMISSION_KINDS}
    if not connect(world, name, service, technology):
        return False
    permissions = Permissions(world.settings)

    def answered():
        for kind in PERMISSION_KINDS:
            if counted(world, f"usb permission {kind}") > asked[kind]:
                asked[kind] += 1
                permissions.grant(application, kind)
        return reached()
    return eventually(answered)


def service_state(world, name, service):
    device = world.rest.device_named(name)
    return world.rest.services_of(device).get(service) if device is not None else None


# ---- HiCar ---------------------------------------------------------------------------------

def hicar_display(world, since=None):
    """The HMI gives the HiCar service its display record; true once the engine has started (or
    had started already, since the engine start count `since`) without a phone."""
    watched(world)
    before = counted(world, "usb hicar 1") if since is None else since
    if not world.integration.request_display("huaweiHiCar"):
        return False
    return eventually(lambda: counted(world, "usb hicar 1") > before)


def engine_state(world):
    """The HiCar engine's connection state, as its last state line gave it."""
    return world.launch.last("usb hicar state")


def hicar_engine_has_phone(world):
    """The phone is on dravo's bus and the engine has it waiting (state 2). A phone plugged back
    within the second after it left writes no state line: the engine never left state 2, so the
    step waits for the state, not for a line."""
    answer = hicar_usb(world, "attach", *HICAR_VID_PID, HICAR_SERIAL)
    if answer is None:
        # Already attached (a step lost before): take it off so that the next try attaches anew.
        hicar_usb(world, "detach", HICAR_SERIAL)
        return False
    return eventually(lambda: engine_state(world) == "2")


def plugged_in(world, kind, serial, added, name, technology):
    """Attaches a phone of the kind to the USB stand-in; true once the daemon has counted it
    (the watch named added) and vynd lists it with the technology. A refused attach leaves the
    hub port empty."""
    before = counted(world, added)
    if usbphone(world, "attach", kind, serial) is None:
        status = usbphone(world, "status")
        if status and status != "ok none":
            usbphone(world, "detach")
        return False
    return (eventually(lambda: counted(world, added) > before)
            and eventually(lambda: listed(world, name, technology) is not None))


def hicar_attach(world):
    """The same phone on both buses: the engine has it waiting, the daemon and vynd have it."""
    watched(world)
    if not hicar_engine_has_phone(world):
        return False
    return plugged_in(world, "hicar", HICAR_SERIAL, "usb hicar add", HICAR_NAME, "hiCarWired")


def hicar_up(world, name=HICAR_NAME):
    """The user asks for HiCar on the phone vynd lists by the name; the daemon's request reaches
    the engine, the phone plays its side of the session, and vynd shows HiCar connected."""
    requested = counted(world, "usb hicar request")
    connecting = counted(world, "usb hicar 3")
    connected = counted(world, "usb hicar 4")
    hicar_phone(world, "trusted", HICAR_PHONE_ID, "Mate", HICAR_BT_ADDRESS, "1")
    if not (connect_granted(world, name, "hiCarWired", "hiCar", "HUAWEI HiCar",
                            lambda: counted(world, "usb hicar request") > requested)
            and eventually(lambda: counted(world, "usb hicar 3") > connecting)):
        return False
    hicar_phone(world, "device", "101", HICAR_PHONE_ID)
    if not eventually(lambda: counted(world, "usb hicar 4") > connected):
        return False
    hicar_phone(world, "service", "203")
    return eventually(lambda: service_state(world, HICAR_FRIENDLY_NAME, "hiCarWired") == "connected")


def hicar_detach(world):
    """Unplugged from both buses: the daemon's USB handler removed it and ended its session, the
    engine is back without a phone; the user removes the phone, which the session made known,
    and vynd no longer lists it. Steps already done are not done again."""
    watched(world)
    status = usbphone(world, "status")
    if status is None:
        return False
    if status != "ok none" and not unplugged(world, "usb hicar remove", (HICAR_NAME, HICAR_FRIENDLY_NAME)):
        return False
    if not eventually(lambda: service_state(world, HICAR_FRIENDLY_NAME, "hiCarWired") != "connected"):
        return False
    before = counted(world, "usb hicar 1")
    if hicar_usb(world, "detach", HICAR_SERIAL) is not None:
        if not eventually(lambda: counted(world, "usb hicar 1") > before):
            return False
    return removed(world, (HICAR_NAME, HICAR_FRIENDLY_NAME))


def hicar_ready(world):
    """The HiCar service heard of the speech controller and is known to the daemon: vynd tells
    the HiCar service of the controller with each display record, on which the service tells the
    daemon that it is ready. The HMI gives HiCar its display record when vynd's parameters of
    HiCar name none (a vynd that started again has not had it) or the service has not heard of
    the controller since it started."""
    watched(world)
    given = bool((world.integration.technologies().get("huaweiHiCar") or {}).get("requestedResolutions"))
    if given and heard_once_per(world, "usb hicar speech", "dravo") and registered(world, "hicar"):
        return True
    return (world.integration.request_display("huaweiHiCar")
            and eventually(lambda: heard_once_per(world, "usb hicar speech", "dravo"))
            and eventually(lambda: registered(world, "hicar")))


def hicar_session(ops, world):
    """One HiCar session on a phone plugged into both buses, each step bounded. A service that
    did not become ready is no reason to skip it: its session step is then lost."""
    hicar_ready(world)
    done = (ops.run("HiCar phone attached", lambda: hicar_attach(world), limit=LIMIT_S * 2)
            and ops.run("HiCar session up", lambda: hicar_up(world), limit=LIMIT_S * 2))
    # Unplugged whatever came before, so that the next cycle starts without a phone.
    return ops.run("HiCar phone detached", lambda: hicar_detach(world), limit=LIMIT_S * 2) and done


def hicar_across_kill(world, victim):
    """Before a kill: the HiCar phone is attached on both buses, a session live across the kill.
    Returns the check for after the restart: a killed dravo comes back without the phone (its USB
    bus went with it) once the HMI gave it its display record again, and the phone is then
    unplugged from the daemon's bus too; a restarted daemon finds the phone still plugged in (its
    start-up scan) and vynd lists it again; after another service's restart the phone is
    unplugged as usual. Either way the next cycle starts without a phone and its session starts
    again."""
    world.plugged.add(HICAR_NAME)
    live = hicar_attach(world)
    # The engine's starts before the kill: a restarted dravo asks for its screen itself and its
    # engine may start before the check asks for the display again, which then starts nothing new.
    starts = counted(world, "usb hicar 1")

    def settled():
        if victim == "dravo" and not hicar_display(world, since=starts):
            return False
        found = victim != "tarq" or eventually(lambda: listed(world, HICAR_NAME, "hiCarWired") is not None)
        done = hicar_detach(world) and found
        world.plugged.discard(HICAR_NAME)
        return done and live
    return settled


# ---- CarLife -------------------------------------------------------------------------------

def mediasdk(world, *words):
    return tool(world, "platform/mediasdk/mediasdk-control", "MEDIASDK_CONTROL_SOCKET", *words)


def carlife_connects(world):
    """How many sessions selkra started in the media SDK (its CarLife.Connect calls)."""
    calls = mediasdk(world, "calls")
    return None if calls is None else sum(1 for line in calls.splitlines() if line.startswith("CarLife.Connect "))


def carlife_attach(world):
    """The Android phone plugged in; true once vynd lists it with wired CarLife."""
    watched(world)
    return plugged_in(world, "android", CARLIFE_SERIAL, "usb carlife add", CARLIFE_NAME, "baiduCarlifeWired")


def carlife_up(world, name=CARLIFE_NAME):
    """The user asks for CarLife on the phone vynd lists by the name; the service switches the
    phone and tells selkra where it is, the daemon sends selkra its request and selkra starts the
    session in the media SDK, whose engine then begins the session; vynd shows CarLife
    connected."""
    where = counted(world, "usb carlife where")
    requested = counted(world, "usb carlife request")
    connects = carlife_connects(world)
    if connects is None or not connect_granted(world, name, "baiduCarlifeWired", "baiduCarlife",
                                               "BaiduCarlife",
                                               lambda: counted(world, "usb carlife request") > requested):
        return False
    if counted(world, "usb carlife where") <= where:
        return False
    if not eventually(lambda: (carlife_connects(world) or 0) > connects):
        return False
    if mediasdk(world, "callback", "onBeginSession") is None:
        return False
    return eventually(lambda: any(service_state(world, name, "baiduCarlifeWired") == "connected"
                                  for name in CARLIFE_NAMES))


def carlife_detach(world):
    """The engine ends the session, the phone is unplugged, the user removes it (the session made
    it known) and vynd no longer lists it. Steps already done are not done again."""
    watched(world)
    if any(service_state(world, name, "baiduCarlifeWired") == "connected" for name in CARLIFE_NAMES):
        if mediasdk(world, "callback", "onEndSession") is None:
            return False
        if not eventually(lambda: all(service_state(world, name, "baiduCarlifeWired") != "connected"
                                      for name in CARLIFE_NAMES)):
            return False
    status = usbphone(world, "status")
    if status is None:
        return False
    if status != "ok none" and not unplugged(world, "usb carlife remove", CARLIFE_NAMES):
        return False
    return removed(world, CARLIFE_NAMES)


def carlife_ready(world):
    """The CarLife service has its display record (the HMI gives it to each of its incarnations)
    and has told the daemon of this incarnation that it is ready: on its display record, and
    again when a restarted daemon passes on the head unit's address it asks for as it starts."""
    watched(world)
    selkra = world.launch.readies("selkra")
    if getattr(world, "carlife_display_for", None) != selkra:
        before = counted(world, "usb carlife display")
        if not (world.integration.request_display("baiduCarlife")
                and eventually(lambda: counted(world, "usb carlife display") > before)):
            return False
        world.carlife_display_for = selkra
    return eventually(lambda: registered(world, "carlife"))


def carlife_session(ops, world):
    """One wired CarLife session on an Android phone, each step bounded. A service that did not
    become known to the daemon is no reason to skip it: its session step is then lost."""
    carlife_ready(world)
    done = (ops.run("CarLife phone attached", lambda: carlife_attach(world), limit=LIMIT_S * 2)
            and ops.run("CarLife session up", lambda: carlife_up(world), limit=LIMIT_S * 2))
    return ops.run("CarLife phone detached", lambda: carlife_detach(world), limit=LIMIT_S * 2) and done
