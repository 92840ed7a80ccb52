#!/usr/bin/env python3
"""A peer of the head unit's services that scripts/run plays, as the soak plays it: the car's
diagnosis gateway (IPC id 59), which tells the daemon, the HiCar and the CarLife service the
coding of a car coded for CarPlay, Android Auto, HiCar and CarLife; or the head unit's Wi-Fi
service (IPC id 51), which tells the daemon that its access point is on, and which phones joined
it. It tells its services at its start, then takes commands on its standard input (the run's
FIFO <var>/control/<name>), one a line:

  diagnosis:  code [tarq|dravo|selkra ...]     the coding again (to all, or to those named)
  wifi:       announce                          the access point's state and credentials again
              devices [MAC=IPv4 ...]            the devices on the access point (none: it is empty)

    run_peer.py diagnosis|wifi <build folder>
"""

import os
import signal
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import headunit_peers as peers  # noqa: E402

RECEIVERS = {"tarq": peers.DAEMON, "dravo": peers.HICAR, "selkra": peers.CARLIFE}


def diagnosis(build):
    gateway = peers.DiagnosisGateway(build, dict(os.environ))
    gateway.send_coding()
    print("diagnosis ready: the car's coding told to " + ", ".join(RECEIVERS), flush=True)

    def command(words):
        if words[0] != "code" or any(name not in RECEIVERS for name in words[1:]):
            return False
        gateway.send_coding([RECEIVERS[name] for name in words[1:]] or tuple(peers.CODING))
        print(f"diagnosis: the coding told to {', '.join(words[1:]) or ', '.join(RECEIVERS)}", flush=True)
        return True
    return gateway, command


def wifi(build):
    service = peers.WifiService(build, dict(os.environ))
    service.announce()
    print("wifi ready: the access point on, its credentials told to tarq", flush=True)

    def command(words):
        if words == ["announce"]:
            service.announce()
            print("wifi: the access point's state told to tarq again", flush=True)
            return True
        if words[0] != "devices" or not all(word.count("=") == 1 for word in words[1:]):
            return False
        stations = [tuple(word.split("=")) for word in words[1:]]
        service.devices(stations)
        print(f"wifi: on the access point: {' '.join(words[1:]) or 'no device'}", flush=True)
        return True
    return service, command


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("diagnosis", "wifi"):
        sys.exit(__doc__)
    role, build = sys.argv[1], sys.argv[2]
    # Stopped by the run: its jorn tool goes with it.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    peer, command = (diagnosis if role == "diagnosis" else wifi)(build)
    try:
        for line in sys.stdin:
            words = line.split()
            if words and not command(words):
                print(f"{role}: not a command: {line.strip()!r}", flush=True)
    except KeyboardInterrupt:
        pass
    finally:
        peer.close()


if __name__ == "__main__":
    main()
