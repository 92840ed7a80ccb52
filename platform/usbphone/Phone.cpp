// The USB phone stand-in: the sysfs tree and uevents of a phone's arrival and removal, and its
// answers to the control transfers of the USB device service.
#include "platform/usbphone/Phone.h"

#include "platform/jorn/tools/ToolText.h"
#include "platform/usbphone/BusLines.h"
#include "platform/usbphone/UsbRecords.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <iterator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace usbphone {

namespace {

constexpr std::uint16_t kApple = 0x05AC;
constexpr std::uint16_t kIPhone = 0x12A8;
constexpr std::uint16_t kGoogle = 0x18D1;
constexpr std::uint16_t kAndroidPhone = 0x4EE2;
constexpr std::uint16_t kAndroidAccessory = 0x2D01;  // accessory mode with ADB
constexpr std::uint16_t kHuawei = 0x12D1;
constexpr std::uint16_t kHiCarPhone = 0x107E;

constexpr std::uint8_t kAoaGetProtocol = 51;
constexpr std::uint8_t kAoaSendString = 52;
constexpr std::uint8_t kAoaStart = 53;
constexpr std::uint8_t kRoleSwitch = 0x51;
constexpr std::uint8_t kCarPlayCapability = 0x53;

constexpr int kErrorNoDevice = -4;  // LIBUSB_ERROR_NO_DEVICE
constexpr int kErrorPipe = -9;      // LIBUSB_ERROR_PIPE: the device stalls a request it does not know

const char* const kDefaultIPhoneSerial = "00008030001A2B3C";
const char* const kDefaultAndroidSerial = "PIXEL1";
const char* const kDefaultHiCarSerial = "MATE1";

// A serial the kernel could show: letters and digits, 1 to 32 of them.
bool soundSerial(const std::string& serial)
{
    if (serial.empty() || serial.size() > 32) {
        return false;
    }
    for (const char c : serial) {
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

std::string hex4(std::uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04x", value);
    return text;
}

std::vector<std::string> wordsOf(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

} // namespace

Phone::Phone(Settings settings) : mSettings(std::move(settings)), mWorker([this] { runLater(); }) {}

Phone::~Phone()
{
    {
        std::lock_guard<std::mutex> lock(mLaterMutex);
        mStopping = true;
    }
    mLaterWake.notify_all();
    mWorker.join();
}

bool Phone::writeHub()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Every port of the hub reports a connection; the service asks it before a mode switch.
    writeSys(kHost + "/zq_hub_port_status", "1\n");
    return std::filesystem::exists(mSettings.sysRoot + kHost + "/zq_hub_port_status");
}

std::string Phone::command(const std::string& line)
{
    const std::size_t space = line.find(' ');
    const std::string name = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
    std::lock_guard<std::mutex> lock(mMutex);
    if (name == "attach") {
        const std::string answer = attach(wordsOf(rest));
        if (answer.compare(0, 11, "error usage") == 0 || answer.compare(0, 14, "error a serial") == 0) {
            note("usbphone: malformed attach dropped: %.80s\n", rest.c_str());
        }
        return answer;
    }
    if (name == "detach" && rest.empty()) {
        return detach();
    }
    if (name == "status" && rest.empty()) {
        return status();
    }
    if (name == "transfers" && rest.empty()) {
        return transfers();
    }
    if (name == "forget" && rest.empty()) {
        mRecord.clear();
        return "ok";
    }
    if (name == "reset-return") {
        const std::string answer = resetReturn(wordsOf(rest));
        if (answer.compare(0, 5, "error") == 0) {
            note("usbphone: malformed reset-return dropped: %.80s\n", rest.c_str());
        }
        return answer;
    }
    if (name == "usb-open") {
        return open(rest);
    }
    if (name == "usb-control") {
        return control(rest);
    }
    if (name == "usb-reset") {
        return reset(rest);
    }
    note("usbphone: unknown command dropped: %.80s\n", line.c_str());
    return "error unknown command (attach iphone|android|hicar [serial], detach, status, transfers, forget, "
           "reset-return MS|never|fail)";
}

std::string Phone::attach(const std::vector<std::string>& words)
{
    static const struct {
        const char* word;
        Kind kind;
        const char* serial;
    } kKinds[] = {{"iphone", Kind::IPhone, kDefaultIPhoneSerial},
                  {"android", Kind::Android, kDefaultAndroidSerial},
                  {"hicar", Kind::HiCar, kDefaultHiCarSerial}};
    const auto* chosen = std::end(kKinds);
    if (!words.empty() && words.size() <= 2) {
        chosen = std::find_if(std::begin(kKinds), std::end(kKinds),
                              [&](const auto& entry) { return words[0] == entry.word; });
    }
    if (chosen == std::end(kKinds)) {
        return "error usage: attach iphone|android|hicar [serial]";
    }
    const Kind kind = chosen->kind;
    const std::string serial = words.size() == 2 ? words[1] : chosen->serial;
    if (!soundSerial(serial)) {
        return "error a serial is 1 to 32 letters and digits";
    }
    if (mDevice.kind != Kind::None) {
        return "error a phone is attached: detach it first";
    }
    // The hub's port reports the phone's connection: the service reads it to tell a phone that
    // left the bus in a role switch (still connected) from one that was unplugged.
    writeSys(kHost + "/zq_hub_port_status", "1\n");
    std::string why;
    if (!plug(kind, serial, why)) {
        return "error " + why;
    }
    return "ok " + mDevice.path;
}

std::string Phone::detach()
{
    if (mDevice.kind == Kind::None) {
        return "error no phone is attached";
    }
    // The phone leaves whether or not the service hears it go (it may be restarting). The hub's
    // port reports no connection from then on, before the kernel's removal, as a hub sees the
    // unplug before the host takes the device away: a service that hears the removal while it
    // waits for a switched phone reads there that the phone was unplugged, and one that waits
    // for a phone off the bus asks it. One already off the bus sent its removal then.
    writeSys(kHost + "/zq_hub_port_status", "0\n");
    bool heard = true;
    if (mDevice.offBus) {
        mDevice = Device{};
    } else {
        heard = unplug();
    }
    return heard ? "ok" : "ok the USB service did not take the removal";
}

std::string Phone::status() const
{
    if (mDevice.kind == Kind::None) {
        return "ok none";
    }
    const char* kind = mDevice.kind == Kind::IPhone           ? "iphone"
                       : mDevice.kind == Kind::Android        ? "android"
                       : mDevice.kind == Kind::HiCar          ? "hicar"
                                                              : "android-accessory";
    return std::string("ok ") + kind + " " + hex4(mDevice.vid) + ":" + hex4(mDevice.pid) + " " + mDevice.serial +
           " port " + std::to_string(mSettings.port) + (mDevice.roleSwitched ? " role-switched" : "") +
           (mDevice.offBus ? " off-bus" : "");
}

std::string Phone::transfers() const
{
    std::string answer = "ok " + std::to_string(mRecord.size());
    for (const std::string& line : mRecord) {
        answer += "\n" + line;
    }
    return answer;
}

bool Phone::matches(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) const
{
    return mDevice.kind != Kind::None && !mDevice.offBus && mDevice.vid == vid && mDevice.pid == pid &&
           port == mSettings.port;
}

std::string Phone::open(const std::string& rest) const
{
    const auto address = parseDeviceAddress(rest);
    if (!address) {
        note("usbphone: malformed usb-open dropped: %.80s\n", rest.c_str());
        return "error usage: usb-open VID PID PORT";
    }
    return matches(address->vid, address->pid, address->port) ? "ok" : kNoSuchDevice;
}

std::string Phone::reset(const std::string& rest)
{
    const auto address = parseDeviceAddress(rest);
    if (!address) {
        note("usbphone: malformed usb-reset dropped: %.80s\n", rest.c_str());
        return "error usage: usb-reset VID PID PORT";
    }
    if (!matches(address->vid, address->pid, address->port)) {
        return answerLine({kErrorNoDevice, ""});
    }
    mRecord.push_back(hex4(address->vid) + ":" + hex4(address->pid) + " reset");
    // The service takes an Android phone off the bus right before its reset; the kernel's
    // removal comes whatever the phone does after the reset.
    takeOffBusIfRemoved();
    if (mResetFails) {
        // A phone pulled out a moment ago, before the host saw it go: the reset finds no device.
        return answerLine({kErrorNoDevice, ""});
    }
    if (mResetReturnMs >= 0) {
        // The phone drops off the bus and enumerates again as it first arrived: a mode switch
        // (accessory mode, the host's role) does not outlive the reset.
        const std::string serial = mDevice.serial;
        const Kind arrivedAs = mDevice.arrivedAs;
        later(
            [this, serial, arrivedAs] {
                std::lock_guard<std::mutex> lock(mMutex);
                if (mDevice.kind == Kind::None || mDevice.serial != serial) {
                    return;  // unplugged meanwhile
                }
                if (!mDevice.offBus) {
                    unplug();
                }
                std::string why;
                if (!plug(arrivedAs, serial, why)) {
                    note("usbphone: the phone's return after the reset was lost: %s\n", why.c_str());
                }
            },
            std::chrono::milliseconds(mResetReturnMs));
    }
    return answerLine({0, ""});
}

std::string Phone::resetReturn(const std::vector<std::string>& words)
{
    constexpr int kLongestMs = 600000;
    if (words.size() == 1 && words[0] == "fail") {
        mResetFails = true;
        return "ok";
    }
    mResetFails = false;
    if (words.size() == 1 && words[0] == "never") {
        mResetReturnMs = -1;
        return "ok";
    }
    if (words.size() == 1 && !words[0].empty() && words[0].size() <= 6 &&
        std::all_of(words[0].begin(), words[0].end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const int ms = std::stoi(words[0]);
        if (ms <= kLongestMs) {
            mResetReturnMs = ms;
            return "ok";
        }
    }
    return "error usage: reset-return MS|never|fail (MS at most 600000)";
}

std::string Phone::control(const std::string& rest)
{
    const auto request = parseControlRequest(rest);
    if (!request) {
        note("usbphone: malformed usb-control dropped: %.80s\n", rest.c_str());
        return "error usage: usb-control VID PID PORT TYPE REQUEST VALUE INDEX LENGTH [HEX]";
    }
    if (!matches(request->vid, request->pid, request->port)) {
        return answerLine({kErrorNoDevice, ""});
    }
    char fields[96];
    std::snprintf(fields, sizeof fields, " type:%02x request:%u value:%u index:%u length:%u data:",
                  request->requestType, request->request, request->value, request->index, request->length);
    mRecord.push_back(hex4(request->vid) + ":" + hex4(request->pid) + fields + jorn::tools::toHex(request->data));

    const bool towardsHost = (request->requestType & 0x80) != 0;
    const std::uint8_t r = request->request;
    switch (mDevice.kind) {
    case Kind::IPhone:
        if (towardsHost && r == kCarPlayCapability && request->length >= 4) {
            return answerLine({4, std::string("\x01\x00\x00\x00", 4)});  // CarPlay supported
        }
        if (!towardsHost && r == kRoleSwitch) {
            // The phone takes the host's role; the hub's port goes to device mode, which the
            // service itself sets in the hub's attributes.
            mDevice.roleSwitched = true;
            return answerLine({0, ""});
        }
        return answerLine({kErrorPipe, ""});
    case Kind::Android:
    case Kind::AndroidAccessory:
    case Kind::HiCar:
        // A HiCar phone is an Android phone too: it tells its accessory protocol. The service
        // switches nothing on it for HiCar (the engine reaches it on its own link).
        if (towardsHost && r == kAoaGetProtocol && request->length >= 2) {
            return answerLine({2, std::string("\x02\x00", 2)});
        }
        if (!towardsHost && r == kAoaSendString) {
            return answerLine({static_cast<int>(request->data.size()), ""});
        }
        if (!towardsHost && r == kAoaStart && mDevice.kind != Kind::AndroidAccessory) {
            // Answered first; then the phone leaves the bus and comes back in accessory mode.
            const std::string serial = mDevice.serial;
            later([this, serial] {
                std::lock_guard<std::mutex> lock(mMutex);
                if ((mDevice.kind != Kind::Android && mDevice.kind != Kind::HiCar) || mDevice.serial != serial) {
                    return;  // unplugged meanwhile
                }
                const Kind arrivedAs = mDevice.arrivedAs;
                unplug();
                std::string why;
                if (!plug(Kind::AndroidAccessory, serial, why)) {
                    note("usbphone: the phone's return in accessory mode was lost: %s\n",
                                 why.c_str());
                    return;
                }
                mDevice.arrivedAs = arrivedAs;
            });
            return answerLine({0, ""});
        }
        return answerLine({kErrorPipe, ""});
    case Kind::None:
        break;
    }
    return answerLine({kErrorNoDevice, ""});
}

void Phone::writeSys(const std::string& path, const std::string& content)
{
    const std::filesystem::path file = mSettings.sysRoot + path;
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    const std::filesystem::path written = file.parent_path() / ("." + file.filename().string() + ".new");
    std::ofstream(written, std::ios::trunc) << content;
    std::filesystem::rename(written, file, error);
}

void Phone::note(const char* format, ...) const
{
    if (mSettings.notes == nullptr) {
        return;
    }
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(mSettings.notes, format, arguments);
    va_end(arguments);
}

bool Phone::send(const std::string& datagram)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (mSettings.ueventSocket.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, mSettings.ueventSocket.c_str(), mSettings.ueventSocket.size());
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const ssize_t sent =
        ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::close(fd);
    return sent == static_cast<ssize_t>(datagram.size());
}

bool Phone::plug(Kind kind, const std::string& serial, std::string& why)
{
        const SysWriter write = [this](const std::string& path, const std::string& content) { writeSys(path, content); };
    Device device;
    device.kind = kind;
    device.arrivedAs = kind;
    device.serial = serial;
    std::vector<std::string> datagrams;
    const std::string port = std::to_string(mSettings.port);
    if (kind == Kind::IPhone) {
        device.vid = kApple;
        device.pid = kIPhone;
        device.interfaces = 2;
        const RecordedUsb recorded = recordDevice(write, port, kApple, kIPhone, 2, "iPhone", serial);
        device.path = recorded.path;
        datagrams.push_back(recorded.uevent);
        datagrams.push_back(recordInterface(write, recorded.path, kApple, kIPhone, 0, "06", 3).uevent);
        datagrams.push_back(recordInterface(write, recorded.path, kApple, kIPhone, 1, "ff", 2, "iAP Interface").uevent);
    } else if (kind == Kind::HiCar) {
        // A Huawei phone as it arrives: one vendor interface, as the Android phone.
        device.vid = kHuawei;
        device.pid = kHiCarPhone;
        device.interfaces = 1;
        const RecordedUsb recorded = recordDevice(write, port, kHuawei, kHiCarPhone, 1, "Mate", serial);
        device.path = recorded.path;
        datagrams.push_back(recorded.uevent);
        datagrams.push_back(recordInterface(write, recorded.path, kHuawei, kHiCarPhone, 0, "ff", 2).uevent);
    } else {
        const bool accessory = kind == Kind::AndroidAccessory;
        device.vid = kGoogle;
        device.pid = accessory ? kAndroidAccessory : kAndroidPhone;
        device.interfaces = accessory ? 2 : 1;
        const RecordedUsb recorded =
            recordDevice(write, port, kGoogle, device.pid, device.interfaces, "Pixel", serial);
        device.path = recorded.path;
        datagrams.push_back(recorded.uevent);
        if (accessory) {
            datagrams.push_back(recordInterface(write, recorded.path, kGoogle, device.pid, 0, "ff", 2,
                                                "Android Accessory Interface")
                                    .uevent);
            datagrams.push_back(
                recordInterface(write, recorded.path, kGoogle, device.pid, 1, "ff", 2, "ADB Interface").uevent);
        } else {
            datagrams.push_back(recordInterface(write, recorded.path, kGoogle, device.pid, 0, "ff", 2).uevent);
        }
    }
    // The kernel's "subsystem" links, which a service's scan of the devices already present reads.
    linkSubsystem(mSettings.sysRoot, device.path);
    for (int number = 0; number < device.interfaces; ++number) {
        linkSubsystem(mSettings.sysRoot, device.path + device.path.substr(device.path.rfind('/')) + ":1." +
                                             std::to_string(number));
    }
    writeSys(device.path + "/busnum", "1\n");
    writeSys(device.path + "/devnum", std::to_string(mNextDeviceNumber++) + "\n");
    for (const std::string& datagram : datagrams) {
        if (!send(datagram)) {
            why = "the USB service does not listen on " + mSettings.ueventSocket + ": " + std::strerror(errno);
            std::error_code error;
            std::filesystem::remove_all(mSettings.sysRoot + device.path, error);
            return false;
        }
    }
    mDevice = device;
    return true;
}

bool Phone::unplug()
{
    bool heard = true;
    for (const std::string& datagram : removalOf(mDevice.path, mDevice.interfaces)) {
        heard = send(datagram) && heard;
    }
    std::error_code error;
    std::filesystem::remove_all(mSettings.sysRoot + mDevice.path, error);
    mDevice = Device{};
    return heard;
}

void Phone::takeOffBusIfRemoved()
{
    const std::string attribute = mSettings.sysRoot + mDevice.path + "/remove";
    std::string written;
    std::getline(std::ifstream(attribute), written);
    if (mDevice.offBus || written != "1") {
        return;
    }
    Device device = mDevice;
    if (!unplug()) {
        note("usbphone: the USB service did not take the removal it asked for\n");
    }
    device.offBus = true;
    device.roleSwitched = false;
    mDevice = device;
}

void Phone::later(std::function<void()> work, std::chrono::milliseconds delay)
{
    {
        std::lock_guard<std::mutex> lock(mLaterMutex);
        const auto due = std::chrono::steady_clock::now() + delay;
        const auto after = std::find_if(mLater.begin(), mLater.end(), [&](const Work& queued) { return queued.due > due; });
        mLater.insert(after, Work{due, std::move(work)});
    }
    mLaterWake.notify_all();
}

void Phone::runLater()
{
    std::unique_lock<std::mutex> lock(mLaterMutex);
    while (true) {
        mLaterWake.wait(lock, [this] { return mStopping || !mLater.empty(); });
        if (mStopping) {
            return;
        }
        if (mLater.front().due > std::chrono::steady_clock::now()) {
            // Woken early by work queued meanwhile (maybe due sooner) or by the end: look again.
            mLaterWake.wait_until(lock, mLater.front().due);
            continue;
        }
        std::function<void()> work = std::move(mLater.front().run);
        mLater.pop_front();
        lock.unlock();
        work();
        lock.lock();
    }
}

} // namespace usbphone
