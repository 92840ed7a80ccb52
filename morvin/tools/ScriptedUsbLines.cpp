// The engine's USB link on a scripted bus, driven by the host program's command lines.

#include "morvin/tools/ScriptedUsbLines.h"

#include "morvin/impl/EngineSettings.h"
#include "morvin/impl/usb/UsbManager.h"

#include <sstream>

namespace morvin::tools {

ScriptedUsbLines::ScriptedUsbLines() : mBus(std::make_shared<test::ScriptedUsb>())
{
    // The manager and this object share one bus, so a phone attached through command() appears on
    // the bus the manager was given.
    HicarUsbManager::setInstance(std::make_unique<HicarUsbManager>(
        mBus, HicarUsbManager::Settings{sysRoot(), ncmInterfaceName(), mdnsInstanceName()}));
}

bool ScriptedUsbLines::isUsbLine(const std::string& line)
{
    // The space is part of the prefix: "usb attach" matches, a bare "usb" does not.
    return line.rfind("usb ", 0) == 0;
}

std::string ScriptedUsbLines::command(const std::string& line)
{
    std::istringstream in(line);
    std::string usb;
    std::string verb;
    std::string serial;
    in >> usb >> verb;
    if (verb == "attach") {
        unsigned vendor = 0;
        unsigned product = 0;
        // The ids are read into wider integers so that one above 16 bits is refused, not cut
        // short: "12d10" is 0x12d10, above 0xffff.
        if (!(in >> std::hex >> vendor >> product >> serial) || vendor > 0xffff || product > 0xffff) {
            return "error usage: usb attach <vendor> <product> <serial>";
        }
        mAttached[serial] = mBus->attach(static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product), serial);
        return "ok";
    }
    // The serial is read only for "detach"; without one, control falls through to the usage
    // answer.
    if (verb == "detach" && in >> serial) {
        const auto phone = mAttached.find(serial);
        if (phone == mAttached.end()) {
            return "error no phone " + serial + " attached";
        }
        mBus->detach(phone->second);
        mAttached.erase(phone);
        return "ok";
    }
    return "error usage: usb attach <vendor> <product> <serial> | usb detach <serial>";
}

} // namespace morvin::tools
