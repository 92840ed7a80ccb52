#!/usr/bin/env python3
"""Drives vynd's two REST and WebSocket servers from outside with the attacks they must bear.

Each attack runs for --seconds (default 30) at its stated size and, with --twice, at twice it,
each against a vynd of its own (descriptor limit 4096, as its unit sets it) on free loopback
ports, with the daemon (12) and the Bluetooth application (8) played by jorn-listen. While an
attack runs, the runner tries once a second a fresh GET on both ports and a legitimate
WebSocket subscription, and samples vynd's resident memory; it prints one row per attack and
size: the worst GET time and how many of the tries were answered within --goal (default 0.5 s),
the worst subscription time, and the most resident memory above the idle figure. Then every
malformed request of the list is sent and its status checked, and the control socket of a
stand-in (usbphone) is asked by a second client while a first one holds half a line.

The attacks (name: stated size):
  expect-continue: 200  clients send a PUT head with "Expect: 100-continue" and wait, reconnecting
  partial-body: 200     clients send a PUT head of 1 MiB and its first 64 KiB, then a byte a second
  no-length: 200        clients send a PUT head without Content-Length, then a byte a second
  slow-readers: 40      connections pipeline 15,000 GETs, 4 KiB receive buffer, read 1 KiB every 3 s
  trickle: 520          connections send a byte, then one a second, reconnecting when closed
  ws-silent: 4072       handshaken WebSocket connections that send nothing
  ws-fragments: 200     WebSocket connections holding an unfinished fragmented message of 1 MB
  ws-big-frame: 200     WebSocket frames announcing 1,048,000 bytes with 1,040,000 sent
  ws-non-readers: 100   subscribers that read nothing during 300 PUTs of a 20 KB friendly name
  subscriptions: 40     connections of 1,024 subscriptions each
  long-subscriptions: 40  the same with URIs of 4 KiB
  lock-hold: 2          clients repeating a PUT whose references name the element itself

Only loopback addresses are used; every loop is bounded by the attack's time. The logs of a vynd
that missed a goal are kept (the row names them), the others removed. Exit status 0 when every
row met the goals, 1 otherwise.
"""
import argparse
import base64
import json
import multiprocessing
import os
import resource
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

RSS_GOAL_KIB = 64 * 1024
# Every port vynd serves or reaches, moved to free ones so that the run is its own.
VYND_PORTS = [80, 49611, 49706, 49600, 30001, 49670, 49501, 49521, 49580, 49550, 49531, 49533]
PCM = "/phoneconnectionmanager/properties/"
TECH = "/smartphoneintegration/staticTechnologyParameters/"


def most_descriptors():
    """The runner's descriptor limit at its hard limit: twice the largest attack needs 8,200."""
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def free_port():
    with socket.socket(socket.AF_INET6, socket.SOCK_STREAM) as s:
        s.bind(("::1", 0))
        return s.getsockname()[1]


def connect(port, timeout=2.0, rcvbuf=None):
    s = socket.socket(socket.AF_INET6, socket.SOCK_STREAM)
    if rcvbuf is not None:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
    s.settimeout(timeout)
    s.connect(("::1", port))
    return s


def receive_more(s, deadline):
    """What the socket gives before the deadline; None at its end, a break or the deadline."""
    left = deadline - time.monotonic()
    if left <= 0:
        return None
    s.settimeout(left)
    try:
        return s.recv(65536) or None
    except OSError:
        return None


def read_response(s, deadline):
    """Reads one HTTP answer; its status, or None when none came whole before the deadline."""
    data = b""
    while True:
        head_end = data.find(b"\r\n\r\n")
        if head_end >= 0:
            head = data[:head_end].decode("latin-1")
            length = 0
            for line in head.split("\r\n")[1:]:
                name, _, value = line.partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value.strip())
            status = int(head.split(" ")[1])
            if status == 100:
                data = data[head_end + 4:]
                continue
            if len(data) >= head_end + 4 + length:
                return status
        chunk = receive_more(s, deadline)
        if chunk is None:
            return None
        data += chunk


def timed_get(port, path, limit=10.0):
    """Seconds until a fresh connection's GET is answered 200; None when it is not."""
    start = time.monotonic()
    try:
        with connect(port, timeout=limit) as s:
            s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % path).encode())
            status = read_response(s, start + limit)
    except OSError:
        return None
    return time.monotonic() - start if status == 200 else None


def ws_key():
    return base64.b64encode(os.urandom(16)).decode()


def ws_handshake_bytes():
    return ("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n\r\n" % ws_key()).encode()


def ws_frame(payload, opcode=1, fin=True, announced=None):
    """A masked client frame; `announced` gives a length other than the payload's."""
    length = len(payload) if announced is None else announced
    head = bytes([(0x80 if fin else 0) | opcode])
    if length < 126:
        head += bytes([0x80 | length])
    elif length < 65536:
        head += bytes([0x80 | 126]) + struct.pack(">H", length)
    else:
        head += bytes([0x80 | 127]) + struct.pack(">Q", length)
    mask = os.urandom(4)
    body = bytes(b ^ mask[i % 4] for i, b in enumerate(payload)) if len(payload) < 4096 else \
        (int.from_bytes(payload, "big") ^ int.from_bytes((mask * (len(payload) // 4 + 1))[:len(payload)], "big")
         ).to_bytes(len(payload), "big")
    return head + mask + body


def read_ws_message(s, deadline):
    """The next text message of the server, or None."""
    data = b""
    while True:
        if len(data) >= 2:
            length = data[1] & 0x7F
            offset = 2
            if length == 126 and len(data) >= 4:
                length = struct.unpack(">H", data[2:4])[0]
                offset = 4
            elif length == 127 and len(data) >= 10:
                length = struct.unpack(">Q", data[2:10])[0]
                offset = 10
            if (data[1] & 0x7F) < 126 or offset > 2:
                if len(data) >= offset + length:
                    if data[0] & 0x0F == 8:
                        return None
                    return data[offset:offset + length].decode("utf-8", "replace")
        chunk = receive_more(s, deadline)
        if chunk is None:
            return None
        data += chunk


def ws_open(port, timeout=10.0):
    s = connect(port, timeout=timeout)
    s.sendall(ws_handshake_bytes())
    data = b""
    deadline = time.monotonic() + timeout
    while b"\r\n\r\n" not in data:
        s.settimeout(max(0.01, deadline - time.monotonic()))
        chunk = s.recv(4096)
        if not chunk:
            raise OSError("closed in the handshake")
        data += chunk
    if b" 101 " not in data.split(b"\r\n")[0]:
        raise OSError("handshake refused")
    return s


def timed_subscription(port, uri, limit=10.0):
    """Seconds from a fresh connection to the answer of its subscription; None without one."""
    start = time.monotonic()
    try:
        with ws_open(port, timeout=limit) as s:
            s.sendall(ws_frame(json.dumps({"type": "subscribe", "uri": uri}).encode()))
            while True:
                message = read_ws_message(s, start + limit)
                if message is None:
                    return None
                answer = json.loads(message)
                if answer.get("type") == "subscribe":
                    return time.monotonic() - start if answer.get("status") == "ok" else None
    except (OSError, ValueError):
        return None


def rss_kib(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


class Vynd:
    """vynd on free ports with the daemon and the Bluetooth application played by jorn-listen."""

    def __init__(self, build, tag):
        self.build = build
        self.dir = tempfile.mkdtemp(prefix="vynd-attacks-")
        self.ports = {port: free_port() for port in VYND_PORTS}
        self.pcm = self.ports[49531]
        self.si = self.ports[49533]
        env = dict(os.environ)
        env.update({
            "JORN_NS": tag,
            "BRAX_PORT_MAP": ",".join("%d=%d" % item for item in self.ports.items()),
            "VYND_BRAND_ID_FILE": "/nonexistent/brand_id",
            "PLUMEX_LOG_LEVEL": "info",
        })
        self.env = env
        listen = os.path.join(build, "platform/jorn/jorn-listen")
        self.peers = []
        for peer in (12, 8):
            out = open(os.path.join(self.dir, "%d.out" % peer), "w")
            self.peers.append(subprocess.Popen([listen, "--send", str(peer)], stdin=subprocess.PIPE, stdout=out,
                                               stderr=subprocess.STDOUT, env=env, text=True))
        self.log_path = os.path.join(self.dir, "vynd.out")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen([os.path.join(build, "vynd/vynd")], stdout=self.log, stderr=subprocess.STDOUT,
                                        env=env, preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE,
                                                                                       (4096, 4096)))
        try:
            self.wait_for(lambda: "vynd ready" in open(self.log_path, errors="replace").read(), 60, "vynd ready")
            self.peers[1].stdin.write("40 0900000020000000\n")  # the Bluetooth application started
            self.peers[1].stdin.flush()
            self.wait_for(lambda: timed_get(self.pcm, PCM, 2) is not None, 30, "the phone-connection server")
            self.peers[0].stdin.write("40 f10300000102000300\n")  # the coding: Android Auto, CarPlay
            self.peers[0].stdin.flush()
            self.wait_for(lambda: timed_get(self.si, TECH, 2) is not None, 30, "the smartphone-integration server")
        except BaseException:
            self.stop()
            raise

    def wait_for(self, condition, seconds, what):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("vynd ended (%s) before %s; its log: %s" % (self.process.returncode, what,
                                                                             self.log_path))
            if condition():
                return
            time.sleep(0.1)
        raise RuntimeError("no %s within %d s; vynd's log: %s" % (what, seconds, self.log_path))

    def warm_up(self):
        """Has every request thread of both servers serve: the idle figure is that of a vynd that
        has been busy once, its threads started, as it is after any burst of legitimate requests."""
        def client(port, path):
            for _ in range(10):
                timed_get(port, path)
        threads = [threading.Thread(target=client, args=(port, path)) for port, path in ((self.pcm, PCM), (self.si, TECH))
                   for _ in range(64)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        time.sleep(1)

    def element_uri(self, port, path):
        return json_get(port, path)["data"][0]["uri"]

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(20)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        for peer in self.peers:
            peer.kill()
            peer.wait()
        self.log.close()


# The attacks. Each runs in a process of its own until `until` (time.monotonic), keeping `size`
# clients at it; a client that the server closes comes back.

def keep_clients(size, until, start_client, poll_client=None, period=1.0, read=True):
    """Keeps `size` clients: start_client() gives a socket (or None); poll_client(s) is called
    every `period` for each and returns False when the client is done. What the server sends is
    read and dropped, unless `read` is false: then only poll_client reads."""
    clients = []
    next_poll = time.monotonic()
    while time.monotonic() < until:
        while len(clients) < size and time.monotonic() < until:
            try:
                s = start_client()
            except OSError:
                time.sleep(0.05)
                break
            if s is not None:
                s.setblocking(False)
                clients.append(s)
        if not read:
            time.sleep(0.2)
        for s in poll_many(clients) if read else []:
            try:
                if not s.recv(65536):
                    raise OSError
            except BlockingIOError:
                continue
            except OSError:
                s.close()
                clients.remove(s)
        if poll_client is not None and time.monotonic() >= next_poll:
            next_poll = time.monotonic() + period
            for s in list(clients):
                try:
                    if poll_client(s) is False:
                        raise OSError
                except BlockingIOError:
                    pass
                except OSError:
                    s.close()
                    clients.remove(s)
    for s in clients:
        s.close()


def poll_many(clients):
    poller = select.poll()
    by_fd = {}
    for s in clients:
        poller.register(s, select.POLLIN)
        by_fd[s.fileno()] = s
    return [by_fd[fd] for fd, _ in poller.poll(200)]


def made(uris):
    """Counts a connection of the attack; the count before it."""
    with uris["made"].get_lock():
        uris["made"].value += 1
        return uris["made"].value - 1


def put_head(path, extra):
    return ("PUT %s HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n%s\r\n" % (path, extra)).encode()


def attack_expect_continue(ports, size, until, uris):
    def start():
        s = connect(ports[made(uris) % 2])
        s.sendall(put_head(uris["pcm_element"], "Content-Length: 100\r\nExpect: 100-continue\r\n"))
        return s
    keep_clients(size, until, start)


def attack_partial_body(ports, size, until, uris):
    def start():
        s = connect(ports[made(uris) % 2])
        s.sendall(put_head(uris["pcm_element"], "Content-Length: 1048576\r\n") + b"{" + b" " * 65535)
        return s
    keep_clients(size, until, start, lambda s: s.send(b" "))


def attack_no_length(ports, size, until, uris):
    def start():
        s = connect(ports[made(uris) % 2])
        s.sendall(put_head(uris["pcm_element"], ""))
        return s
    keep_clients(size, until, start, lambda s: s.send(b"x"))


def attack_slow_readers(ports, size, until, uris):
    requests = ("GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % PCM).encode() * 15000
    pending = {}
    read_due = {}

    def start():
        s = connect(ports[made(uris) % 2], rcvbuf=4096)
        s.setblocking(False)
        pending[s] = memoryview(requests)
        read_due[s] = time.monotonic() + 3
        return s

    def poll(s):
        left = pending.get(s)
        if left is not None and len(left) > 0:
            try:
                pending[s] = left[s.send(left[:65536]):]
            except BlockingIOError:
                pass
        if time.monotonic() >= read_due[s]:
            read_due[s] = time.monotonic() + 3
            if not s.recv(1024):
                return False
        return True
    keep_clients(size, until, start, poll, period=0.2, read=False)


def attack_trickle(ports, size, until, uris):
    def start():
        s = connect(ports[made(uris) % 2])
        s.sendall(b"G")
        return s
    keep_clients(size, until, start, lambda s: s.send(b"E"))


def ws_client(ports, uris):
    s = ws_open(ports[made(uris) % 2], timeout=5)
    return s


def attack_ws_silent(ports, size, until, uris):
    keep_clients(size, until, lambda: ws_client(ports, uris))


def attack_ws_fragments(ports, size, until, uris):
    piece = b" " * 65536

    def start():
        s = ws_client(ports, uris)
        s.sendall(ws_frame(b"{" + piece[1:], opcode=1, fin=False))
        for _ in range(14):
            s.sendall(ws_frame(piece, opcode=0, fin=False))
        return s
    keep_clients(size, until, start)


def attack_ws_big_frame(ports, size, until, uris):
    def start():
        s = ws_client(ports, uris)
        frame = ws_frame(b" " * 1040000, announced=1048000)
        s.sendall(frame[:len(frame)])
        return s
    keep_clients(size, until, start)


def attack_ws_non_readers(ports, size, until, uris):
    def start():
        made(uris)
        s = connect(ports[0], timeout=5, rcvbuf=4096)
        s.sendall(ws_handshake_bytes())
        time.sleep(0.01)
        s.sendall(ws_frame(json.dumps({"type": "subscribe", "uri": PCM}).encode()))
        return s

    def writer():
        end = time.monotonic() + min(until - time.monotonic(), 30)
        for i in range(300):
            if time.monotonic() >= until:
                return
            name = ("n%03d" % i) + "x" * 19996
            body = json.dumps({"friendlyName": name}).encode()
            try:
                with connect(ports[0], timeout=5) as s:
                    s.sendall(put_head(uris["pcm_element"], "Content-Length: %d\r\n" % len(body)) + body)
                    read_response(s, time.monotonic() + 5)
            except OSError:
                pass
            time.sleep(max(0, (end - time.monotonic()) / max(1, 300 - i)))
    thread = threading.Thread(target=writer, daemon=True)
    clients = []
    while len(clients) < size:
        try:
            clients.append(start())
        except OSError:
            time.sleep(0.05)
    thread.start()
    # The subscribers read nothing; a closed one is not replaced, so what they hold stays.
    while time.monotonic() < until:
        time.sleep(0.5)
    for s in clients:
        s.close()


def attack_subscriptions(ports, size, until, uris, search_bytes=0):
    def start():
        index = made(uris)
        s = ws_open(ports[index % 2], timeout=5)
        path = (PCM, TECH)[index % 2]
        batch = b"".join(ws_frame(json.dumps({"type": "subscribe", "uri": "%s?$search=%s%d" % (path, "s" * search_bytes, index * 4096 + i)})
                                  .encode()) for i in range(1024))
        s.setblocking(True)
        s.settimeout(10)
        # The answers and first data are read as they come, so that the server's queue does
        # not fill: this client holds subscriptions, not unread bytes.
        sent = 0
        while sent < len(batch):
            sent += s.send(batch[sent:sent + 65536])
            drain(s)
        return s
    keep_clients(size, until, start)


def attack_long_subscriptions(ports, size, until, uris):
    attack_subscriptions(ports, size, until, uris, search_bytes=4096)


def drain(s):
    s.setblocking(False)
    try:
        while s.recv(1 << 20):
            pass
    except (BlockingIOError, OSError):
        pass
    s.setblocking(True)


def attack_lock_hold(ports, size, until, uris):
    body = json.dumps({"requestedResolutions": [uris["tech_element"]], "availableKeys": [uris["tech_element"]]})

    def client():
        while time.monotonic() < until:
            try:
                made(uris)
                with connect(ports[1], timeout=5) as s:
                    s.sendall(put_head(uris["tech_element"], "Content-Length: %d\r\n" % len(body)) + body.encode())
                    read_response(s, time.monotonic() + 5)
            except OSError:
                time.sleep(0.05)
    threads = [threading.Thread(target=client, daemon=True) for _ in range(size)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


ATTACKS = {
    "expect-continue": (attack_expect_continue, 200),
    "partial-body": (attack_partial_body, 200),
    "no-length": (attack_no_length, 200),
    "slow-readers": (attack_slow_readers, 40),
    "trickle": (attack_trickle, 520),
    "ws-silent": (attack_ws_silent, 4072),
    "ws-fragments": (attack_ws_fragments, 200),
    "ws-big-frame": (attack_ws_big_frame, 200),
    "ws-non-readers": (attack_ws_non_readers, 100),
    "subscriptions": (attack_subscriptions, 40),
    "long-subscriptions": (attack_long_subscriptions, 40),
    "lock-hold": (attack_lock_hold, 2),
}


def run_attack(name, size, args, tag):
    vynd = Vynd(args.build, tag)
    try:
        uris = {"pcm_element": vynd.element_uri(vynd.pcm, PCM), "tech_element": vynd.element_uri(vynd.si, TECH),
                "made": multiprocessing.Value("l", 0)}
        vynd.warm_up()
        idle = rss_kib(vynd.process.pid)
        function, _ = ATTACKS[name]
        until = time.monotonic() + args.seconds + 2

        def attacker():
            most_descriptors()
            function((vynd.pcm, vynd.si), size, until, uris)
        process = multiprocessing.Process(target=attacker, daemon=True)
        process.start()
        top = [idle]
        sampling = [True]

        def sample():
            while sampling[0]:
                top[0] = max(top[0], rss_kib(vynd.process.pid))
                time.sleep(0.1)
        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        time.sleep(2)  # the attack at its size before the first try
        gets, subscriptions = [], []
        for _ in range(args.seconds):
            tick = time.monotonic()
            gets.append(timed_get(vynd.pcm, PCM))
            gets.append(timed_get(vynd.si, TECH))
            subscriptions.append(timed_subscription(vynd.si if len(subscriptions) % 2 else vynd.pcm,
                                                    TECH if len(subscriptions) % 2 else PCM))
            time.sleep(max(0, 1 - (time.monotonic() - tick)))
        process.join(args.seconds + 30)
        if process.is_alive():
            process.kill()
        sampling[0] = False
        sampler.join()
        alive = vynd.process.poll() is None
    finally:
        vynd.stop()
    return {"gets": gets, "subscriptions": subscriptions, "idle": idle, "top": top[0], "alive": alive,
            "connections": uris["made"].value,
            "log": vynd.log_path}


def worst(times):
    return max(float("inf") if t is None else t for t in times)


def within(times, goal):
    return sum(1 for t in times if t is not None and t <= goal)


# The malformed requests: what is sent, the statuses taken as its answer.
MALFORMED = [
    ("chunk size zz", "Transfer-Encoding: chunked\r\n", b"zz\r\n{}\r\n0\r\n\r\n", {400}),
    ("chunk size -2", "Transfer-Encoding: chunked\r\n", b"-2\r\n{}\r\n0\r\n\r\n", {400}),
    ("chunk size 2^63", "Transfer-Encoding: chunked\r\n", b"8000000000000000\r\n{}\r\n0\r\n\r\n", {400}),
    ("chunk size 2^64-1", "Transfer-Encoding: chunked\r\n", b"ffffffffffffffff\r\n{}\r\n0\r\n\r\n", {400}),
    ("chunk size of 20 digits", "Transfer-Encoding: chunked\r\n", b"00000000000000000002\r\n{}\r\n0\r\n\r\n", {400}),
    ("empty chunk size", "Transfer-Encoding: chunked\r\n", b"\r\n{}\r\n0\r\n\r\n", {400}),
    ("Content-Length 2^64", "Content-Length: 18446744073709551616\r\n", b"{}", {400}),
    ("Content-Length -5", "Content-Length: -5\r\n", b"{}", {400}),
    ("Transfer-Encoding gzip, chunked", "Transfer-Encoding: gzip, chunked\r\n", b"2\r\n{}\r\n0\r\n\r\n", {501}),
    ("both Content-Length and chunked", "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n",
     b"2\r\n{}\r\n0\r\n\r\n", {400}),
    ("two Content-Lengths that differ", "Content-Length: 2\r\nContent-Length: 3\r\n", b"{} ", {400}),
    ("head over 64 KiB", "X-Filler: %s\r\n" % ("y" * 70000), b"", {400}),
]


def check_malformed(vynd):
    rows = []
    element = vynd.element_uri(vynd.pcm, PCM)
    for what, headers, body, wanted in MALFORMED:
        for port in (vynd.pcm, vynd.si):
            status, closed = None, False
            try:
                with connect(port, 5) as s:
                    s.sendall(put_head(element, headers) + body)
                    status = read_response(s, time.monotonic() + 5)
                    s.settimeout(6)
                    try:
                        closed = all(s.recv(65536) == b"" for _ in range(1))
                    except OSError:
                        closed = True
            except OSError:
                pass
            rows.append((what, port, status, closed, status in wanted and closed))
    return rows


# The checked writes of the list that need no phone: the answer each gets.
def checked_writes(vynd):
    pcm_element = vynd.element_uri(vynd.pcm, PCM)
    tech = vynd.element_uri(vynd.si, TECH)
    writes = [
        ("PUT on read-only services/", vynd.pcm, "PUT", "/phoneconnectionmanager/services/", {}, {400, 403}),
        ("requestedResolutions naming no resolution", vynd.si, "PUT", tech,
         {"requestedResolutions": ["/smartphoneintegration/resolutions/none"]}, {400}),
        ("availableKeys naming the element itself", vynd.si, "PUT", tech, {"availableKeys": [tech]}, {400}),
        ("callStateTransitions with operation \"bogus\"", vynd.si, "POST",
         "/smartphoneintegration/callStateTransitions/", {"operation": "bogus"}, {400, 404}),
        ("DTMF tone for an unknown call", vynd.si, "POST", "/smartphoneintegration/dtmfTones/",
         {"tone": "1", "call": "/smartphoneintegration/calls/none"}, {400, 404}),
        ("friendly name of 20 x \u20ac (shown as sent)", vynd.pcm, "PUT", pcm_element,
         {"friendlyName": "\u20ac" * 20}, {200, 400}),
    ]
    rows = []
    for what, port, method, path, body, wanted in writes:
        data = json.dumps(body, ensure_ascii=False).encode()
        status = None
        try:
            with connect(port, 5) as s:
                s.sendall(("%s %s HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n"
                           % (method, path, len(data))).encode() + data)
                status = read_response(s, time.monotonic() + 5)
        except OSError:
            pass
        ok = status in wanted
        if ok and "friendly" in what and status == 200:
            shown = json_get(vynd.pcm, path).get("friendlyName", "")
            ok = len(shown.encode()) <= 44 and shown == "\u20ac" * (len(shown.encode()) // 3)
        rows.append((what, status, ok))
    return rows


def json_get(port, path):
    with connect(port, 5) as s:
        s.sendall(("GET %s HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n" % path).encode())
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    return json.loads(data.split(b"\r\n\r\n", 1)[1])


def check_control_socket(build, tag):
    """Seconds a second client of usbphone's control socket waits while a first holds half a line."""
    root = tempfile.mkdtemp(prefix="usbphone-attacks-")
    name = tag + "-usbphone"
    env = dict(os.environ, USBPHONE_SOCKET=name, VORSK_SYS_ROOT=root, VORSK_UEVENT_SOCKET=tag + "-uevents")
    log = open(os.path.join(root, "usbphone.out"), "w")
    phone = subprocess.Popen([os.path.join(build, "platform/usbphone/usbphone"), "serve"], stdout=log,
                             stderr=subprocess.STDOUT, env=env)
    try:
        deadline = time.monotonic() + 20
        while "ready" not in open(log.name).read() and time.monotonic() < deadline:
            time.sleep(0.1)
        holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        holder.connect("\0" + name)
        holder.sendall(b"stat")
        time.sleep(0.2)
        start = time.monotonic()
        second = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        second.settimeout(10)
        second.connect("\0" + name)
        second.sendall(b"status\n")
        answer = b""
        while not answer.endswith(b"\n"):
            chunk = second.recv(4096)
            if not chunk:
                break
            answer += chunk
        waited = time.monotonic() - start
        second.close()
        holder.close()
        return waited if answer.startswith(b"ok") else None
    except OSError:
        return None
    finally:
        phone.terminate()
        phone.wait(10)
        log.close()
        shutil.rmtree(root, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0], epilog=__doc__.split("\n", 2)[2],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release", help="build directory with vynd, jorn-listen and "
                        "usbphone (default build/release)")
    parser.add_argument("--seconds", type=int, default=30, help="how long each attack runs (default 30)")
    parser.add_argument("--twice", action="store_true", help="each attack also at twice its size")
    parser.add_argument("--goal", type=float, default=0.5, help="seconds a GET or subscription may take "
                        "(default 0.5)")
    parser.add_argument("--only", default="", help="the attacks to run, separated by commas (default all)")
    parser.add_argument("--no-checks", action="store_true", help="leave out the malformed requests and the "
                        "control socket")
    args = parser.parse_args()
    most_descriptors()
    # A sanitizer build holds freed memory back (AddressSanitizer's quarantine): kept small, it
    # does not pass for memory that an attack makes vynd hold.
    os.environ.setdefault("ASAN_OPTIONS", "quarantine_size_mb=1:thread_local_quarantine_size_kb=64:detect_leaks=0")
    names = [name for name in args.only.split(",") if name] or list(ATTACKS)
    tag = "attacks%d" % os.getpid()
    failed = False
    print("%-16s %6s  %-20s %-20s %-11s %s" % ("attack", "size", "GET worst (within)", "subscription",
                                                "RSS delta", "connections"), flush=True)
    for name in names:
        for factor in ([1, 2] if args.twice else [1]):
            size = ATTACKS[name][1] * factor
            result = run_attack(name, size, args, "%s-%s-%d" % (tag, name, factor))
            gets_ok = within(result["gets"], args.goal)
            subs_ok = within(result["subscriptions"], args.goal)
            delta = result["top"] - result["idle"]
            ok = (gets_ok == len(result["gets"]) and subs_ok == len(result["subscriptions"]) and
                  delta <= RSS_GOAL_KIB and result["alive"])
            failed |= not ok
            if ok:
                shutil.rmtree(os.path.dirname(result["log"]), ignore_errors=True)
            print("%-16s %6d  %7.3f s (%2d/%2d)     %7.3f s (%2d/%2d)   %+7.1f MiB %8d%s%s" % (
                name, size, worst(result["gets"]), gets_ok, len(result["gets"]), worst(result["subscriptions"]),
                subs_ok, len(result["subscriptions"]), delta / 1024.0, result["connections"],
                "" if result["alive"] else " vynd ENDED",
                "" if ok else "  MISSED (log %s)" % result["log"]), flush=True)
    if not args.no_checks:
        vynd = Vynd(args.build, tag + "-checks")
        checked = True
        try:
            for what, port, status, closed, ok in check_malformed(vynd):
                checked &= ok
                print("malformed %-34s port %5d: %s%s%s" % (what, port, status, ", closed" if closed else ", kept",
                                                            "" if ok else "  MISSED"), flush=True)
            for what, status, ok in checked_writes(vynd):
                checked &= ok
                print("write %-44s: %s%s" % (what, status, "" if ok else "  MISSED"), flush=True)
        finally:
            vynd.stop()
        if checked:
            shutil.rmtree(vynd.dir, ignore_errors=True)
        else:
            print("the checks' vynd log: %s" % vynd.log_path)
        failed |= not checked
        waited = check_control_socket(args.build, tag)
        control_ok = waited is not None and waited <= args.goal
        failed |= not control_ok
        print("control socket, second client beside a half line: %s%s" % (
            "none" if waited is None else "%.3f s" % waited, "" if control_ok else "  MISSED"), flush=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
