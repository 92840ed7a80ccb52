"""Music and a call on a Bluetooth phone in the soak, through our Bluetooth library itself: the
run's `quenta-host` (bt-stack/host, docs/bluetooth.md) loads libquenta on the run's fake
controller, and the stack kit's scripted phone plays the phone. The soak writes the host's
commands into its control FIFO (<var>/control/quenta-host) and reads its events among the run's
lines; the host's audio pump writes the music it reads to <var>/bluetooth/audio/.

bluetooth_audio_session(ops, world) is one session kind of scripts/soak (its SESSIONS); each step
is one bounded ops.run, seen on both sides, ours (the library's events, the device records, the
PCM the audio pump read) and the phone's (what the scripted phone sent and holds):
  1. "BT phone paired": the phone pairs by numeric comparison, its records are stored;
  2. "BT music connected": the phone opens its A2DP stream and AVRCP, whose metadata arrives;
  3. "BT music streamed": the phone streams two seconds of an SBC tone; the audio pump's PCM
     holds them, not silent, and the phone counts the packets it sent; the phone suspends;
  4. "BT music closed": the phone closes the stream, the media service is deleted;
  5. "BT call rang": the call service connects to the phone, which rings (incoming call);
  6. "BT call answered": the host answers, the phone holds one call;
  7. "BT call audio": the call's audio link comes up, wideband (mSBC) at the phone too;
  8. "BT call ended": the host hangs up and takes the audio link down; the phone holds no call;
  9. "BT phone removed": the call's link goes, the device is deleted with its records.
bluetooth_across_kill(world, victim) keeps the phone paired across a kill; a restarted host
finds its key in its stored records (the phone reconnects encrypted without a pairing).
"""

import glob
import math
import os
import struct
import subprocess

import headunit_peers as peers

PHONE = "22:33:44:55:66:99"
PHONE_NAME = "Soak Music Phone"
HOST = "quenta-host"
LIMIT_S = 30.0
TONE_SECONDS = 2
RATE = 44100


class Host:
    """The run's quenta-host: commands into its FIFO, its lines counted by the soak's launcher."""

    def __init__(self, world):
        self.world = world
        var = world.settings["ZORV_RUN_VAR"]
        self.fifo = os.path.join(var, "control", HOST)
        self.audio = os.path.join(var, "bluetooth", "audio")
        self.devices = os.path.join(var, "bluetooth", "devices")
        self.tone = os.path.join(var, "bluetooth", "tone.sbc")

    def send(self, line):
        """True when the line went to a running host (a restarting one has no reader)."""
        try:
            fd = os.open(self.fifo, os.O_WRONLY | os.O_NONBLOCK)
        except OSError:
            return False
        try:
            return os.write(fd, (line + "\n").encode()) == len(line) + 1
        except OSError:
            return False
        finally:
            os.close(fd)

    def watched(self, patterns):
        """Watches the host's output for each pattern from now on; the watches' names."""
        names = []
        for pattern in patterns:
            name = f"bt-audio {len(names)}"
            self.world.launch.watch(name, rf"^{HOST} +\| .*{pattern}")
            names.append(name)
        return names

    def ask(self, line, *patterns, limit=LIMIT_S):
        """Sends the line; the index of the first pattern the host printed a line for since, or
        None when none came within the limit."""
        names = self.watched(patterns)
        if not self.send(line):
            return None

        def seen():
            for index, name in enumerate(names):
                if self.world.launch.count(name) > 0:
                    return index + 1
            return 0
        found = peers.eventually(seen, limit)
        return None if found is None else found - 1

    def step(self, line, *patterns, limit=LIMIT_S):
        """Sends the line and waits until the host has printed a line for each pattern since."""
        names = self.watched(patterns)
        if not self.send(line):
            return False
        return peers.eventually(lambda: all(self.world.launch.count(n) > 0 for n in names), limit) is not None

    def stored(self, phone=PHONE):
        """The device records of the phone the host keeps."""
        return glob.glob(os.path.join(self.devices, f"*-{phone.replace(':', '')}*.rec"))

    def key(self, phone=PHONE):
        """The link key of the phone's stored core record, as 32 hex digits."""
        key = peers.stored_link_key(self.devices, phone)
        return None if key is None else key.hex()

    def make_tone(self):
        """Two seconds of a stereo tone as SBC (sbcenc, 44.1 kHz joint stereo), made once."""
        if os.path.exists(self.tone):
            return True
        frames = RATE * TONE_SECONDS
        samples = bytearray()
        for i in range(frames):
            value = int(9000 * math.sin(2 * math.pi * 440 * i / RATE))
            samples += struct.pack(">hh", value, value)
        au = self.tone + ".au"
        with open(au, "wb") as out:
            out.write(struct.pack(">4sIIIII", b".snd", 24, len(samples), 3, RATE, 2) + samples)
        with open(self.tone + ".tmp", "wb") as out:
            done = subprocess.run(["sbcenc", "-s", "8", "-b", "35", "-B", "16", "-j", au], stdout=out)
        os.unlink(au)
        if done.returncode != 0:
            return False
        os.rename(self.tone + ".tmp", self.tone)
        return True

    def sound(self):
        """Stereo frames in the audio pump's files, and how many of them are not silent."""
        frames = loud = 0
        for path in glob.glob(os.path.join(self.audio, "music.raw*")):
            data = open(path, "rb").read()
            frames += len(data) // 4
            pairs = struct.unpack(f"<{len(data) // 4 * 2}h", data[:len(data) // 4 * 4])
            loud += sum(1 for i in range(0, len(pairs), 2) if pairs[i] != 0 or pairs[i + 1] != 0)
        return frames, loud

    def clear_audio(self):
        for path in glob.glob(os.path.join(self.audio, "music.raw*")):
            os.unlink(path)


def host_of(world):
    if getattr(world, "bt_audio_host", None) is None:
        world.bt_audio_host = Host(world)
    return world.bt_audio_host


def delete(host, phone=PHONE):
    """The device deleted with its records. The library refuses to delete a device while its
    link is up and held (the phone brought it up, or the pairing's link waits out its idle
    time): the phone drops it, and the deletion is asked again until the link is gone (it may
    have gone of itself meanwhile)."""
    answers = ("delete: QJSTATUS_OK", "delete: QJSTATUS_NOT_ALLOWED")
    answer = host.ask(f"delete {phone}", *answers)
    if answer == 1:
        host.send(f"phone drop {phone}")
        answer = 0 if peers.eventually(lambda: host.ask(f"delete {phone}", *answers, limit=5.0) == 0,
                                       LIMIT_S) is not None else None
    return answer == 0 and peers.eventually(lambda: not host.stored(phone), LIMIT_S) is not None


def clean(host, phone=PHONE):
    """A phone left from a lost step or a kill is deleted first, so that the cycle pairs anew."""
    return not host.stored(phone) or delete(host, phone)


def pair(host, phone=PHONE, name=PHONE_NAME):
    """The phone pairs by numeric comparison: ours accepts, the pairing completes, the records
    are written (a second after the change)."""
    return (clean(host, phone)
            and host.step(f"phone forget {phone}", "phone forget: done")
            and host.step(f"phone add {phone} {name}", "phone add: done")
            and host.step(f"pair {phone}", f"event 24 service 0 fid 7 addr {phone} method 6 ")
            and host.step(f"accept {phone}", f"event 26 service 0 fid 7 addr {phone} method 6 result 0 ")
            and peers.eventually(lambda: host.key(phone) is not None, LIMIT_S) is not None)


def music_connected(host):
    return (host.step("media create", "event 28 service 4 fid 10 id 0")
            and host.step(f"mphone caps {PHONE}", "mphone caps")
            and host.step(f"mphone open {PHONE}", "event 8 service 4 ")
            # AVRCP: the phone's player tells its track.
            and host.step("mphone avrcp", 'kind 2 length [0-9]+ title "[^"]+" artist "[^"]+"'))


def music_streamed(host):
    """The phone streams the tone; the audio pump has read it whole (not silent) and the phone
    counts the packets it sent; then the phone suspends the stream."""
    if not host.make_tone():
        return False
    host.clear_audio()
    if not (host.step("mphone start", "event 30 service 4 fid 65535 kind 2 value 10 ")
            and host.step(f"mphone stream {host.tone}", "mphone stream: [0-9]+ bytes")):
        return False
    wanted = RATE * TONE_SECONDS * 9 // 10
    if peers.eventually(lambda: host.sound()[1] >= wanted, LIMIT_S) is None:
        return False
    return (host.step("mphone state", "mphone state: signalling 1 stream 4 packets [1-9][0-9]* ")
            and host.step("mphone suspend", "event 30 service 4 fid 65535 kind 2 value 11 "))


def music_closed(host):
    done = (host.step("mphone close", "event 9 service 4 ")
            and host.step("media delete", "event 29 service 4 "))
    host.clear_audio()
    return done


def call_rang(host):
    """The call service is connected as an application connects a service, through the library's
    service call: its registry holds the phone's link for the connecting service (the pairing
    has left that link to go when idle) and pages the phone again when the link went meanwhile."""
    return (host.step("call create", "call create: 0 id 0")
            and host.step(f"service connect 1 0 {PHONE}", "event 8 service 1 fid 12 ")
            and host.step("gateway incoming 4930123 145", "update 13 value 255 state 8 calls 1"))


def call_answered(host):
    return (host.step("call answer 0", "event 0 service 1 fid 131 status 0")
            and host.step("gateway state", "gateway state: calls 1 "))


def call_audio(host):
    return (host.step("call audio 0", "event 11 service 1 fid 128 ")
            and host.step("gateway state", "gateway state: calls 1 audio 1 codec 2"))


def call_ended(host):
    return (host.step("call hangup 0", "event 0 service 1 fid 136 status 0", "update 13 value 255 state 0 calls 0")
            and host.step("call audio 0 off", "event 12 service 1 ")
            and host.step("gateway state", "gateway state: calls 0 audio 0 "))


def removed(host):
    """The call's link goes and its service with it; the device is deleted with its records."""
    return (host.step("call disconnect 0", "event 9 service 1 ")
            and host.step("call delete 0", "event 29 service 1 ")
            and delete(host))


def bluetooth_audio_session(ops, world):
    """One phone with music and a call, each step bounded; done when every step was."""
    host = host_of(world)
    steps = [("BT phone paired", pair), ("BT music connected", music_connected),
             ("BT music streamed", music_streamed), ("BT music closed", music_closed),
             ("BT call rang", call_rang), ("BT call answered", call_answered), ("BT call audio", call_audio),
             ("BT call ended", call_ended), ("BT phone removed", removed)]
    for name, step in steps:
        # One try each: a step's commands are not sent twice (its own waits take the bound).
        if not ops.run(name, lambda: step(host), limit=LIMIT_S):
            # What is left (a service, a link, the records) goes before the next cycle pairs.
            for command, outcome in (("mphone close", "mphone close"), ("media delete", "media delete: "),
                                     ("call disconnect 0", "call disconnect: "), ("call delete 0", "call delete: ")):
                host.step(command, outcome, limit=5.0)
            return False
    return True


def bluetooth_across_kill(world, victim):
    """Before a kill: the phone paired and kept. Returns the check for after the restart: a
    restarted host kept the phone's records; the phone, given the key it kept (it is a new
    simulated phone in the new host), connects and is encrypted with the stored key, no pairing
    asked; then the phone is deleted. Another service's restart leaves the host's phone alone."""
    host = host_of(world)
    paired = pair(host)
    key = host.key() if paired else None
    before = world.launch.readies(HOST)

    def settled():
        if not paired or key is None:
            return False
        if world.launch.readies(HOST) > before:
            if host.key() != key:
                return False
            requests = "pairing requests"
            world.launch.watch(requests, rf"^{HOST} +\| .*event 24 service 0 fid 7 addr {PHONE} ")
            if not (host.step(f"phone add {PHONE} {PHONE_NAME}", "phone add: done")
                    and host.step(f"phone key {PHONE} {key}", "phone key: done")
                    and host.step(f"phone connect {PHONE}", f"event 6 service 0 fid 65535 addr {PHONE}")
                    and host.step(f"phone pair {PHONE}", f"event 36 service 0 fid 65535 addr {PHONE} encrypted 1")):
                return False
            if world.launch.count(requests) != 0:
                return False
        return clean(host)
    return settled
