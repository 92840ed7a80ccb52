#pragma once

// The engine's USB link on a scripted bus, for a program that plays the phone by hand.

#include "morvin/tests/ScriptedUsb.h"

#include <map>
#include <memory>
#include <string>

namespace morvin::tools {

// The engine's USB link on a scripted bus instead of libusb, for a program that plays the phone
// by hand: phones are attached and detached by command lines. Made once, before the engine
// starts, it replaces the process's USB manager (with the engine's settings).
class ScriptedUsbLines {
public:
    ScriptedUsbLines();
    ScriptedUsbLines(const ScriptedUsbLines&) = delete;
    ScriptedUsbLines& operator=(const ScriptedUsbLines&) = delete;

    // True for a line this bus takes ("usb ...").
    static bool isUsbLine(const std::string& line);
    // "usb attach <vendor> <product> <serial>" (ids hexadecimal) or "usb detach <serial>";
    // answers "ok" or "error <why>".
    std::string command(const std::string& line);

private:
    std::shared_ptr<test::ScriptedUsb> mBus;
    std::map<std::string, std::shared_ptr<test::ScriptedPhone>> mAttached;  // by serial
};

} // namespace morvin::tools
