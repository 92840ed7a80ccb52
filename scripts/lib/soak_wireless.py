"""Wireless Android Auto in the soak: an Android phone of its own, paired with the head unit's
Bluetooth application (the run's stand-in, IPC id 8) with an Android Auto serial port, its
session carried by the run's Android Auto core (libqlm/projectioncore, `projection-core` of
kind androidauto, client 202) and its Wi-Fi link told by the Wi-Fi service's stand-in (IPC id 51).

wireless_android_auto_session(ops, world) is one session kind of scripts/soak (its SESSIONS),
android_auto_across_kill(world, victim) its hook in ACROSS_KILL. Each step is counted with
ops.run, done or lost, and is seen on both sides: the stand-in's (the application's phone, the
core's record and sessions) and ours (the projection service's device and services, which show
the daemon's known list, and the daemon's lines). See docs/soak.md, "Wireless Android Auto".
"""

import re
import subprocess

import headunit_peers as peers

NAME = "Soak Android"
ADDRESS = "22:33:44:55:66:88"
NODE = "/dev/rfcomm1"  # the serial port's node as the Bluetooth application names it
WIFI_ADDRESS = "02:44:55:66:77:88"  # the phone's Wi-Fi address, which its core learns
WIFI_IP = "192.168.43.20"
ANDROID_AUTO_WIRELESS = 6  # the technology's number in the daemon and its core
SERIAL_PORT = 2  # the serial port's technology number, in the notice that it is gone
LIMIT_S = 30.0
# The daemon's line when the Wi-Fi service tells it that a known phone joined (0) or left (1)
# the access point.
ON_ACCESS_POINT = r"^tarq +\| .*\[handleWifiNoticeOnKnown_l\] _deviceId:{}, _detectType:{}"
# The daemon's line when it takes the phone's Wi-Fi address from the core; it keeps the address
# in the same step, before it handles anything else.
WIFI_ADDRESS_TAKEN = r"^tarq +\| .*\[onWIFIMacReceive\] _deviceId:{}, _macAddress:{}$"


def eventually(check, limit=LIMIT_S):
    return peers.eventually(check, limit) is not None


def core_socket(world):
    """The control socket of the run's Android Auto core. A run whose launcher starts none gets
    one of the soak's own, which ends with the soak."""
    socket = world.settings.get("ANDROIDAUTO_CORE_SOCKET")
    if socket:
        return socket
    if getattr(world, "aa_core", None) is None:
        socket = f"{world.settings.get('JORN_NS', 'soak')}-soak-core-androidauto"
        world.aa_core = subprocess.Popen([f"{world.build}/libqlm/projectioncore/projection-core", "--socket", socket,
                                          "serve", "--kind", "androidauto"], env=world.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         stdin=subprocess.DEVNULL, preexec_fn=_end_with_the_soak)
        world.aa_core_socket = socket
    return world.aa_core_socket


def _end_with_the_soak():
    """In the child: SIGKILL when the soak ends (prctl PR_SET_PDEATHSIG)."""
    import ctypes
    import signal
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)


def core(world, *words):
    """One command to the Android Auto core's control socket; its answer, or None."""
    done = subprocess.run([f"{world.build}/libqlm/projectioncore/projection-core", "--socket", core_socket(world),
                           *words], env=world.env, capture_output=True, text=True, timeout=10)
    return done.stdout.strip() if done.returncode == 0 else None


def core_sessions(world):
    """The core's live sessions as (device id, technology) pairs, or None when it does not answer."""
    status = core(world, "status")
    if status is None:
        return None
    return set(re.findall(r" (\d+):(\d+)", status.split(" sessions ", 1)[-1]))


def core_record(world):
    """The requests the core recorded since the last forget."""
    return (core(world, "requests") or "").split("\n")[1:]


class Phone:
    """The session's phone as the projection service lists it (the daemon's known list)."""

    def __init__(self, world):
        self.world = world
        self.device = {}
        self.id = None  # the daemon's id of the phone, from the core's record

    def listed(self):
        found = self.world.rest.device_named(NAME)
        if found:
            self.device = found
        return found is not None and {"hfp", "serialPort"} <= set(self.world.rest.services_of(found))

    def state(self, service):
        return self.world.rest.services_of(self.device).get(service)

    def request(self, service, kind):
        body = {"device": self.device["uri"], "serviceType": service, "type": kind}
        return self.world.request("connections/", body)

    def recorded(self, pattern):
        """The daemon's id of the phone in the first core record that matches, or None."""
        for line in core_record(self.world):
            found = re.match(pattern, line)
            if found:
                self.id = found.group(1)
                return self.id
        return None


def hands_free_up(phone):
    """The user connects hands-free; the application reports the link and, beside it, the
    phone's Android Auto serial port: true once the daemon has both connected."""
    if phone.state("hfp") != "connected" and not phone.request("hfp", "connect"):
        return False
    return eventually(lambda: phone.state("hfp") == "connected" and phone.state("serialPort") == "connected")


def capability_checked(phone):
    """The daemon asked the core whether the phone does Android Auto over the air (the serial
    port's node and the phone's address, the access point's credentials), the core said yes and
    the projection service lists the phone's wireless Android Auto."""
    return (phone.recorded(rf"capability-wireless tech {ANDROID_AUTO_WIRELESS} device (\d+) path {NODE} ") is not None
            and eventually(lambda: phone.state("androidAutoWireless") == "disconnected"))


def session_up(world, phone):
    """The user asks for Android Auto, whose screen the HMI has given; the daemon asks the core to
    connect over the air, the phone joins the access point (the Wi-Fi service tells the daemon),
    the core answers: true once the session is connected in the core and in the projection
    service."""
    if not world.integration.give_screen("androidAuto"):
        return False
    if phone.state("androidAutoWireless") != "connected" and not phone.request("androidAuto", "connect"):
        return False
    if not eventually(lambda: phone.recorded(rf"connect-wireless tech {ANDROID_AUTO_WIRELESS} device (\d+) ")):
        return False
    if not eventually(lambda: (phone.id, str(ANDROID_AUTO_WIRELESS)) in (core_sessions(world) or ())):
        return False
    return eventually(lambda: phone.state("androidAutoWireless") == "connected")


def joined(world, phone, present):
    """The phone joins the access point: its core tells the daemon the phone's Wi-Fi address,
    which the daemon keeps in its known phone's record, and the Wi-Fi service lists it on the
    access point. Or it leaves: the Wi-Fi service's list is empty. True once the daemon took
    the list's change for its known phone."""
    if present:
        world.launch.watch("aa wifi address", WIFI_ADDRESS_TAKEN.format(phone.id, WIFI_ADDRESS))
        if core(world, "wifi-mac", phone.id, WIFI_ADDRESS) != "ok" or not eventually(
                lambda: world.launch.count("aa wifi address") > 0):
            return False
    key = f"aa wifi {phone.id} {int(not present)}"
    world.launch.watch(key, ON_ACCESS_POINT.format(phone.id, int(not present)))
    world.wifi.devices([(WIFI_ADDRESS, WIFI_IP)] if present else [])
    return eventually(lambda: world.launch.count(key) > 0)


def session_down(world, phone):
    """The user ends Android Auto: true once the core was asked and has no session, and the
    projection service has it disconnected."""
    if phone.state("androidAutoWireless") == "connected" and not phone.request("androidAuto", "disconnect"):
        return False
    return (eventually(lambda: (phone.id, str(ANDROID_AUTO_WIRELESS)) not in (core_sessions(world) or {("?", "?")}))
            and eventually(lambda: phone.state("androidAutoWireless") in ("disconnected", None)))


def hands_free_down(phone):
    """The user disconnects hands-free; the serial port goes with the link: true once the
    daemon has both disconnected and has told the core that the port is gone."""
    if phone.state("hfp") != "disconnected" and not phone.request("hfp", "disconnect"):
        return False
    return (eventually(lambda: phone.state("hfp") == "disconnected" and phone.state("serialPort") == "disconnected")
            and (phone.id is None
                 or eventually(lambda: phone.recorded(rf"disconnect-wireless tech {SERIAL_PORT} device ({phone.id}) "))))


def removed(world):
    device = world.rest.device_named(NAME)
    if device is None:
        return True
    return (world.request("deviceRemovals/", {"device": device["uri"]})
            and eventually(lambda: world.rest.device_named(NAME) is None))


def start(run, world):
    """The phone paired, hands-free and its serial port up, checked and its session connected,
    the phone on the access point; returns the phone and whether every step was done. `run`
    is ops.run, or a plain bounded wait (bounded)."""
    phone = Phone(world)
    core(world, "forget")
    world.bt.pair(NAME, ADDRESS, serial_port_node=NODE)
    done = (run("Android phone known", phone.listed)
            and run("Android serial port connected", lambda: hands_free_up(phone), limit=LIMIT_S * 2)
            and run("Android capability checked", lambda: capability_checked(phone), limit=LIMIT_S * 2)
            and run("Android Auto connected", lambda: session_up(world, phone), limit=LIMIT_S * 2)
            and run("Android phone on the access point", lambda: joined(world, phone, True)))
    return phone, done


def finish(run, world, phone, by_user=True):
    """The session ended by the user (or the phone's serial port gone, `by_user` false), the
    phone off the access point, hands-free and the serial port gone, the phone removed: each
    step also when the one before was lost, so that the next cycle starts without the phone."""
    done = True
    if phone.id is not None:
        if by_user:
            done = run("Android Auto disconnected", lambda: session_down(world, phone), limit=LIMIT_S * 2)
        if by_user:
            done = run("Android phone off the access point", lambda: joined(world, phone, False)) and done
        else:
            # A restarted daemon never heard of the phone on the access point: the Wi-Fi
            # service's empty list tells it nothing.
            world.wifi.devices([])
    if phone.device:
        ended = (lambda: hands_free_down(phone)) if by_user else (lambda: port_gone(world, phone))
        done = run("Android serial port gone", ended, limit=LIMIT_S * 2) and done
    return run("Android phone removed", lambda: removed(world), limit=LIMIT_S * 2) and done


def bounded(_name, check, limit=LIMIT_S):
    return eventually(check, limit)


def port_gone(world, phone):
    """The phone's serial port goes (the phone ended it): true once the daemon has it gone."""
    world.bt.serial_port(ADDRESS, False)
    return eventually(lambda: phone.state("serialPort") != "connected")


def wireless_android_auto_session(ops, world):
    """One wireless Android Auto session of the Android phone, each step bounded."""
    phone, done = start(ops.run, world)
    return finish(ops.run, world, phone) and done


def android_auto_across_kill(world, victim):
    """Before a kill: the phone's session comes up, live across the kill. Returns the check for
    after the restart: a killed daemon took the session along (its core ended it, and the new
    daemon has it connected only once it asked the core for it again); the new daemon's
    reconnector brings the session back through the core and the phone is on the access point
    for the new daemon. After another service's restart the session is still connected in the
    core and in the projection service. Either way the user then ends it as usual."""
    phone, live = start(bounded, world)

    def settled():
        if not live:
            finish(bounded, world, phone)
            return False
        if victim == "tarq":
            going_on = (eventually(lambda: after_the_daemon_went(world, phone) is not None)
                        # The checks of the kill's other sessions come first and may take longer
                        # than the reconnector: a session shown connected must then be the one
                        # the new daemon asked for.
                        and eventually(lambda: phone.listed() and (phone.state("androidAutoWireless") != "connected"
                                                                   or connected_again(world, phone)))
                        and reconnected(world, phone)
                        # The new session's core learns the phone's address again, and the Wi-Fi
                        # service tells the new daemon its list (the old one's was lost with it).
                        and joined(world, phone, True))
        else:
            going_on = (eventually(lambda: (phone.id, str(ANDROID_AUTO_WIRELESS)) in (core_sessions(world) or ()))
                        and eventually(lambda: phone.listed() and phone.state("androidAutoWireless") == "connected"))
        return finish(bounded, world, phone) and bool(going_on)
    return settled


def after_the_daemon_went(world, phone):
    """What the core recorded after it ended the phone's session as the killed daemon left the
    bus (the new daemon's requests), or None while that end is not recorded."""
    lines = core_record(world)
    ended = f"ended device {phone.id} tech {ANDROID_AUTO_WIRELESS} the daemon went"
    if ended not in lines:
        return None
    return lines[len(lines) - lines[::-1].index(ended):]


def connected_again(world, phone):
    """True once the new daemon asked the core to connect the phone's session over the air."""
    return any(re.match(rf"connect-wireless tech {ANDROID_AUTO_WIRELESS} device {phone.id} ", line)
               for line in after_the_daemon_went(world, phone) or ())


def reconnected(world, phone):
    """The restarted daemon's reconnector tries Android Auto for the phone it connected last: it
    has the application connect hands-free, the application reports the phone's serial port
    (its link is still up), the daemon checks the phone with the core again and asks it to
    connect; true once the session is connected in the core and in the projection service. The
    reconnector may be done before this check begins; while it is not, the application reports
    the port as well. It tries the phone the daemon connected last, which is another session's
    when the kill came after those of the other phones of the cycle: the user then asks for
    Android Auto again."""
    if not connected_again(world, phone):
        world.bt.serial_port(ADDRESS, True)
    if not eventually(lambda: connected_again(world, phone), LIMIT_S):
        core(world, "forget")
        return session_up(world, phone)
    return (eventually(lambda: (phone.id, str(ANDROID_AUTO_WIRELESS)) in (core_sessions(world) or ()))
            and eventually(lambda: phone.state("androidAutoWireless") == "connected"))
