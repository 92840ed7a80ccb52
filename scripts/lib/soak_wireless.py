"""Wireless Android Auto in the soak: an Android phone of its own, paired with the head unit's
Bluetooth application (the run's stand-in, IPC id 8) with an Android Auto serial port, its
session carried by the Android Auto core of the run and its Wi-Fi link reported by the Wi-Fi
service's stand-in (IPC id 51).

wireless_android_auto_session(ops, world) is one session kind of scripts/soak (its SESSIONS):
each step is counted with ops.run, done or lost; it answers whether the whole session was done.
See docs/soak.md, "Wireless Android Auto", for the steps.
"""

import headunit_peers as peers

NAME = "Soak Android"
ADDRESS = "22:33:44:55:66:88"
NODE = "/dev/rfcomm1"  # the serial port's node as the Bluetooth application names it
LIMIT_S = 30.0


def eventually(check, limit=LIMIT_S):
    return peers.eventually(check, limit) is not None


class Phone:
    """The session's phone as the projection service lists it (from the daemon's known list)."""

    def __init__(self, world):
        self.world = world
        self.device = {}

    def listed(self):
        found = self.world.rest.device_named(NAME)
        if found:
            self.device = found
        return found is not None and {"hfp", "serialPort"} <= set(self.world.rest.services_of(found))

    def state(self, service):
        return self.world.rest.services_of(self.device).get(service)

    def request(self, service, kind):
        body = {"device": self.device["uri"], "serviceType": service, "type": kind}
        return self.world.rest.request_on("connections/", body)


def hands_free_up(phone):
    """The user connects hands-free; the application reports the link and, beside it, the
    phone's Android Auto serial port: true once the daemon has both connected."""
    if phone.state("hfp") != "connected" and not phone.request("hfp", "connect"):
        return False
    return eventually(lambda: phone.state("hfp") == "connected" and phone.state("serialPort") == "connected")


def hands_free_down(phone):
    """The user disconnects hands-free; the serial port goes with the link: true once the
    daemon has both disconnected."""
    if phone.state("hfp") != "disconnected" and not phone.request("hfp", "disconnect"):
        return False
    return eventually(lambda: phone.state("hfp") == "disconnected" and phone.state("serialPort") == "disconnected")


def removed(world):
    if world.rest.device_named(NAME) is None:
        return True
    device = world.rest.device_named(NAME)
    return (world.rest.request_on("deviceRemovals/", {"device": device["uri"]})
            and eventually(lambda: world.rest.device_named(NAME) is None))


def wireless_android_auto_session(ops, world):
    """One Android Auto session of the Android phone, each step bounded."""
    phone = Phone(world)
    world.bt.pair(NAME, ADDRESS, serial_port_node=NODE)
    if not ops.run("Android phone known", phone.listed):
        return False
    done = ops.run("Android serial port connected", lambda: hands_free_up(phone), limit=LIMIT_S * 2)
    done = ops.run("Android serial port gone", lambda: hands_free_down(phone), limit=LIMIT_S * 2) and done
    return ops.run("Android phone removed", lambda: removed(world), limit=LIMIT_S * 2) and done
