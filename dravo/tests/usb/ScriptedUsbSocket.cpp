// Linked into the test build dravo_on_scripted_usb: the real engine's USB link runs on a scripted
// bus whose phones a test or a shell attaches through the control socket that HICAR_USB_SOCKET
// names ("usb attach 12d1 107e SERIAL", "usb detach SERIAL"; answers "ok" or "error <why>").
#include "common/ControlLineSocket.h"
#include "common/Settings.h"
#include "morvin/tools/ScriptedUsbLines.h"

namespace {

[[maybe_unused]] const bool gScriptedUsb = [] {
    const std::string name = zorv::setting("HICAR_USB_SOCKET", "");
    if (name.empty()) {
        return false;
    }
    // Both live as long as the process: the engine's USB thread uses the bus to its end.
    auto* usb = new morvin::tools::ScriptedUsbLines();
    auto* socket = new zorv::ControlLineSocket();
    return socket->start(name, [usb](const std::string& line) { return usb->command(line); });
}();

} // namespace
