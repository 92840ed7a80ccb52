// Talks to devices: accessory-mode switches, capability queries, port resets and hub modes.
#include "qorvant/vorsk/src/UDevAccessor.h"

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/src/base/UPort.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libusb.h>

namespace qlm::usb {

namespace {

// Request types of USB control transfers: vendor requests to the device as a whole, 0x40 from host
// to device and 0xC0 from device to host.
constexpr std::uint8_t kVendorOut = 0x40;
constexpr std::uint8_t kVendorIn = 0xC0;
// The three requests of the Android Open Accessory handshake, sent in this order: ask the version,
// send the identifying strings, start accessory mode.
constexpr std::uint8_t kAoaGetProtocol = 51;
constexpr std::uint8_t kAoaSendString = 52;
constexpr std::uint8_t kAoaStart = 53;
constexpr std::uint8_t kCarPlayCapability = 0x53;
constexpr std::uint8_t kMirrorLinkSwitch = 0xF0;
constexpr std::uint8_t kRoleSwitch = 0x51;
constexpr std::uint16_t kAppleRoleSwitchValue = 1;
constexpr std::uint16_t kCarLifeRoleSwitchValue = 0;
constexpr unsigned int kAoaTimeoutMs = 50;

// Names for the log only. Their order must match the string arrays that are sent, since both are
// read with the same index.
const char* const kAoaStringNames[] = {"kAccessoryManufacturerName", "kAccessoryModelName", "kAccessoryDescription",
                                       "kAccessoryVersion",          "kAccessoryURI",       "kAccessorySerialNumber"};
const char* const kCarLifeStringNames[] = {"kCarLifeAccessoryManufacturerName", "kCarLifeAccessoryModelName",
                                           "kCarLifeAccessoryDescription",      "kCarLifeAccessoryVersion",
                                           "kCarLifeAccessoryURI",              "kCarLifeAccessorySerialNumber"};
// Read with the mode as index in ControlZqHub_l, so the entries must stand in the order of the
// mode values.
const char* const kZqHubControlName[] = {"HUB_NONE", "HUB_HOST", "HUB_DEVICE", "HUB_OFF", "HUB_ON"};

// Resolves links and ".." and gives an empty string when the path does not exist or can't be
// resolved; StartRemoveUsb takes empty as a refusal.
std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

} // namespace

UDevAccessor::UDevAccessor() : m_backend(std::make_shared<ULibusbBackend>())
{
    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
}

// The lock makes the exchange wait for a transfer that is under way. After a null backend,
// WithDevice answers each request with its failure value.
void UDevAccessor::SetBackend(std::shared_ptr<UUsbBackend> backend)
{
    std::lock_guard<std::mutex> lock(mLock);
    m_backend = std::move(backend);
}

// Opens the device and runs `work` on it, all under mLock, so transfers and hub writes of
// different threads don't mix. `work` must not call a method that takes mLock itself, as the mutex
// is not recursive. `failure` is returned as it is when the device can't be opened, which lets
// each caller keep its own result codes.
template <typename Work>
int UDevAccessor::WithDevice(std::uint16_t vid, std::uint16_t pid, std::uint8_t port, int failure, Work work)
{
    std::lock_guard<std::mutex> lock(mLock);
    UUsbOpen opened = m_backend ? m_backend->Open(vid, pid, port) : UUsbOpen{nullptr, LIBUSB_ERROR_NOT_SUPPORTED};
    if (!opened.handle) {
        if (opened.error == LIBUSB_ERROR_NO_DEVICE) {
            // Unplugged as it was asked for: a session that ends with the unplug has its port
            // reset asked for while the removal is on its way here, which follows and tells the
            // daemon. The caller's failure answers the request.
            ULOG(kLogNormal, "no device to open: it has left");
        } else {
            ULOG(kLogFailure, "failed to open dev_handle");
        }
        return failure;
    }
    return work(*opened.handle);
}

// Asks for the accessory protocol version, with a second try when the transfer fails or is short.
// The two bytes are little-endian: 02 00 gives 2. Version 0 means that the device has no accessory
// support, so it ends in false without another try.
bool UDevAccessor::GetAOAPProtocol(UUsbHandle& handle, unsigned int timeoutMs)
{
    for (int attempt = 1; attempt <= 2; ++attempt) {
        unsigned char version[2] = {0, 0};
        const int result = handle.ControlTransfer(kVendorIn, kAoaGetProtocol, 0, 0, version, 2, timeoutMs);
        if (result == 2) {
            const int protocol = version[0] | (version[1] << 8);
            ULOG(kLogDetail, "%d try, succeed to get protocol (ver=%d)", attempt, protocol);
            return protocol != 0;
        }
        ULOG(kLogFailure, "%d try, failed to get protocol with the error:%d %s", attempt, result,
             libusb_error_name(result));
    }
    return false;
}

// The terminating zero is sent too: "1.0" goes out as 4 bytes. The text is copied because the
// transfer takes a buffer that is not const. Only a transfer of the full length counts as success.
bool UDevAccessor::SendString(UUsbHandle& handle, std::uint16_t index, const char* text, unsigned int timeoutMs)
{
    const auto length = static_cast<std::uint16_t>(std::strlen(text) + 1);
    std::string copy(text, length);
    return handle.ControlTransfer(kVendorOut, kAoaSendString, 0, index,
                                  reinterpret_cast<unsigned char*>(copy.data()), length, timeoutMs) == length;
}

// Sends the six strings with their positions as the protocol's string indexes 0 to 5. The serial
// must be filled before, which StartAoapHandshake sees to.
bool UDevAccessor::IdentifyInformation(UUsbHandle& handle)
{
    const char* const strings[] = {kAccessoryManufacturerName, kAccessoryModelName, kAccessoryDescription,
                                   kAccessoryVersion,          kAccessoryURI,       m_accessory_serial.c_str()};
    ULOG(kLogDetail, "accessory serial number:%s", m_accessory_serial.c_str());
    // A phone that drops one string gets the whole sequence once more.
    for (int pass = 0; pass < 2; ++pass) {
        // The first string that fails ends the pass, and the next pass begins again at index 0
        // rather than at the failed string.
        bool complete = true;
        for (std::uint16_t index = 0; index < 6 && complete; ++index) {
            if (!SendString(handle, index, strings[index], kAoaTimeoutMs)) {
                ULOG(kLogFailure, "failed to Send %s", kAoaStringNames[index]);
                complete = false;
            }
        }
        if (complete) {
            return true;
        }
    }
    return false;
}

// The request carries no data, so a transfer that went through returns 0. A failure here gives 2,
// apart from the 3 of the steps before it.
int UDevAccessor::StartAccessoryMode(UUsbHandle& handle)
{
    if (handle.ControlTransfer(kVendorOut, kAoaStart, 0, 0, nullptr, 0, kAoaTimeoutMs) != 0) {
        ULOG(kLogFailure, "failed to Send ACCESSORY_START");
        return 2;
    }
    return 0;
}

// Runs inside WithDevice, with mLock held, which MakeAccessorySerial counts on because it changes
// the serial without locking. Returns 0 when accessory mode was requested, 3 when the version or
// the strings failed, and 2 when the start request failed.
int UDevAccessor::StartAoapHandshake(UUsbHandle& handle)
{
    if (m_accessory_serial.empty()) {
        MakeAccessorySerial();
    }
    if (!GetAOAPProtocol(handle, kAoaTimeoutMs)) {
        return 3;
    }
    if (!IdentifyInformation(handle)) {
        return 3;
    }
    return StartAccessoryMode(handle);
}

int UDevAccessor::StartAOAP(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    // Steps of a mode change, whose request and result the port's state lines tell.
    ULOG(kLogDetail, "v:%x p:%x port:%d", vid, pid, port);
    // Ids of a device that is in accessory mode already, so 1 is returned without opening it. The
    // mask ignores bits 0 and 2, which lets 2D00, 2D01, 2D04 and 2D05 match, while 2D02 keeps bit
    // 1 and does not.
    if (vid == 0x18D1 && (pid & ~0x0005) == 0x2D00) {
        return 1;
    }
    return WithDevice(vid, pid, port, 3, [this](UUsbHandle& handle) { return StartAoapHandshake(handle); });
}

// The same sequence as the AOAP handshake with the CarLife strings, a fixed serial among them.
// There is no second pass: the first string that fails gives -1. The strings and the start request
// use kControlTimeoutMs instead of the short kAoaTimeoutMs.
int UDevAccessor::StartCarLifeAccessoryMode(UUsbHandle& handle)
{
    if (!GetAOAPProtocol(handle, kAoaTimeoutMs)) {
        ULOG(kLogFailure, "failed to getAOAPProtocol");
        return -1;
    }
    const char* const strings[] = {kCarLifeAccessoryManufacturerName, kCarLifeAccessoryModelName,
                                   kCarLifeAccessoryDescription,      kCarLifeAccessoryVersion,
                                   kCarLifeAccessoryURI,              kCarLifeAccessorySerialNumber};
    for (std::uint16_t index = 0; index < 6; ++index) {
        if (!SendString(handle, index, strings[index], kControlTimeoutMs)) {
            ULOG(kLogFailure, "failed to Send %s", kCarLifeStringNames[index]);
            return -1;
        }
    }
    if (handle.ControlTransfer(kVendorOut, kAoaStart, 0, 0, nullptr, 0, kControlTimeoutMs) != 0) {
        ULOG(kLogFailure, "failed to Send ACCESSORY_START");
        return -1;
    }
    return 0;
}

int UDevAccessor::StartCarLifeAOAP(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    ULOG(kLogDetail, "v:%x p:%x port:%d", vid, pid, port);
    return WithDevice(vid, pid, port, -1, [this](UUsbHandle& handle) { return StartCarLifeAccessoryMode(handle); });
}

// Returns 0 when the device took the request, the negative libusb error when it did not, and -1
// when it could not be opened.
int UDevAccessor::StartMirrorLink(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return WithDevice(vid, pid, port, -1, [](UUsbHandle& handle) {
        const int result = handle.ControlTransfer(kVendorOut, kMirrorLinkSwitch, 0x0101, 0x1004, nullptr, 0,
                                                  kControlTimeoutMs);
        if (result != 0) {
            ULOG(kLogFailure, "error in %d,%s", result, libusb_error_name(result));
        }
        return result;
    });
}

// Sends the one request behind both role switches; `value` tells them apart, 1 for CarPlay and 0
// for CarLife. `withName` only adds the error's name to the log line. The result is 0 on success,
// as no data goes with the request.
int UDevAccessor::SendRoleSwitch(std::uint16_t vid, std::uint16_t pid, std::uint8_t port, std::uint16_t value,
                                 bool withName)
{
    ULOG(kLogNormal, "v:%x p:%x usb_path:%d", vid, pid, port);
    return WithDevice(vid, pid, port, -1, [value, withName](UUsbHandle& handle) {
        const int result = handle.ControlTransfer(kVendorOut, kRoleSwitch, value, 0, nullptr, 0, kControlTimeoutMs);
        if (result < 0 && withName) {
            ULOG(kLogFailure, "fail to send role switch packet[%d][%s]", result, libusb_error_name(result));
        } else if (result < 0) {
            ULOG(kLogFailure, "fail to send role switch packet[%d]", result);
        }
        return result;
    });
}

int UDevAccessor::RequestRoleSwitch(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return SendRoleSwitch(vid, pid, port, kAppleRoleSwitchValue, false);
}

int UDevAccessor::RequestCarLifeRoleSwitch(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return SendRoleSwitch(vid, pid, port, kCarLifeRoleSwitchValue, true);
}

// Second half of a role switch: the hub port turns only after the phone has accepted, and a failed
// request is passed through with the hub untouched. On a hub that does not have two ports nothing
// is switched and the phone's success stands as 0.
int UDevAccessor::HubToDeviceMode(int switchResult, std::uint8_t port)
{
    if (switchResult != 0) {
        return switchResult;
    }
    if (UPort::m_hub_max_port.load() != 2) {
        ULOG(kLogFailure, "not 2 port hub");
        return 0;
    }
    ULOG(kLogNormal, "hub to device mode !!");
    return ControlZqHub(HUB_DEVICE, port);
}

// The inner call finishes first and has let go of mLock by then, so ControlZqHub can take it again
// without a deadlock.
int UDevAccessor::StartCarplay(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return HubToDeviceMode(RequestRoleSwitch(vid, pid, port), port);
}

int UDevAccessor::StartCarLife(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return HubToDeviceMode(RequestCarLifeRoleSwitch(vid, pid, port), port);
}

// Returns 1 when the device answers the version request with both bytes, 2 when it does not, and 0
// when it could not be opened. The version itself is only logged.
int UDevAccessor::DiscernAACapability(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return WithDevice(vid, pid, port, 0, [](UUsbHandle& handle) {
        unsigned char version[2] = {0, 0};
        const int result = handle.ControlTransfer(kVendorIn, kAoaGetProtocol, 0, 0, version, 2, kControlTimeoutMs);
        if (result == 2) {
            ULOG(kLogDetail, "succeed to get protocol (ver=%d)", version[0] | (version[1] << 8));
            return 1;
        }
        ULOG(kLogNormal, "not support, failed to get protocol with the error:%d,%s", result, libusb_error_name(result));
        return 2;
    });
}

// Returns 1 for a device that reports the capability, 2 for one that answers otherwise, and 0 when
// it could not be asked.
int UDevAccessor::DiscernCPCapability(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return WithDevice(vid, pid, port, 0, [](UUsbHandle& handle) {
        unsigned char data[4] = {0, 0, 0, 0};
        const int result = handle.ControlTransfer(kVendorIn, kCarPlayCapability, 0, 0, data, 4, kControlTimeoutMs);
        if (result == LIBUSB_ERROR_NO_DEVICE) {
            // Unplugged while it was asked: its removal's uevent follows.
            ULOG(kLogNormal, "no device for the control transfer: it has left");
            return 0;
        }
        if (result < 0) {
            ULOG(kLogFailure, "fail to send control transfer");
            return 0;
        }
        // Little-endian: 01 00 00 00 gives 1, the one value taken as support. The buffer starts at
        // zero, so bytes that a short answer leaves out count as 0.
        const std::uint32_t value = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                    (static_cast<std::uint32_t>(data[2]) << 16) |
                                    (static_cast<std::uint32_t>(data[3]) << 24);
        if (value == 1) {
            ULOG(kLogDetail, "support, data[%u]", value);
            return 1;
        }
        ULOG(kLogNormal, "not support, data[%u]", value);
        return 2;
    });
}

// Sends the same request as StartMirrorLink, but the outcome goes to the log alone: the result is
// 0 in each case.
int UDevAccessor::DiscernMLCapability(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    WithDevice(vid, pid, port, 0, [](UUsbHandle& handle) {
        const int result = handle.ControlTransfer(kVendorOut, kMirrorLinkSwitch, 0x0101, 0x1004, nullptr, 0,
                                                  kControlTimeoutMs);
        if (result != 0) {
            ULOG(kLogFailure, "error in %d,%s", result, libusb_error_name(result));
        } else {
            ULOG(kLogNormal, "status[%d]", result);
        }
        return 0;
    });
    return 0;
}

int UDevAccessor::ResetPort(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    ULOG(kLogDetail, "port%d vid:%x pid:%x", port, vid, pid);
    return WithDevice(vid, pid, port, -1, [](UUsbHandle& handle) {
        const int result = handle.ResetDevice();
        ULOG(kLogDetail, "reset result [%d]", result);
        // libusb answers a reset with this code when the device has to be enumerated anew and the
        // handle is no longer valid. The reset did take place, so it counts as success.
        if (result == LIBUSB_ERROR_NOT_FOUND) {
            ULOG(kLogNormal, "if ret is -5(not found), make success");
            return 0;
        }
        return result;
    });
}

// Restarts a device without a vendor or product id, by unbinding it from the kernel's usb driver
// and binding it again. Port 3 is written as "1-1.3" and a newline.
int UDevAccessor::ResetPortGeneral(std::uint8_t port)
{
    ULOG(kLogNormal, "port%d", port);
    const std::string device = "1-1." + std::to_string(port) + "\n";
    {
        // The inner block frees the lock before the sleep, so other requests are not held up for a
        // second. A failed unbind is logged and the bind is tried all the same; the bind alone
        // decides the result.
        std::lock_guard<std::mutex> lock(mLock);
        if (!UFile::WriteData(UPaths::Sys() + "/bus/usb/drivers/usb/unbind", device.c_str())) {
            ULOG(kLogFailure, "error in str_off %d %s", port, std::strerror(errno));
        }
    }
    UClock::Get()->SleepMs(1000);
    std::lock_guard<std::mutex> lock(mLock);
    if (!UFile::WriteData(UPaths::Sys() + "/bus/usb/drivers/usb/bind", device.c_str())) {
        ULOG(kLogFailure, "error in str_on %d %s", port, std::strerror(errno));
        return -1;
    }
    return 0;
}

// Each ControlZqHub call locks for itself, which leaves mLock free during the pause. The result is
// that of switching on; a failed switch off does not end the sequence, so the port is still told
// to turn on.
int UDevAccessor::HubOffOn(std::uint8_t port)
{
    ControlZqHub(HUB_OFF, port);
    UClock::Get()->SleepMs(1000);
    return ControlZqHub(HUB_ON, port);
}

// On a two-port hub the port is switched off and on, and the ids are not used; on others the
// device with these ids is reset through libusb. The CarPlay, CarLife and HC resets share this
// choice.
int UDevAccessor::StartAAPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return UPort::m_hub_max_port.load() == 2 ? HubOffOn(port) : ResetPort(vid, pid, port);
}

int UDevAccessor::StartCPPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return StartAAPortReset(vid, pid, port);
}

int UDevAccessor::StartCLPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return StartAAPortReset(vid, pid, port);
}

int UDevAccessor::StartHCPortReset(std::uint16_t vid, std::uint16_t pid, std::uint8_t port)
{
    return StartAAPortReset(vid, pid, port);
}

// There are no ids here to open a device with, so hubs without two ports take the unbind and bind
// way instead of ResetPort.
int UDevAccessor::StartMLPortReset(std::uint8_t port)
{
    return UPort::m_hub_max_port.load() == 2 ? HubOffOn(port) : ResetPortGeneral(port);
}

int UDevAccessor::StartIapPortReset(std::uint8_t port)
{
    return StartMLPortReset(port);
}

// Takes a device off the bus through its sysfs "remove" attribute. A given devpath wins over the
// port number, which then serves no purpose. Returns 0 when the write succeeded and -1 otherwise.
int UDevAccessor::StartRemoveUsb(std::uint8_t port, const char* devpath)
{
    const std::string host = UPaths::Sys() + UPort::GetBoardHostPath();
    std::string device;
    if (devpath != nullptr) {
        device = UPaths::Sys() + devpath;
    } else if (port >= 1 && port <= 9) {
        device = host + "/usb1/1-1/1-1." + std::to_string(port);
    } else if (port >= 10 && port <= 99) {
        // Two digits name a device behind a further hub: the units are the port on the first hub,
        // the tens the port on the second. Port 23 gives units 3 and tens 2, hence
        // "1-1.3/1-1.3.2".
        const int units = port % 10;
        const int tens = port / 10;
        device = host + "/usb1/1-1/1-1." + std::to_string(units) + "/1-1." + std::to_string(units) + "." +
                 std::to_string(tens);
    } else {
        ULOG(kLogFailure, "port:%d is invalid", port);
        return -1;
    }
    // Only a device below the board's own USB host is ever taken off the bus, whatever path
    // the request names (no "..", no link out of it).
    const std::string resolvedHost = realPath(host);
    const std::string resolvedDevice = realPath(device);
    // The slash belongs to the comparison: without it a sibling whose name merely starts like the
    // host's, such as "usb2" beside "usb", would match. The host itself is refused too, as it has
    // nothing after its name. A path that does not resolve is empty and ends here as well.
    if (resolvedHost.empty() || resolvedDevice.empty() ||
        resolvedDevice.compare(0, resolvedHost.size() + 1, resolvedHost + "/") != 0) {
        ULOG(kLogFailure, "refused to remove %s: not a device below the board's USB host", device.c_str());
        return -1;
    }
    const std::string attribute = resolvedDevice + "/remove";
    ULOG(kLogDetail, "%s", attribute.c_str());
    // Only the write needs the lock; the paths above are worked out without it.
    std::lock_guard<std::mutex> lock(mLock);
    if (!UFile::WriteNumber(attribute, 1)) {
        ULOG(kLogFailure, "error in remove %s", std::strerror(errno));
        return -1;
    }
    return 0;
}

// The name must begin with a slash, since it is appended directly to the board's host path.
std::string UDevAccessor::HubAttribute(const char* name) const
{
    return UPaths::Sys() + UPort::GetBoardHostPath() + name;
}

// Chooses the port that the next hub attribute refers to. The caller must hold mLock from here
// until it has used that attribute, or another thread could select a different port in between.
int UDevAccessor::WritePortSel_l(std::uint8_t port)
{
    if (!UFile::WriteNumber(HubAttribute("/port_sel"), port)) {
        ULOG(kLogFailure, "error in port_sel %d %s", port, std::strerror(errno));
        return -1;
    }
    return 0;
}

// Needs mLock held, like WritePortSel_l. The range check comes first because the mode is the index
// into the names in the log line below; it turns HUB_NONE away too. If the port can't be selected,
// the mode is not written, as it would reach whichever port was selected before.
int UDevAccessor::ControlZqHub_l(int mode, std::uint8_t port)
{
    if (mode < HUB_HOST || mode > HUB_ON) {
        ULOG(kLogUnexpected, "unknown mode:%d", mode);
        return -1;
    }
    ULOG(kLogNormal, "port%d mode:%s", port, kZqHubControlName[mode]);
    if (WritePortSel_l(port) != 0) {
        return -1;
    }
    if (!UFile::WriteNumber(HubAttribute("/zq_hub_control"), mode)) {
        ULOG(kLogFailure, "error in zq_hub_control %d %s", mode, std::strerror(errno));
        return -1;
    }
    return 0;
}

// The locking entry to ControlZqHub_l, for callers that don't hold mLock.
int UDevAccessor::ControlZqHub(int mode, std::uint8_t port)
{
    std::lock_guard<std::mutex> lock(mLock);
    return ControlZqHub_l(mode, port);
}

// Selects the port and writes the test mode under one lock. The mode is written as given, without
// a range check.
int UDevAccessor::ControlTestMode(int mode, std::uint8_t port)
{
    ULOG(kLogNormal, "port%d mode:%d", port, mode);
    std::lock_guard<std::mutex> lock(mLock);
    if (WritePortSel_l(port) != 0) {
        return -1;
    }
    if (!UFile::WriteNumber(HubAttribute("/testmode"), mode)) {
        ULOG(kLogFailure, "error in testmode %d %s", mode, std::strerror(errno));
        return -1;
    }
    return 0;
}

int UDevAccessor::StartEyePattern(std::uint8_t port, bool on)
{
    return ControlTestMode(on ? TESTMODE_PACKET : TESTMODE_OFF, port);
}

// The mode goes on to ControlZqHub unchanged, so the HUB_MODE values must number the modes as the
// HUB values do.
int UDevAccessor::StartHubMode(std::uint8_t port, E_HUB_MODE mode)
{
    if (mode < HUB_MODE_HOST || mode > HUB_MODE_ON) {
        ULOG(kLogUnexpected, "unknown mode:%d", mode);
        return -1;
    }
    return ControlZqHub(mode, port);
}

// Writing 1 turns the hub's supply off and 0 turns it on. A failure is only logged, and the second
// write is made even if the first failed, so that the hub is not left without power.
void UDevAccessor::ResetHubPower()
{
    ULOG(kLogNormal, "hub 5v off and on");
    const std::string gpio = UPaths::Sys() + "/class/gpio/gpio70/value";
    if (!UFile::WriteNumber(gpio, 1)) {
        ULOG(kLogFailure, "error in hub_off %s", std::strerror(errno));
    }
    UClock::Get()->SleepMs(500);
    if (!UFile::WriteNumber(gpio, 0)) {
        ULOG(kLogFailure, "error in hub_on %s", std::strerror(errno));
    }
}

// The port must be selected before the status is read, and both happen under one lock so that the
// answer belongs to this port. 0 is disconnected and 1 connected; other values, like a failed
// selection, give the NONE status.
int UDevAccessor::DiscernPortStatus(std::uint8_t port)
{
    std::lock_guard<std::mutex> lock(mLock);
    if (WritePortSel_l(port) != 0) {
        return E_HUB_PORT_STATUS_NONE;
    }
    const std::uint32_t status = UString::GetInterfaceValue(UPort::GetBoardHostPath(), "/zq_hub_port_status");
    if (status == 0) {
        ULOG(kLogDetail, "E_HUB_PORT_STATUS_DISCONNECTED");
        return E_HUB_PORT_STATUS_DISCONNECTED;
    }
    if (status == 1) {
        ULOG(kLogDetail, "E_HUB_PORT_STATUS_CONNECTED");
        return E_HUB_PORT_STATUS_CONNECTED;
    }
    ULOG(kLogFailure, "error in zq_hub_port_status port:%d", port);
    return E_HUB_PORT_STATUS_NONE;
}

// Fills m_accessory_serial from the saved file or, failing that, with a new random one. It does
// not lock, so the caller must hold mLock.
void UDevAccessor::MakeAccessorySerial()
{
    const std::string file = UPaths::DataDir() + kAccessorySerialFileName;
    // 16 characters and a terminating zero; the buffer starts at zero, so the text read from the
    // file is terminated.
    char serial[17] = {};
    if (UFile::ReadData(file, serial, 16)) {
        m_accessory_serial = serial;
        ULOG(kLogNormal, "read accessory_serial:%s", serial);
        return;
    }
    unsigned char random[8];
    if (!UFile::ReadData(UPaths::Random(), reinterpret_cast<char*>(random), sizeof random)) {
        ULOG(kLogUnexpected, "failed to read the random, so default serial number");
        // The default is kept in memory but not saved, so a later process tries for a random
        // serial again.
        m_accessory_serial = kAccessorySerialNumber;
        return;
    }
    // Each byte becomes two hex digits: 0A F3 gives "0AF3". The size 3 leaves room for the zero
    // that snprintf adds, which the next byte's digits overwrite; the last one lands at index 16.
    for (std::size_t i = 0; i < sizeof random; ++i) {
        std::snprintf(serial + 2 * i, 3, "%02X", random[i]);
    }
    m_accessory_serial = serial;
    ULOG(kLogNormal, "new accessory_serial:%s", serial);
    // If saving fails, the new serial still serves in this process.
    if (!UFile::WriteData(file, serial, 16)) {
        ULOG(kLogFailure, "writedata error");
    }
}

// Clears the serial in memory and on disk together: with the file left in place, the next
// handshake would read the old serial back. The next StartAoapHandshake finds it empty and makes
// another.
void UDevAccessor::ClearAccessorySerial()
{
    ULOG(kLogNormal, "clear accessory serial");
    std::lock_guard<std::mutex> lock(mLock);
    m_accessory_serial.clear();
    if (UFile::RemoveFile(UPaths::DataDir() + kAccessorySerialFileName) != 0) {
        ULOG(kLogUnexpected, "failed to remove the accessory serial file");
    }
}

// Returns a copy made under the lock, since a handshake on another thread may change the string.
// It is empty between ClearAccessorySerial and the next handshake.
std::string UDevAccessor::GetAccessorySerial() const
{
    std::lock_guard<std::mutex> lock(mLock);
    return m_accessory_serial;
}

} // namespace qlm::usb
