"""The peers and users of a running scripts/run, for scripts/demo and scripts/soak: the run's
settings, the head unit's Bluetooth application played over the jorn tools, and the projection
service's REST interface."""

import fcntl
import glob
import json
import os
import shlex
import struct
import subprocess
import sys
import threading
import time
import urllib.request

BT = 8
DAEMON = 12
PROJECTION = 40
WIFI = 51
DIAGNOSIS = 59
CARLIFE = 1013
HICAR = 1020
HFP = 1  # the Bluetooth application's service type of hands-free
A2DP = 9  # and of audio
A2DP_REQUESTED = 2  # audio as the daemon's connect and disconnect requests name it (hands-free: HFP)
# The service bits of a paired-device record: hands-free, audio, and the serial port a phone's
# Android Auto runs its wireless start over.
SERVICES_HFP_A2DP = 0x03
SERVICE_SPP = 0x40

# Message ids of the Bluetooth application's packets.
START_STATE = 9          # to the projection service: the application's start state
STATE_QUESTION = 12      # from the projection service: what is the Bluetooth state?
STATE_ANSWER = 8         # to the projection service: the Bluetooth state, as it is asked
STARTED = 0x20           # the Bluetooth state of an application that started
HEAD_ADDRESS_REQUEST = 2007
HEAD_ADDRESS = 2111
SWITCH_STATE = 2151
TRUSTED_DEVICES = 2113
WIRELESS_ACTIVATION = 2126  # from the daemon: the technologies the coding makes wireless
# Message ids of the Wi-Fi service's packets.
WIFI_INFORMATION = 2120
WIFI_SWITCH_STATE = 2146
CONNECT_SERVICE = 2002
CONNECT_RESULT = 2106
DISCONNECT_SERVICE = 2004
DISCONNECT_RESULT = 2108
REMOVE_DEVICE = 2008
REMOVE_RESULT = 2112
SERIAL_PORT = 2139       # to the daemon: a phone's serial-port channel came or went
# The serial-port report's profile and states.
UUID_ANDROID_AUTO = 1
PORT_CONNECTED = 2
PORT_DISCONNECTED = 4
# Message id of the Wi-Fi service's list of the devices on the access point.
WLAN_DEVICES = 2128
# A connect or disconnect that failed, as its result tells it (a status the daemon takes as failed).
SERVICE_FAILED = 17

# The profiles of a paired-device record whose services the library carries: the service bit of
# each (in the supported and the connected services) and the offset of its state byte in the
# record, 4 connected, 6 disconnected.
PROFILES = {"hfp": (0x01, 105), "a2dp": (0x02, 106), "map": (0x08, 108), "pbap": (0x04, 109)}
PROFILE_CONNECTED = 4
PROFILE_DISCONNECTED = 6
# The disconnection a record tells once, after its phone's link ended (offset 104), by the link's
# HCI reason: 2 a lost link (0x08, the phone left range, which the daemon reconnects), 3 a link the
# phone ended (0x13); the HCI reason of the hands-free and the audio service's end follow at 111
# and 112.
DISCONNECTION_OF_REASON = {0x08: 2, 0x13: 3}


def run_is_live(var):
    """Whether a launcher runs on the folder: it holds the lock of <var>/run.lock while it runs."""
    try:
        with open(os.path.join(var, "run.lock"), "r") as lock:
            fcntl.flock(lock, fcntl.LOCK_SH | fcntl.LOCK_NB)
    except FileNotFoundError:
        return False
    except OSError:
        return True
    return False


def read_environment(var):
    """The settings the running scripts/run wrote to <var>/env (shell words, quoted)."""
    path = os.path.join(var, "env")
    me = os.path.basename(sys.argv[0])
    if not os.path.exists(path):
        sys.exit(f"{me}: {path} is missing: start scripts/run first (in another terminal)")
    if not run_is_live(var):
        sys.exit(f"{me}: {path} is left from a run that ended: no scripts/run runs on {var}; start it first "
                 f"(it removes what the ended run left)")
    env = {}
    for line in open(path):
        words = shlex.split(line, comments=True)
        if words[:1] != ["export"]:
            continue
        for assignment in words[1:]:
            key, value = assignment.split("=", 1)
            env[key] = value
    return env


def raw_address(address):
    """A Bluetooth address as the application's records carry it: least significant byte first."""
    return bytes(reversed(bytes(int(part, 16) for part in address.split(":"))))


def stored_link_key(folder, address):
    """The link key the library stored for the phone at its pairing: bytes 14 to 29 of its core
    record ("core-<address><type>.rec") in the application's storage of the library's device
    records (docs/stores.md); None while it stores none."""
    for path in glob.glob(os.path.join(folder, f"core-{address.replace(':', '').upper()}*.rec")):
        try:
            with open(path, "rb") as record:
                data = record.read()
        except OSError:
            continue
        if len(data) >= 30:
            return data[14:30]
    return None


def trusted_record(name, address, services=SERVICES_HFP_A2DP, link=None, key=bytes(16)):
    """The Bluetooth application's paired-device record of a phone (124 bytes) with its link key.
    With `link` (a Link) the record tells its profiles' states, which are connected, and a
    disconnection once."""
    connected = 0
    states = bytearray([0, 1, 1, 0, 0, 0, 0, 0, 0])  # offsets 104 to 112
    if link is not None:
        states = bytearray(9)
        for profile, state in link.states.items():
            bit, offset = PROFILES[profile]
            states[offset - 104] = state
            connected |= bit if state == PROFILE_CONNECTED else 0
        states[0], states[7], states[8] = link.disconnection
    record = b"00001" + bytes([0x0C, 0x02, 0x5A])            # id, class of device (phone)
    record += raw_address(address) + name.encode().ljust(66, b"\0")
    record += struct.pack("<I", services) + key + struct.pack("<I", connected)  # services, link key, connected
    record += bytes(states) + struct.pack("<HHH", 0, 0, 0) + bytes(5)
    return record


class Link:
    """What the application knows of a phone whose services the library carries: each profile's
    state as the library reported it, and the disconnection its next record tells."""

    def __init__(self):
        self.states = {}
        self.disconnection = (0, 0, 0)  # state, the hands-free service's HCI reason, the audio service's


def device_result(address, service_type=HFP, status=0):
    return address.encode().ljust(40, b"\0") + struct.pack("<ii", service_type, status)


def serial_port_report(address, connected, node_path, uuid_type=UUID_ANDROID_AUTO):
    """The application's report of a phone's serial-port channel (36 bytes after the id)."""
    return (raw_address(address) + node_path.encode()[:21].ljust(22, b"\0")
            + struct.pack("<ii", uuid_type, PORT_CONNECTED if connected else PORT_DISCONNECTED))


class Peer:
    """An IPC id played by jorn-listen --send: what the services send to it is kept (the latest
    hundred, with their senders), send() sends a packet."""

    def __init__(self, build, env, ipc_id, limit=20.0):
        # The tool ends with the peer that plays it, however the peer ends (SIGKILL included):
        # one left behind would keep the IPC id from the peer's next start. The signal comes
        # when the thread that started the tool ends, so a peer is made on a thread that lives
        # as long as it.
        self.process = subprocess.Popen(["setpriv", "--pdeathsig", "KILL", "--",
                                         f"{build}/platform/jorn/jorn-listen", "--send", str(ipc_id)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        env=env, text=True, bufsize=1)
        self.received = []
        self.lock = threading.Lock()
        # Packets go out from the caller's thread and from the reading thread (answers): one
        # line at a time.
        self.sending = threading.Lock()
        self.listening = threading.Event()
        threading.Thread(target=self.read, daemon=True).start()
        if not self.listening.wait(limit):
            sys.exit(f"IPC id {ipc_id} could not be opened (is it played already?)")

    def read(self):
        for line in self.process.stdout:
            line = line.strip()
            if line.startswith("jorn-listen: listening"):
                self.listening.set()
                continue
            parts = line.split()
            if len(parts) != 2:
                continue
            try:
                packet = bytes.fromhex(parts[1])
            except ValueError:
                continue
            self.take(parts[0], packet)

    def take(self, sender, packet):
        """Keeps a packet that came (on the reading thread)."""
        with self.lock:
            self.received.append((sender, packet))
            del self.received[:-100]  # the latest only: a long run sends many

    def send(self, destination, packet):
        with self.sending:
            self.process.stdin.write(f"{destination} {packet.hex()}\n")
            self.process.stdin.flush()

    def close(self):
        self.process.terminate()
        self.process.wait()


class BluetoothApplication(Peer):
    """IPC id 8: what the daemon sends to it is kept (every packet, without its sender). With
    `answer`, it answers as the real application does, and only when asked: the head unit's
    address, its radio state and its phones to a daemon that (re)starts and asks, its Bluetooth
    state to a projection service that (re)starts and asks, and success to every connect,
    disconnect and removal. announce() is what it tells by itself, once, when it starts. A phone
    paired with an Android Auto serial port (`serial_port_node`) opens that port once its
    hands-free link is up and loses it with the link, and the application reports both.
    A phone whose services the library carries (follow(), with `library` set) is what the real
    application has over the library: the library's reports of its services (profile()) and of
    its lost link (link_ended()) change its record, and the changed list goes to the daemon; the
    daemon's connect of such a phone is asked of the library, and answered with its outcome.
    Every phone's record carries its link key, as the real application's does: a phone the library
    carries, the key the library stored at its pairing; another phone, whose pairing the
    application plays itself, a key made at that pairing."""

    def __init__(self, build, env, answer=False, limit=20.0):
        # Set before the reading thread starts: it answers with them.
        self.limit = limit
        self.answer = answer
        self.phones = {}  # address -> name: the paired phones it reports
        self.services = {}  # address -> the service bits of its record
        self.serial_ports = {}  # address -> node path of its Android Auto serial port
        self.links = {}  # address -> Link: the phones whose services the library carries
        self.keys = {}  # address -> the link key of a pairing the application played itself
        # Where the run's library stores its device records (scripts/launch).
        self.storage = os.path.join(env.get("ZORV_RUN_VAR", ""), "bluetooth", "devices")
        # The library as the application uses it: connect(address, service type) -> status.
        self.library = None
        # Held while a list is made and sent, so that the lists go out in the order of the
        # changes they tell (the library's reports and the daemon's requests come on two threads).
        self.records = threading.RLock()
        super().__init__(build, env, BT, limit)

    def take(self, sender, packet):
        if self.answer and self.answered(sender, packet):
            return
        with self.lock:
            self.received.append(packet)

    def answered(self, sender, packet):
        if len(packet) < 4:
            return False
        message_id = struct.unpack_from("<I", packet)[0]
        if sender == str(PROJECTION):
            if message_id != STATE_QUESTION:
                return False
            # The projection service asks at its start.
            self.send(PROJECTION, STATE_ANSWER, struct.pack("<I", STARTED))
            return True
        if message_id == HEAD_ADDRESS_REQUEST:
            # The daemon asks at its start: tell it everything it needs, and only it.
            self.send(DAEMON, HEAD_ADDRESS, bytes([0x66, 0x55, 0x44, 0x33, 0x22, 0x11]))
            self.tell_daemon()
            return True
        address = packet[4:36].split(b"\0", 1)[0].decode(errors="replace")
        if message_id == CONNECT_SERVICE and self.library is not None and address in self.links:
            service_type = struct.unpack_from("<i", packet, 44)[0]
            # The library's connection takes its time (a page of a phone out of range, 5 s):
            # the reading thread goes on meanwhile.
            threading.Thread(target=lambda: self.send(DAEMON, CONNECT_RESULT, device_result(
                address, service_type, self.library.connect(address, service_type))), daemon=True).start()
        elif message_id == CONNECT_SERVICE:
            service_type = struct.unpack_from("<i", packet, 44)[0]
            self.send(DAEMON, CONNECT_RESULT, device_result(address, service_type))
            if service_type == HFP and address in self.serial_ports:
                self.serial_port(address, True)
        elif message_id == DISCONNECT_SERVICE:
            service_type = struct.unpack_from("<i", packet, 44)[0]
            if service_type == HFP and address in self.serial_ports:
                self.serial_port(address, False)
            self.send(DAEMON, DISCONNECT_RESULT, device_result(address, service_type))
        elif message_id == REMOVE_DEVICE:
            self.phones.pop(address, None)
            self.services.pop(address, None)
            self.serial_ports.pop(address, None)
            self.links.pop(address, None)
            self.keys.pop(address, None)
            self.send(DAEMON, REMOVE_RESULT, address.encode().ljust(32, b"\0") + struct.pack("<i", 0))
            self.send_trusted()
        else:
            return False
        with self.lock:
            self.received.append(packet)
        return True

    def send(self, destination, message_id, payload=b""):
        super().send(destination, struct.pack("<I", message_id) + payload)

    def announce(self):
        """What the application tells when it starts: started, radio on (2, functional), and the
        paired phones."""
        self.send(PROJECTION, START_STATE, struct.pack("<I", STARTED))
        self.tell_daemon()

    def tell_daemon(self):
        """The radio on (2, functional) and the paired phones, to the daemon."""
        self.send(DAEMON, SWITCH_STATE, struct.pack("<I", 2) + bytes([0x02]))
        self.send_trusted()

    def pair(self, name, address, serial_port_node=None):
        """Pairs the phone (again); with `serial_port_node` it has an Android Auto serial port
        (its record says so), which follows its hands-free link."""
        self.phones[address] = name
        self.keys.setdefault(address, os.urandom(16))
        if serial_port_node:
            self.services[address] = SERVICES_HFP_A2DP | SERVICE_SPP
            self.serial_ports[address] = serial_port_node
        self.send_trusted()

    def take_paired(self, other):
        """The phones another incarnation had paired, with their services and serial ports: a
        restarted application reads them from its store."""
        self.phones.update(other.phones)
        self.services.update(other.services)
        self.serial_ports.update(other.serial_ports)
        self.keys.update(other.keys)

    def serial_port(self, address, connected):
        """Reports the phone's Android Auto serial port connected or gone."""
        self.send(DAEMON, SERIAL_PORT, serial_port_report(address, connected, self.serial_ports[address]))

    def follow(self, name, address):
        """Pairs the phone (again) as one whose services the library carries: hands-free, audio,
        phonebook and messages; its record tells their states from now on."""
        with self.records:
            self.links.setdefault(address, Link())
        self.services[address] = sum(bit for bit, _ in PROFILES.values())
        self.pair(name, address)

    def profile(self, address, profile, connected):
        """The library reported the phone's service connected or gone: the list goes to the
        daemon when that changed its record."""
        state = PROFILE_CONNECTED if connected else PROFILE_DISCONNECTED
        with self.records:
            link = self.links.get(address)
            if link is None or link.states.get(profile) == state:
                return
            link.states[profile] = state
            self.send_trusted()

    def link_ended(self, address, reason):
        """The library reported the phone's link gone with its HCI reason: every service on it went
        with it, and the list tells the disconnection (once) with the profiles' states."""
        with self.records:
            link = self.links.get(address)
            if link is None:
                return
            ended = [profile for profile, state in link.states.items() if state == PROFILE_CONNECTED]
            for profile in ended:
                link.states[profile] = PROFILE_DISCONNECTED
            disconnection = DISCONNECTION_OF_REASON.get(reason, 0)
            if not ended and disconnection == 0:
                return
            if disconnection:
                # The hands-free and audio services the phone had end with its link (the library
                # may have reported them gone before the link).
                link.disconnection = (disconnection, reason if "hfp" in link.states else 0,
                                      reason if "a2dp" in link.states else 0)
            self.send_trusted()

    def link_key(self, address):
        """The phone's link key: the library's for a phone it carries (none, 16 zero bytes, before
        the library paired it), else that of the application's own pairing."""
        if address in self.links:
            return stored_link_key(self.storage, address) or bytes(16)
        return self.keys.get(address, bytes(16))

    def send_trusted(self):
        with self.records:
            records = [trusted_record(name, address, self.services.get(address, SERVICES_HFP_A2DP),
                                      self.links.get(address), self.link_key(address))
                       for address, name in self.phones.items()][:11]
            # A disconnection is told once: the lists after it hold none.
            for link in self.links.values():
                link.disconnection = (0, 0, 0)
            body = struct.pack("<i", len(records)) + b"".join(records) + bytes(124 * (11 - len(records)))
            self.send(DAEMON, TRUSTED_DEVICES, body)

    def wait_for(self, message_id):
        deadline = time.monotonic() + self.limit
        while time.monotonic() < deadline:
            with self.lock:
                for packet in self.received:
                    if struct.unpack_from("<I", packet)[0] == message_id:
                        self.received.remove(packet)
                        return packet
            time.sleep(0.05)
        return None

    def forget(self, message_id):
        """Drops the packets of that id received so far."""
        with self.lock:
            self.received = [p for p in self.received if struct.unpack_from("<I", p)[0] != message_id]


def gateway_read(identifier, data):
    """A data record the diagnosis gateway reports: command 0x83, sub-command 0x60, service 0x22
    (read data), the identifier high byte first, then the record."""
    return bytes([0x83, 0x60, 0x22, identifier >> 8, identifier & 0xFF]) + bytes(data)


# The vehicle coding of a car coded for every projection technology, as the diagnosis gateway
# reports it.
#  - connectivity (0x0555): byte 0 WLAN (bit 0 clear: wireless allowed, CarLife over USB and
#    Wi-Fi), byte 1 projection (MirrorLink off, CarPlay, Android Auto, CarLife on: 1 << 2 | 1 << 4 |
#    1 << 6), bytes 2, 3 unused, byte 4 Bluetooth (available with low energy: 2 << 3, visible:
#    1 << 5), byte 5 other. The daemon, the HiCar and the CarLife service each read their part.
#  - HiCar function (0x0582): 3, over USB and wireless.
#  - Bluetooth deactivation (0x0B33): 1, which with Bluetooth available makes the radio's coding on.
#  - vehicle coding (0x0600): brand row 0, class "A", body "SUV", generation 1, region EU.
#  - the ECU serial number (0xF18C), 20 characters.
# Each service is sent the records it reads.
CONNECTIVITY = (0x0555, [0x00, 0x54, 0x00, 0x00, 0x30, 0x00])
CODING = {
    # The connectivity coding last: the daemon summarises the coding once it holds every part.
    DAEMON: [(0x0582, [0x03]), (0x0B33, [0x01]), CONNECTIVITY],
    HICAR: [CONNECTIVITY, (0x0582, [0x03]), (0x0600, [0x03, 0x16, 0x00, 0x00])],
    CARLIFE: [CONNECTIVITY, (0x0600, [0x03, 0x16, 0x00, 0x00]), (0xF18C, list(b"SOAK0000000000000001"))],
}


class DiagnosisGateway(Peer):
    """IPC id 59: the gateway that reports the vehicle's coding to the daemon, the HiCar and the
    CarLife service. send_coding(receivers) tells the coding to those services (all of them by
    default), as the gateway does when a service starts; what the services send to the gateway
    (the hub's reports, the routine's reply) is kept."""

    def __init__(self, build, env, limit=20.0):
        super().__init__(build, env, DIAGNOSIS, limit)

    def send_coding(self, receivers=tuple(CODING)):
        """The records each service reads, to each of the receivers."""
        for receiver in receivers:
            for identifier, data in CODING[receiver]:
                self.send(receiver, gateway_read(identifier, data))


def credential_set(ssid, passphrase, channel, address, ipv4):
    """One of the Wi-Fi service's credential sets (120 bytes), of security type 3."""
    record = ssid.encode().ljust(33, b"\0") + passphrase.encode().ljust(67, b"\0")
    record += struct.pack("<iI", 3, channel) + bytes(int(part, 16) for part in address.split(":"))
    return record + bytes(int(part) for part in ipv4.split(".")) + bytes(2)


class WifiService(Peer):
    """IPC id 51: the head unit's Wi-Fi service as the daemon hears it. announce() tells the
    daemon what the service tells it when it (or the daemon) starts: the access point switched on
    by the user, working, both bands supported and coded, and the access point's credentials (one
    set)."""

    def __init__(self, build, env, limit=20.0):
        super().__init__(build, env, WIFI, limit)

    def announce(self):
        # Flags: user switch, 2.4 and 5 GHz, functional, both supported, both coded; power and
        # the access-point switch.
        self.send(DAEMON, struct.pack("<iIBB", WIFI_SWITCH_STATE, 2, 0xFF, 0x06))
        credentials = credential_set("SOAK-HU", "soak-passphrase", 36, "02:11:22:33:44:55", "192.168.43.1")
        self.send(DAEMON, struct.pack("<i", WIFI_INFORMATION) + credentials + bytes(120))

    def devices(self, stations):
        """The complete list of the devices on the access point: (Wi-Fi address, IPv4 address)
        pairs; an empty list when the last one left."""
        records = [wlan_device(mac, ipv4) for mac, ipv4 in stations][:11]
        body = struct.pack("<i", len(records)) + b"".join(records) + bytes(60 * (11 - len(records)))
        self.send(DAEMON, struct.pack("<i", WLAN_DEVICES) + body)


def wlan_device(mac, ipv4, interface="wlan0", mode=2):
    """One device on the access point (60 bytes): its address in display order, its IPv4
    address, the interface and the band it joined (2: 5 GHz)."""
    record = bytes(int(part, 16) for part in mac.split(":")) + bytes(6)
    record += bytes(int(part) for part in ipv4.split(".")) + bytes(32)
    return record + interface.encode().ljust(8, b"\0") + struct.pack("<I", mode)


class Rest:
    """The projection service's phone-connection server."""

    def __init__(self, settings):
        port_map = dict(pair.split("=") for pair in settings.get("BRAX_PORT_MAP", "").split(",") if "=" in pair)
        self.port = port_map.get("49531", "49531")
        self.base = f"http://[::1]:{self.port}/phoneconnectionmanager"

    def get(self, path):
        with urllib.request.urlopen(f"{self.base}/{path}", timeout=5) as answer:
            return json.load(answer)

    def send(self, method, path, body):
        """The answer's status and its Location (the element a POST made)."""
        url = path if path.startswith("http") else f"{self.base}/{path}"
        request = urllib.request.Request(url, data=json.dumps(body).encode(), method=method)
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.status, answer.headers.get("Location")

    def request_on(self, resource, body):
        """A user's request on a resource that holds one element at a time (connections/,
        deviceRemovals/): an update of the collection gives the element there the request
        again, else a new one is made."""
        if self.get(resource)["data"]:
            return self.send("PUT", resource, body)[0] == 200
        return self.send("POST", resource, body)[0] == 201

    def element(self, location):
        return self.base.rsplit("/phoneconnectionmanager", 1)[0] + location

    def device_named(self, name):
        return next((d for d in self.get("devices/")["data"] if d["name"] == name), None)

    def services_of(self, device):
        return {s["name"]: s["connectionState"] for s in self.get("services/")["data"]
                if s["device"]["uri"] == device["uri"]}


class Integration:
    """The projection service's smartphone-integration server, as the head unit's HMI uses it."""

    def __init__(self, settings):
        port_map = dict(pair.split("=") for pair in settings.get("BRAX_PORT_MAP", "").split(",") if "=" in pair)
        self.base = f"http://[::1]:{port_map.get('49533', '49533')}"

    def get(self, path):
        with urllib.request.urlopen(f"{self.base}{path}", timeout=5) as answer:
            return json.load(answer)

    def send(self, method, path, body):
        request = urllib.request.Request(f"{self.base}{path}", data=json.dumps(body).encode(), method=method)
        with urllib.request.urlopen(request, timeout=5) as answer:
            return answer.status, answer.headers.get("Location")

    def technologies(self):
        """The technologies the coding enables: one element each."""
        return {e["technology"]: e for e in self.get("/smartphoneintegration/staticTechnologyParameters/")["data"]}

    def request_display(self, technology, width=1280, height=720):
        """The HMI asks the technology's screen: a resolution made and named in its parameters,
        which the projection service hands to the technology's service as its display record."""
        element = self.technologies().get(technology)
        if element is None:
            return False
        status, location = self.send("POST", "/smartphoneintegration/resolutions/",
                                     {"canvasWidthInPx": width, "canvasHeightInPx": height,
                                      "canvasWidthInMM": 300, "canvasHeightInMM": 170})
        if status != 201 or not location:
            return False
        return self.send("PUT", element["uri"], {"requestedResolutions": [location]})[0] == 200

    def give_screen(self, technology):
        """The HMI gives a projection technology its screen before a session, as it does each
        technology's: a resolution named in the technology's parameters, of which vynd makes each
        session's rendering surface. Kept by the running vynd, so given once (again after a
        restart of vynd); a session without one is vynd's "HMI doesn't send requestedResolutions"."""
        element = self.technologies().get(technology)
        if element is None:
            return False
        return bool(element.get("requestedResolutions")) or self.request_display(technology)


def eventually(check, limit=20.0):
    """The first true value check() gives within the limit, or None."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        try:
            value = check()
            if value:
                return value
        except (OSError, ValueError, KeyError):
            pass
        time.sleep(0.1)
    return None
