"""A Bluetooth phone that leaves range and comes back, in the soak, through our Bluetooth library
and the whole system's view of it: the run's `quenta-host` carries the phone's hands-free, media,
phonebook and message services on the stack kit's simulated phone, and the played Bluetooth
application (headunit_peers.BluetoothApplication) does with the library's events what the real
application does: it follows the library's reports of the phone's services and of its link
(the host's lines, `event 8`, `event 9`, `event 7`), tells the daemon each change in its list of
paired phones, and carries the daemon's connect requests for the phone out through the library.

bluetooth_link_loss_session(ops, world) is one session kind of scripts/soak (its SESSIONS); each
step is one bounded ops.run:
  1. "BT roaming phone known": the phone paired with the library (its link key stored), then at
     the application, whose record carries that key; listed by vynd;
  2. "BT roaming services connected": the library's four services created and connected to the
     phone; the daemon's lists as its client reads them (`qlm-lists --states`) and vynd's
     `services/` show them connected;
  3. per drop, the reasons 0x08 (the phone left range: it answers no page until it is back)
     and 0x13 (the phone ended the link) in turn:
     "BT link lost 0xNN: views disconnected within 3 s": both views show every service of the
     phone disconnected within 3 s of the drop;
     the phone leaves range (0x08) idle, in a call or in a phonebook download, in turn over the
     session's and the soak's drops of 0x08 ("BT roaming phone in a call": answered, its audio
     link up; "BT roaming phone in a phonebook download": under way); after 0x08, "BT phone back
     in range (left <activity>): the car reconnected it, views agree within 3 s": the phone is in
     range again AWAY_S after the drop without connecting itself (a call ended on the phone
     meanwhile), the daemon's reconnection brings its link and its four services back, and both
     views show them within 3 s of the library's last report;
     after 0x13, "BT link ended by the phone: it stays disconnected" (no reconnection by the car,
     also right after the car brought it back), then "BT phone back: views connected": the phone
     brings its link up itself, its services connect again, and both views show them connected;
  4. "BT roaming services deleted", "BT roaming phone removed": the services disconnected and
     deleted, the phone removed by the user through vynd.
SOAK_LINK_LOSS_DROPS (default 2) sets the drops per session; each session prints the time the
views took, worst and mean, over the drops of the soak so far, and the car's reconnections'.
link_loss_across_kill(world, victim) is its ACROSS_KILL hook: the phone away across a kill of the
daemon, back as it restarts, reconnected by the new daemon's start.
"""

import os
import re
import subprocess
import threading
import time

import headunit_peers as peers
import soak_bluetooth_audio

PHONE = "22:33:44:55:66:AA"
PHONE_NAME = "Soak Roaming Phone"
HOST = soak_bluetooth_audio.HOST
LIMIT_S = 30.0
VIEWS_LIMIT_S = 3.0
# What ends the phone's link, in turn over the drops of the run: it leaves range (0x08) and the
# car brings it back; its user ends the link (0x13); it leaves range, and its user ends the link
# (0x13) at once as the car brings it back, which is no link loss: the car leaves it disconnected.
LOST, ENDED, ENDED_AT_ONCE = "lost", "ended", "ended at once"
KINDS = (LOST, ENDED, ENDED_AT_ONCE)
# The moments of that end, in turn: as the library reports the phone's hands-free back (the car's
# first connect of it), before the application answered the car's connect; or as its four
# services came back.
END_MOMENTS = ("as its hands-free came back, before the application answered", "as its four services came back")
DROPS = int(os.environ.get("SOAK_LINK_LOSS_DROPS", "2"))
# A phone that left range is back in range this long after its drop, and does not connect itself:
# the car's reconnection brings its link and its services back within the bound.
AWAY_S = 6.0
RECONNECT_LIMIT_S = 60.0
# What the phone is doing as it leaves range, in turn over the drops of 0x08: its services
# connected and idle, a call answered with its audio link up, a phonebook download under way.
ACTIVITIES = ("idle", "in a call", "in a phonebook download")
# The phone book the phone serves, in 100-byte chunks; the phone holds its second chunk back, so
# that the download is under way at the drop.
BOOK_ENTRIES = 400
# The watches of the library's taking of a phone-book download and of its completion.
DOWNLOAD_TAKEN = "bt-roaming download taken"
DOWNLOAD_DONE = "bt-roaming download done"
DOWNLOAD_CHUNK = "bt-roaming download chunk"
# How long a phone whose link its user ended is watched staying disconnected: longer than the
# daemon's reconnection would take to bring it back (a page, then its connects).
STAYS_S = 15.0
# The library's service types and the profile each carries.
PROFILE_OF_SERVICE = {1: "hfp", 4: "a2dp", 64: "pbap", 256: "map"}
# The technologies of the daemon's records (their index in `qlm-lists --states`) and the names of
# vynd's services, per profile.
TECHNOLOGY = {"hfp": 0, "a2dp": 1, "pbap": 19, "map": 20}
SERVICE_NAME = {"hfp": "hfp", "a2dp": "a2dp", "pbap": "addressbook", "map": "messaging"}
SESSION_STATE_CONNECTED = 0x08
SESSION_STATE_CONNECTING = 0x04
# A connect of the daemon's that fails (the phone away): both views no longer show it connecting
# within this bound of the library's report of the failure.
FAILURE_VIEWS_LIMIT_S = 1.0
# The library's creations of the services (the command, the line of its event); the connections
# of the phone's services by profile, the commands that bring each up (the library's event 8
# tells it): the phone opens its media stream itself, after its capabilities are set.
CREATIONS = (("pim create", "event 28 service 64 "), ("msg create", "event 28 service 256 "),
             ("media create", "event 28 service 4 "), ("call create", "event 28 service 1 "))
CONNECTIONS = {"pbap": [f"pim connect 0 {PHONE}"], "map": [f"msg connect 0 {PHONE}"],
               "a2dp": [f"mphone caps {PHONE}", f"mphone open {PHONE}"], "hfp": [f"service connect 1 0 {PHONE}"]}
DISCONNECTIONS = (("hfp", "call disconnect 0"), ("a2dp", "mphone close"), ("pbap", "pim disconnect 0"),
                  ("map", "msg disconnect 0"))
DELETIONS = (("pim delete 0", "event 29 service 64 "), ("msg delete 0", "event 29 service 256 "),
             ("media delete", "event 29 service 4 "), ("call delete 0", "event 29 service 1 "))
EVENT = re.compile(rf"^{HOST} +\| (?:quenta> )*event (\d+) service (\d+) fid (\d+).*")
# The function id of a service's connect: its disconnection event (9) with it is a connect that
# failed (a page of a phone out of range that timed out), with 65535 an end the library reports by
# itself (the link's loss), with 13 the end of a disconnect asked for.
CONNECT_FID = 12
# The library's answer to a service connect: QJSTATUS_OK when it took the connect, whose outcome
# its event 8 or 9 tells; another status (busy with an earlier connect, say) when it refused it.
CONNECT_ANSWER = re.compile(rf"^{HOST} +\| (?:quenta> )*service connect: (\S+)")
# The library's service types of the profiles the daemon connects.
SERVICE_OF_PROFILE = {"hfp": 1, "a2dp": 4}
LINK_DOWN = re.compile(rf"^{HOST} +\| (?:quenta> )*event 7 service 0 fid \d+ addr (\S+) reason 0x([0-9a-f]+)")


class Library:
    """The library as the application has it in the run: the host's commands, and its events
    handed to the application while a session follows the phone (the session's services are the
    only ones of the host then)."""

    def __init__(self, world):
        self.world = world
        self.host = soak_bluetooth_audio.host_of(world)
        self.connected = set()  # the phone's profiles the library reports connected
        self.ends = {profile: 0 for profile in PROFILE_OF_SERVICE.values()}  # its event 9s, per profile
        # When the library reported the failure of a connect of the daemon's (hands-free or
        # audio: its event 9 of the connect), and when the daemon asked a connect of the phone,
        # each (time, profile).
        self.failures = []
        self.requests = []
        self.ups = []  # when the library reported a service connected, each (time, profile)
        # The application's own connects of the phonebook and the messages once hands-free is up,
        # counted when they went to the library.
        self.follow_ups = 0
        # Set by a session for the car's next hands-free connect that comes up: the application
        # answers it (and connects the phonebook and messages) only once the event is set; how
        # many answers were held so.
        self.answer_after = None
        self.answers_held = 0
        self.answers = []  # the statuses of its answers to service connects, in their order
        # One service connect at a time until its answer is read: the answers name no service.
        self.connecting = threading.Lock()
        self.following = False
        self.changed = threading.Condition()
        world.launch.follow(self.take)

    def take(self, line):
        """A line of the run (on the launcher's reading thread)."""
        if not self.following:
            return
        down = LINK_DOWN.match(line)
        if down and down.group(1) == PHONE:
            with self.changed:
                self.connected.clear()
                self.changed.notify_all()
            self.world.bt.link_ended(PHONE, int(down.group(2), 16))
            return
        answer = CONNECT_ANSWER.match(line)
        if answer:
            with self.changed:
                self.answers.append(answer.group(1))
                self.changed.notify_all()
            return
        event = EVENT.match(line)
        if not event or int(event.group(2)) not in PROFILE_OF_SERVICE or event.group(1) not in ("8", "9"):
            return
        profile = PROFILE_OF_SERVICE[int(event.group(2))]
        connected = event.group(1) == "8"
        with self.changed:
            if not connected and int(event.group(3)) == CONNECT_FID and profile in SERVICE_OF_PROFILE:
                self.failures.append((time.monotonic(), profile))
            if connected:
                self.ups.append((time.monotonic(), profile))
            (self.connected.add if connected else self.connected.discard)(profile)
            if not connected:
                self.ends[profile] += 1
            self.changed.notify_all()
        self.world.bt.profile(PHONE, profile, connected)

    def send(self, line):
        return self.host.send(line)

    def step(self, line, *patterns, limit=LIMIT_S):
        """Sends the line; true once the host printed a line for each pattern since."""
        return self.host.step(line, *patterns, limit=limit)

    def wait_any_connected(self, profiles, limit):
        """Whether, within the limit, the library reports any of the profiles connected."""
        wanted = set(profiles)
        with self.changed:
            return self.changed.wait_for(lambda: bool(wanted & self.connected), limit)

    def wait_connected(self, profiles, connected=True, limit=LIMIT_S):
        """Whether, within the limit, the library reports every one of the profiles connected (or
        none of them)."""
        wanted = set(profiles)
        with self.changed:
            return self.changed.wait_for(lambda: wanted <= self.connected if connected else not wanted & self.connected,
                                         limit)

    def connect(self, address, service_type):
        """The daemon's connect of the phone's service, as the application asks it of the library:
        hands-free or audio (the phone's media capabilities set); the outcome as the library
        reports it, connected (event 8) or failed (event 9: a page of a phone out of range times
        out; or its refusal of the command), the result's status. Once hands-free is up, the application connects the phonebook
        and the messages of the phone too, as it does with every phone that comes back."""
        profile = {peers.HFP: "hfp", peers.A2DP_REQUESTED: "a2dp"}.get(service_type)
        if profile is None:
            return peers.SERVICE_FAILED
        with self.changed:
            self.requests.append((time.monotonic(), profile))
            ends = self.ends[profile]
        if profile not in self.connected:
            if profile == "a2dp":
                self.send(f"mphone caps {address}")
            # Connected as the application connects a service, through the library's service call,
            # whose registry holds the phone's link for it or pages the phone again.
            with self.connecting:
                with self.changed:
                    answers = len(self.answers)
                self.send(f"service connect {SERVICE_OF_PROFILE[profile]} 0 {address}")
                with self.changed:
                    taken = self.changed.wait_for(lambda: len(self.answers) > answers, LIMIT_S) \
                        and self.answers[answers] == "QJSTATUS_OK"
            if taken:
                with self.changed:
                    self.changed.wait_for(lambda: profile in self.connected or self.ends[profile] > ends, LIMIT_S)
        with self.changed:
            gate = self.answer_after if profile == "hfp" and profile in self.connected else None
            if gate is not None:
                self.answer_after = None
                self.answers_held += 1
                self.changed.notify_all()
        if gate is not None:
            gate.wait(LIMIT_S)
        if profile == "hfp" and profile in self.connected:
            for other in ("pbap", "map"):
                if other not in self.connected:
                    self.send(CONNECTIONS[other][0])
            with self.changed:
                self.follow_ups += 1
                self.changed.notify_all()
        return 0 if profile in self.connected else peers.SERVICE_FAILED


def library_of(world):
    if getattr(world, "bt_link_loss", None) is None:
        world.bt_link_loss = Library(world)
        world.link_loss_times = []
        world.reconnect_times = []  # the car's reconnection of a phone back in range
        world.start_times = []  # the daemon's start-up reconnection
        world.away_drops = 0  # the drops of 0x08 so far, whose count picks the phone's activity
        world.drops = 0  # the drops so far, whose count picks their kind
        world.ends_at_once = 0  # the ends at once so far, whose count picks their moment
        world.connects_after_end = []  # per end by the phone's user, the daemon's connects after it
        world.failure_gaps = []  # per failed connect, until both views left "connecting"
    return world.bt_link_loss


def daemon_env(world):
    return dict(world.env, TARQ_DATA_DIR=world.settings.get("TARQ_DATA_DIR", os.path.join(world.var, "data")))


def daemon_states(world):
    """Per profile, whether the daemon's lists as its client reads them show the phone's service
    connected; None while the lists are not read or hold no such phone."""
    try:
        done = subprocess.run([f"{world.build}/libqlm/qlm-lists", "--states", "--wait", "10"], env=daemon_env(world),
                              capture_output=True, text=True, timeout=30)
    except subprocess.TimeoutExpired:
        return None
    for line in done.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) == 5 and fields[0] == "known" and fields[3] == PHONE:
            states = bytes.fromhex(fields[4])
            return {profile: bool(states[index] & SESSION_STATE_CONNECTED) for profile, index in TECHNOLOGY.items()}
    return None


def vynd_states(world):
    """Per profile, whether vynd's `services/` shows the phone's service connected."""
    device = world.rest.device_named(PHONE_NAME)
    if device is None:
        return None
    services = world.rest.services_of(device)
    if not all(name in services for name in SERVICE_NAME.values()):
        return None
    return {profile: services[name] == "connected" for profile, name in SERVICE_NAME.items()}


def views_show(world, connected):
    """Whether both views show every service of the phone connected (or every one disconnected)."""
    for view in (daemon_states, vynd_states):
        try:
            states = view(world)
        except (OSError, ValueError, KeyError):
            return False
        if states is None or any(state != connected for state in states.values()):
            return False
    return True


def connect_services(library, limit=LIMIT_S):
    """Connects the phone's services that are not connected, again while one fails (a connection
    the daemon's reconnection began while the phone was away still ends at its page timeout);
    true once all are connected within the limit."""
    deadline = time.monotonic() + limit
    while time.monotonic() < deadline:
        for profile, commands in CONNECTIONS.items():
            if profile not in library.connected:
                for command in commands:
                    library.send(command)
                library.wait_connected([profile], limit=max(0.0, min(6.0, deadline - time.monotonic())))
        if library.wait_connected(list(CONNECTIONS), limit=0.5):
            return True
    return False


def once(ops, name, action):
    """The step's commands are sent once (its own waits take its bound), counted done or lost."""
    outcome = bool(action())
    return ops.run(name, lambda: outcome, limit=0.1)


def set_up(library):
    """The phone's simulated servers (phonebook, messages), the phone in range, the services."""
    folder = os.path.join(library.world.settings["ZORV_RUN_VAR"], "bluetooth")
    book = os.path.join(folder, "roaming-book.vcf")
    with open(book, "w") as out:
        for entry in range(BOOK_ENTRIES):
            out.write(f"BEGIN:VCARD\nVERSION:2.1\nN:Roaming{entry};Soak\nTEL:+4930{entry}\nEND:VCARD\n")
    return (library.step(f"phone set {PHONE} range 1", "phone set: done")
            and library.step(f"mapphone instance {PHONE} 0 6 127 SMS", "mapphone instance: ")
            and library.step(f"pbap serve {PHONE} 100", "pbap serve: ")
            and library.step(f"pbap object {PHONE} telecom/pb.vcf {book}", "pbap object: ")
            and library.step("pim file " + os.path.join(folder, "roaming-received.vcf"), "pim file: ")
            and all(library.step(line, outcome) for line, outcome in CREATIONS))


def drop(ops, world, library, kind):
    """The phone's link lost as the kind says; both views follow within their bound. A phone that
    left range (0x08) comes back in range and the car reconnects it; a phone whose user ended the
    link (0x13) stays disconnected until it connects itself; a phone that left range and whose user
    ends the link at once as the car brings it back (0x08, then 0x13) stays disconnected too."""
    reason = 0x13 if kind == ENDED else 0x08
    activity = None
    if kind == LOST:
        activity = ACTIVITIES[world.away_drops % len(ACTIVITIES)]
        world.away_drops += 1
        if activity != "idle" and not once(ops, f"BT roaming phone {activity}", lambda: begin(library, activity)):
            return False
    before = lose_link(library, reason)
    shown = peers.eventually(lambda: views_show(world, False), LIMIT_S)
    took = time.monotonic() - before
    if shown is not None:
        world.link_loss_times.append(took)
    once(ops, f"BT link lost 0x{reason:02x}: views disconnected within 3 s",
         lambda: shown is not None and took <= VIEWS_LIMIT_S)
    if kind == LOST:
        return once(ops, f"BT phone back in range (left {activity}): the car reconnected it, views agree within 3 s",
                    lambda: reconnected_by_the_car(world, library, before, activity, ops))
    if kind == ENDED_AT_ONCE:
        moment = END_MOMENTS[world.ends_at_once % len(END_MOMENTS)]
        world.ends_at_once += 1
        ended = []
        if not once(ops, f"BT phone back in range: the car reconnects it, its user ends the link at once {moment}",
                    lambda: ended.append(ended_at_once(world, library, before, moment, ops)) or ended[0] is not None):
            return False
        stayed = once(ops, f"BT link ended by the phone at once {moment}: it stays disconnected",
                      lambda: stays_disconnected(world, library, ended[0]))
    else:
        stayed = once(ops, "BT link ended by the phone: it stays disconnected",
                      lambda: stays_disconnected(world, library, before))
    # The phone brings its link up itself (unless something brought it back already, which the
    # check above counted), and the services connect again: the next drop starts from there.
    return once(ops, "BT phone back: views connected",
                lambda: ((library.connected or library.step(f"phone connect {PHONE}",
                                                            f"event 6 service 0 fid 65535 addr {PHONE}"))
                         and connect_services(library)
                         and peers.eventually(lambda: views_show(world, True), LIMIT_S) is not None)) and stayed


def stays_disconnected(world, library, ended):
    """The phone whose user ended its link at `ended`: its services go, none connects again for
    STAYS_S (the daemon does not reconnect it), and both views show it disconnected. The
    daemon's connects of the phone after the end are counted (world.connects_after_end)."""
    gone = library.wait_connected(list(CONNECTIONS), connected=False, limit=10.0)
    time.sleep(max(0.0, ended + STAYS_S - time.monotonic()))
    with library.changed:
        asked = [profile for when, profile in library.requests if when > ended]
        again = [profile for when, profile in library.ups if when > ended]
    world.connects_after_end.append(len(asked))
    if asked or again:
        print(f"\nsoak: the phone whose user ended its link was connected again ({', '.join(again) or 'nothing'}) "
              f"after the daemon's connects of {', '.join(asked) or 'nothing'}")
    return gone and not asked and not again and not library.connected and views_show(world, False)


def ended_at_once(world, library, dropped, moment, ops):
    """The phone, away since `dropped`, back in range AWAY_S after it: the daemon's reconnection
    brings its services back, and its user ends the link (0x13) the moment the library reports
    its hands-free back (the car's first connect of it) or its four services; the time of the
    end, or None when the car did not bring the phone back."""
    if not away(library, dropped, world=world, ops=ops):
        return None
    limit = RECONNECT_LIMIT_S
    if moment == END_MOMENTS[0]:
        # The end comes before the application's answer to the car's hands-free connect, which
        # then tells the connect's outcome as the library has it: the link gone.
        gate = threading.Event()
        with library.changed:
            held = library.answers_held
            library.answer_after = gate
        back = back_in_range(library)
        with library.changed:
            came = back is not None and library.changed.wait_for(lambda: library.answers_held > held, limit)
            library.answer_after = None
        if not came:
            gate.set()
            return None
        ended = time.monotonic()
        library.send(f"phone drop {PHONE} 13")
        library.wait_connected(list(CONNECTIONS), connected=False, limit=10.0)
        gate.set()
        return ended
    back = back_in_range(library)
    if back is None or not library.wait_connected(list(CONNECTIONS), limit=max(0.0, back + limit - time.monotonic())):
        return None
    ended = time.monotonic()
    library.send(f"phone drop {PHONE} 13")
    return ended


def next_kind(world):
    kind = KINDS[world.drops % len(KINDS)]
    world.drops += 1
    return kind


def begin(library, activity):
    """The phone's call, answered by the head unit with its audio link up, or the head unit's
    download of the phone book, under way."""
    if activity == "in a call":
        return (library.step("gateway incoming 4930123 145", "state 8 calls 1")
                and library.step("call answer 0", "event 0 service 1 fid 131 status 0")
                and library.step("call audio 0", "event 11 service 1 "))
    # The phone is slow between the chunks: it sends the first (with the book's size) and holds the
    # next, so that it leaves range in the middle of the download, with a chunk received, as a
    # phone does that is carried off while its book comes. The held chunk goes with its link.
    for name, pattern in ((DOWNLOAD_TAKEN, "pim refresh: 0"), (DOWNLOAD_DONE, "event 0 service 64 fid 96 status 0"),
                          (DOWNLOAD_CHUNK, "event 31 service 64 fid 96 ")):
        library.world.launch.watch(name, rf"^{HOST} +\| .*{pattern}")
    return (library.step(f"pbap hold {PHONE} 1", "pbap hold: ok")
            and library.step("pim refresh 0 0", "pim refresh: 0", "event 31 service 64 fid 96 "))


def lose_link(library, reason):
    """The phone drops its link with the reason (with 0x08 it has left range: the daemon's
    reconnection pages it in vain until it is back); the time it did."""
    dropped = time.monotonic()
    library.send(f"phone drop {PHONE} {reason:02x}")
    if reason == 0x08:
        library.send(f"phone set {PHONE} range 0")
    return dropped


def reconnected_by_the_car(world, library, dropped, activity, ops):
    """The phone, back in range AWAY_S after its drop without connecting itself, is reconnected by
    the car. A call the phone was in ends on the phone while it is away."""
    if not away(library, dropped, ended=["gateway hangup 1"] if activity == "in a call" else [], world=world, ops=ops):
        return False
    if activity == "in a phonebook download" and (world.launch.count(DOWNLOAD_TAKEN) == 0
                                                   or world.launch.count(DOWNLOAD_CHUNK) == 0
                                                   or world.launch.count(DOWNLOAD_DONE) > 0):
        print("\nsoak: the phone book's download was not under way, with a chunk received, as the phone left range")
        return False
    return back_and_reconnected(world, library, world.reconnect_times)


def away(library, dropped, ended=(), world=None, ops=None):
    """The phone's services gone with its link, and the phone out of range until AWAY_S after its
    drop; the phone's commands of `ended` are played meanwhile. With `world` and `ops`, the views
    are read meanwhile: each connect of the daemon's that failed while the phone was away, as the
    library reports it, is followed by both views leaving "connecting" within 1 s."""
    if not library.wait_connected(list(CONNECTIONS), connected=False, limit=10.0):
        return False
    if not all(library.step(line, line.split()[0] + " " + line.split()[1] + ": ") for line in ended):
        return False
    if world is not None:
        watch_failures(ops, world, library, dropped, dropped + AWAY_S)
    time.sleep(max(0.0, dropped + AWAY_S - time.monotonic()))
    return True


def views_connecting(world):
    """Whether either view shows a service of the phone connecting; None while one cannot be read."""
    try:
        done = subprocess.run([f"{world.build}/libqlm/qlm-lists", "--states", "--wait", "10"], env=daemon_env(world),
                              capture_output=True, text=True, timeout=30)
        device = world.rest.device_named(PHONE_NAME)
        services = world.rest.services_of(device) if device is not None else None
    except (OSError, ValueError, KeyError, subprocess.TimeoutExpired):
        return None
    if services is None:
        return None
    daemon = None
    for line in done.stdout.splitlines():
        fields = line.split("\t")
        if len(fields) == 5 and fields[0] == "known" and fields[3] == PHONE:
            states = bytes.fromhex(fields[4])
            daemon = any(states[index] & SESSION_STATE_CONNECTING for index in TECHNOLOGY.values())
    if daemon is None:
        return None
    return daemon or any(services.get(name) == "connecting" for name in SERVICE_NAME.values())


def watch_failures(ops, world, library, dropped, until):
    """Reads both views over and over from `dropped` to `until` (and up to 2 s beyond the last
    failure): for each connect of the daemon's whose failure the library reported meanwhile, the
    time from that report until a read begun after it found neither view showing "connecting"
    (its end: an upper bound). Counted as a step per failure, and kept in world.failure_gaps."""
    reads = []  # (begun, ended, connecting)
    while True:
        with library.changed:
            failures = [when for when, profile in library.failures if when > dropped]
        now = time.monotonic()
        if now >= until and (not failures or now >= failures[-1] + 2.0 or settled(reads, failures[-1])):
            break
        begun = time.monotonic()
        connecting = views_connecting(world)
        reads.append((begun, time.monotonic(), connecting))
    for failure in failures:
        seen = any(c for b, e, c in reads if b < failure)
        left = [e for b, e, c in reads if b >= failure and c is False]
        gap = left[0] - failure if left else None
        if gap is not None:
            world.failure_gaps.append(gap)
        ops.run("BT reconnection failed: views left connecting within 1 s",
                lambda: seen and gap is not None and gap <= FAILURE_VIEWS_LIMIT_S, limit=0.1)
        if not seen or gap is None or gap > FAILURE_VIEWS_LIMIT_S:
            print(f"\nsoak: a failed reconnection: views showed connecting before it: {seen}, left it after "
                  f"{'never' if gap is None else f'{gap:.2f} s'}")


def settled(reads, failure):
    return any(b >= failure and c is False for b, _, c in reads)


def back_in_range(library):
    """The phone in range again (it does not connect itself); the time it was, or None."""
    back = time.monotonic()
    return back if library.step(f"phone set {PHONE} range 1", "phone set: done") else None


def back_and_reconnected(world, library, times, back=None):
    """The phone back in range (now, or since `back`): the daemon's connects reach the library
    through the application, its link and its four services come back within RECONNECT_LIMIT_S of
    the return, and both views show them within 3 s of the library's last report; the times go to
    `times`."""
    back = back or back_in_range(library)
    if back is None or not library.wait_connected(list(CONNECTIONS),
                                                  limit=max(0.0, back + RECONNECT_LIMIT_S - time.monotonic())):
        return False
    connected = time.monotonic()
    shown = peers.eventually(lambda: views_show(world, True), LIMIT_S)
    agreed = time.monotonic() - connected
    times.append((connected - back, agreed))
    return shown is not None and agreed <= VIEWS_LIMIT_S


def take_down(library):
    """The services disconnected and deleted, the phone's link gone."""
    for profile, command in DISCONNECTIONS:
        if profile in library.connected:
            library.send(command)
    library.wait_connected(list(CONNECTIONS), connected=False, limit=10.0)
    deleted = all(library.step(line, outcome, limit=10.0) for line, outcome in DELETIONS)
    library.send(f"phone drop {PHONE} 16")
    return deleted


def known(world, library):
    """The phone pairs with the library (its link key stored), and the application lists it with
    that key."""
    if not soak_bluetooth_audio.pair(library.host, PHONE, "Roaming"):
        return False
    world.bt.follow(PHONE_NAME, PHONE)
    return peers.eventually(lambda: world.rest.device_named(PHONE_NAME) is not None, LIMIT_S) is not None


def removed(world):
    """The user removes the phone through vynd, and it leaves vynd's list."""
    device = world.rest.device_named(PHONE_NAME)
    return device is None or (world.request("deviceRemovals/", {"device": device["uri"]})
                              and peers.eventually(lambda: world.rest.device_named(PHONE_NAME) is None, LIMIT_S))


def report_times(label, times):
    if times:
        back = [took for took, _ in times]
        agreed = [took for _, took in times]
        print(f"soak: {label} {len(back)} times, its four services after worst {max(back):.1f} s, mean "
              f"{sum(back) / len(back):.1f} s; both views agreeing after worst {max(agreed):.2f} s")


def bluetooth_link_loss_session(ops, world):
    """The roaming phone, its services, its drops and returns, each step bounded."""
    library = library_of(world)
    world.bt.library = library
    library.following = True
    try:
        if not once(ops, "BT roaming phone known", lambda: known(world, library)):
            return False
        # Every drop is played and counted, also after one that failed: a session's count of
        # drops is a measure, and a failure found once hides none after it.
        done = (once(ops, "BT roaming services connected", lambda: services_connected(world, library))
                and all([drop(ops, world, library, next_kind(world)) for _ in range(DROPS)]))
        done = once(ops, "BT roaming services deleted", lambda: take_down(library)) and done
    finally:
        library.following = False
        world.bt.library = None
    if world.rest.device_named(PHONE_NAME) is not None:
        done = once(ops, "BT roaming phone removed", lambda: removed(world)) and done
    times = world.link_loss_times
    if times:
        print(f"\nsoak: lost links: the views showed the phone's services disconnected after {len(times)} drops, "
              f"worst {max(times):.2f} s, mean {sum(times) / len(times):.2f} s")
    report_times("the car reconnected the phone back in range", world.reconnect_times)
    ends = world.connects_after_end
    if ends:
        print(f"soak: links ended by the phone: {sum(1 for n in ends if n == 0)} of {len(ends)} without a connect of "
              f"the daemon's after the end")
    gaps = world.failure_gaps
    if gaps:
        print(f"soak: failed reconnections: both views left connecting after {len(gaps)} failures, worst "
              f"{max(gaps):.2f} s, mean {sum(gaps) / len(gaps):.2f} s after the library's report")
    return done


def services_connected(world, library):
    return (set_up(library) and connect_services(library)
            and peers.eventually(lambda: views_show(world, True), LIMIT_S) is not None)


def link_loss_across_kill(world, victim):
    """Before a kill of the daemon: the phone paired with its four services connected, then out of
    range (dropped with 0x08, both views showing it) for AWAY_S at least, and back in range right
    after the daemon is killed (the check's `killed`). Returns the check for after the restart:
    the new daemon's start-up reconnection brings the phone's link and its four services back, and
    both views show them within 3 s; the phone is then taken down and removed. Another service's
    restart leaves the phone alone."""
    if victim != "tarq":
        return lambda: True
    library = library_of(world)
    world.bt.library = library
    library.following = True
    ready = known(world, library) and services_connected(world, library)
    if ready:
        dropped = lose_link(library, 0x08)
        ready = (peers.eventually(lambda: views_show(world, False), LIMIT_S) is not None
                 and away(library, dropped))
    back = []

    def reconnected_at_start():
        try:
            done = bool(back) and back[0] is not None and back_and_reconnected(world, library, world.start_times,
                                                                              back[0])
            report_times("the daemon's start reconnected the phone back", world.start_times)
        finally:
            take_down(library)
            library.following = False
            world.bt.library = None
        return removed(world) and done
    # Back in range while the daemon is down, before its start.
    reconnected_at_start.killed = lambda: back.append(back_in_range(library) if ready else None)
    return reconnected_at_start
