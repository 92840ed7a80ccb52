"""Wireless CarLife in the soak: a phone that announces CarLife on the run's network, is listed on
both sides, is connected by the user, ends its session and leaves.

The CarLife service (`selkra`) reads the phones' announcements (UDP to port 7999, "CarlifeHost")
as raw frames on every interface; the soak runs in a network namespace of its own
(scripts/lib/own_network.py), so the played phone writes its frames on the run's loopback and no
other run or test hears it. Without that namespace the session kind plays nothing.

wireless_carlife_session(ops, world) is one session kind of scripts/soak (its SESSIONS), each
step counted with ops.run:
  1. "CarLife discovery started": the service reads announcements once the HMI gave it its first
     display record for CarLife (given again to a service that started anew);
  2. "CarLife phone announced and listed": the phone announces itself every second; the service
     names it from the DHCP server's leases (the run's leases file, written here) and reports it
     to the daemon (3106), which lists it with its wireless CarLife service in the projection
     service;
  3. "CarLife wireless session up": the user asks for CarLife (`connections/`, `baiduCarlife`,
     which the projection service asks of the daemon as the wired Android variant), the HMI
     allows location and microphone, the daemon sends the service its request (3000) and the
     service starts the session in the media SDK over the air ("CarLife.Connect ip://..."); the
     engine tells the phone's system (Android and iOS in turn) and begins the session; the user's
     request is answered with success and the projection service shows the session connected;
  4. "CarLife wireless session ended by the phone": the engine ends the session; the projection
     service no longer shows it connected;
  5. "CarLife phone gone and dropped": the phone stops announcing; the service drops it after
     two silent passes and tells the daemon, the user removes the phone the session made known,
     and the projection service no longer lists it.
"""

import json
import os
import socket
import struct
import threading

import headunit_peers as peers
import own_network
import soak_usb_sessions as usb_sessions

LIMIT_S = 30.0
PHONE_MAC = bytes([0x3C, 0x2E, 0xFF, 0x5A, 0x0C, 0x01])
PHONE_IP = "192.168.43.20"  # on the head unit's access point
PHONE_NAME = "Soak CarLife"
SERVICE = "baiduCarlifeWireless"
ANNOUNCEMENT = b"CarlifeHost"
ANNOUNCEMENT_PORT = 7999
# The lines of the run the session follows.
MARKS = {
    "carlife listening": r"^selkra +\| .*\[CARLIFE\] listening for announcements on ",
    "carlife available": r"^selkra +\| .*\[CARLIFE\] The device is available: MAC\(3C:2E:FF:5A:0C:01\)",
    "carlife unavailable": r"^tarq +\| .*PONTILO_RESPONSE_UPNP_DEVICE mac:3c:2e:ff:5a:0c:01 .* available:0 ",
    # The daemon's answer to the user's request reaches the element of connections/.
    "connection answered": r"^vynd +\| .*\[VYN\]\[Server\] VYNPhoneResConnection:: element size: ",
}
# The systems the engine tells in turn, one session each.
SYSTEMS = ("Android", "iOS")


def checksum(header):
    total = sum(header[i] << 8 | header[i + 1] for i in range(0, len(header) - 1, 2))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return ~total & 0xFFFF


def announcement_frame(mac=PHONE_MAC, ip=PHONE_IP, payload=ANNOUNCEMENT):
    """The phone's announcement as the link carries it: an Ethernet broadcast with IPv4 (no
    options) and a UDP datagram from port 7998 to the announcement port."""
    udp = struct.pack("!HHHH", 7998, ANNOUNCEMENT_PORT, 8 + len(payload), 0) + payload
    header = struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + len(udp), 0x1234, 0x4000, 64, 17, 0, socket.inet_aton(ip),
                         b"\xff" * 4)
    header = header[:10] + struct.pack("!H", checksum(header)) + header[12:]
    return b"\xff" * 6 + mac + struct.pack("!H", 0x0800) + header + udp


class Phone:
    """A wireless CarLife phone on the run's loopback: announces itself every second while present."""

    def __init__(self):
        self.link = socket.socket(socket.AF_PACKET, socket.SOCK_RAW)
        self.link.bind(("lo", 0))
        self.present = threading.Event()
        self.stopping = threading.Event()
        threading.Thread(target=self.announce, daemon=True).start()

    def announce(self):
        frame = announcement_frame()
        while not self.stopping.is_set():
            if self.present.is_set():
                try:
                    self.link.send(frame)
                except OSError:
                    pass
            self.stopping.wait(1.0)

    def arrive(self):
        self.present.set()

    def leave(self):
        self.present.clear()


def lease_text(mac=PHONE_MAC, ip=PHONE_IP, name=PHONE_NAME):
    """The DHCP server's lease of the phone, as the head unit's access point writes it."""
    return (f"lease {ip} {{\n  starts 4 2024/08/29 10:00:00;\n  hardware ethernet "
            f"{':'.join(f'{b:02x}' for b in mac)};\n  client-hostname \"{name}\";\n}}\n")


def state(world):
    """The session kind's state, made on first use: the phone, the lines followed."""
    carlife = getattr(world, "carlife", None)
    if carlife is None:
        carlife = {"phone": Phone()}
        var = world.settings.get("ZORV_RUN_VAR", "")
        with open(os.path.join(var, "carlife", "dhcpd.leases"), "w") as leases:
            leases.write(lease_text())
        for name, pattern in MARKS.items():
            world.launch.watch(name, pattern)
        world.carlife = carlife
    return carlife


def eventually(check, limit=LIMIT_S):
    return peers.eventually(check, limit) is not None


def listening(world):
    """The service reads announcements: it starts its discovery on the HMI's first display
    record for CarLife, which the HMI gives again to a service that started anew."""
    launch = world.launch
    incarnation = launch.readies("selkra")
    if world.carlife.get("listening in") == incarnation:
        return True
    before = launch.count("carlife listening")
    if not world.integration.request_display("baiduCarlife"):
        return False
    if eventually(lambda: launch.count("carlife listening") > before, 10.0):
        world.carlife["listening in"] = incarnation
        return True
    return False


def listed(world):
    device = world.rest.device_named(PHONE_NAME)
    return device if device is not None and SERVICE in world.rest.services_of(device) else None


def announced(world):
    """The phone announces until the service has it and the projection service lists it."""
    before = world.launch.count("carlife available")
    world.carlife["phone"].arrive()
    return (eventually(lambda: world.launch.count("carlife available") > before)
            and eventually(lambda: listed(world) is not None))


def gone(world):
    """The phone stops announcing: the service drops it after its silent passes and tells the
    daemon it is no longer available."""
    before = world.launch.count("carlife unavailable")
    world.carlife["phone"].leave()
    return eventually(lambda: world.launch.count("carlife unavailable") > before) or listed(world) is None


def wireless_connects(world):
    """How many sessions the service started in the media SDK over the air."""
    calls = usb_sessions.mediasdk(world, "calls")
    return None if calls is None else sum(1 for line in calls.splitlines() if line.startswith("CarLife.Connect ip://"))


def connected(world):
    return usb_sessions.service_state(world, PHONE_NAME, SERVICE) == "connected"


def answer(world, answers):
    """The user's request once the daemon's answer reached its element (after `answers` answers):
    its errorReason, "" for success; None before."""
    if world.launch.count("connection answered") <= answers:
        return None
    elements = world.rest.get("connections/")["data"]
    return elements[0].get("errorReason", "") if elements else ""


def session_up(world):
    """The user asks for CarLife and allows what the HMI asks; the service starts the session over
    the air, the engine tells the phone's system and begins it; the request is answered with
    success and the projection service shows the session connected."""
    usb_sessions.watched(world)
    answers = world.launch.count("connection answered")
    connects = wireless_connects(world)
    if connects is None or not usb_sessions.connect_granted(
            world, PHONE_NAME, SERVICE, "baiduCarlife", "BaiduCarlife",
            lambda: (wireless_connects(world) or 0) > connects):
        return False
    system = SYSTEMS[world.carlife.setdefault("sessions", 0) % len(SYSTEMS)]
    world.carlife["sessions"] += 1
    if usb_sessions.mediasdk(world, "callback", "onDeviceInfo", json.dumps({"os": system})) is None:
        return False
    if usb_sessions.mediasdk(world, "callback", "onBeginSession") is None:
        return False
    return eventually(lambda: answer(world, answers) == "") and eventually(lambda: connected(world))


def session_ended(world):
    """The phone ends the session: the projection service no longer shows it connected."""
    if not connected(world):
        return True
    if usb_sessions.mediasdk(world, "callback", "onEndSession") is None:
        return False
    return eventually(lambda: not connected(world))


def dropped(world):
    """The phone stops announcing: the service drops it after its silent passes and tells the
    daemon it is no longer available; the user removes the phone a session made known, and the
    projection service no longer lists it."""
    return gone(world) and usb_sessions.removed(world, [PHONE_NAME])


def wireless_carlife_session(ops, world):
    """One wireless CarLife phone: it announces itself and is listed on both sides, the user
    connects it, the phone ends its session, then it leaves and is dropped on both sides; each
    step bounded."""
    if not own_network.inside():
        return False
    state(world)
    done = (ops.run("CarLife discovery started", lambda: listening(world))
            and ops.run("CarLife phone announced and listed", lambda: announced(world))
            and ops.run("CarLife wireless session up", lambda: session_up(world), limit=LIMIT_S * 2)
            and ops.run("CarLife wireless session ended by the phone", lambda: session_ended(world)))
    # The phone leaves whatever came before, so that the next cycle starts without it.
    return ops.run("CarLife phone gone and dropped", lambda: session_ended(world) and dropped(world)) and done
