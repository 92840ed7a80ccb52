#!/usr/bin/env python3
"""Writes the uevent fuzzer's seeds: one uevent datagram of each kind the service reads, in the
kernel's form ("action@devpath", then KEY=value records, each ended by a zero byte), and one text of
a device's uevent attribute as the start-up scan reads it. Run from this folder."""
import os

HOST = "/devices/platform/17300000.usb/xhci-hcd.4.auto"


def uevent(action, devpath, records):
    fields = [("ACTION", action), ("DEVPATH", devpath)] + records
    return (action + "@" + devpath + "\0" + "".join(k + "=" + v + "\0" for k, v in fields)).encode()


SEEDS = {
    "device-add": uevent("add", HOST + "/usb1/1-1/1-1.1", [
        ("SUBSYSTEM", "usb"), ("MAJOR", "189"), ("MINOR", "2"), ("DEVNAME", "bus/usb/001/003"),
        ("DEVTYPE", "usb_device"), ("PRODUCT", "5ac/12a8/1101"), ("TYPE", "0/0/0"), ("BUSNUM", "001"),
        ("DEVNUM", "003"), ("SEQNUM", "1201")]),
    "interface-add": uevent("add", HOST + "/usb1/1-1/1-1.1/1-1.1:1.0", [
        ("SUBSYSTEM", "usb"), ("DEVTYPE", "usb_interface"), ("PRODUCT", "5ac/12a8/1101"), ("TYPE", "0/0/0"),
        ("INTERFACE", "6/1/1"), ("MODALIAS", "usb:v05ACp12A8d1101dc00dsc00dp00ic06isc01ip01in00"),
        ("SEQNUM", "1202")]),
    "device-remove": uevent("remove", HOST + "/usb1/1-1/1-1.1", [
        ("SUBSYSTEM", "usb"), ("DEVTYPE", "usb_device"), ("PRODUCT", "5ac/12a8/1101"), ("SEQNUM", "1203")]),
    "overcurrent-change": uevent("change", HOST + "/usb1/1-1", [
        ("SUBSYSTEM", "usb"), ("DEVTYPE", "usb_device"), ("EVENT", "overcurrent"), ("PORT_NUM", "2")]),
    "enumerate-fail": uevent("change", HOST + "/usb1", [
        ("SUBSYSTEM", "usb"), ("DEVTYPE", "usb_device"), ("ENUMERATE", "FAIL")]),
    "udc-change": uevent("change", "/devices/platform/gadget/udc/11201000.usb", [
        ("SUBSYSTEM", "udc"), ("USB_STATE", "CONFIGURED"), ("EVENT", "suspend")]),
    "block-add": uevent("add", HOST + "/usb1/1-1/1-1.2/1-1.2:1.0/host0/target0:0:0/0:0:0:0/block/sda", [
        ("SUBSYSTEM", "block"), ("MAJOR", "8"), ("MINOR", "0"), ("DEVNAME", "sda"), ("DEVTYPE", "disk")]),
    "attribute-text": b"MAJOR=189\nMINOR=2\nDEVNAME=bus/usb/001/003\nDEVTYPE=usb_device\n"
                      b"PRODUCT=5ac/12a8/1101\nTYPE=0/0/0\nBUSNUM=001\nDEVNUM=003\nINTERFACE=6/1/1\n",
}

os.makedirs("uevents", exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join("uevents", name), "wb") as seed:
        seed.write(data)
