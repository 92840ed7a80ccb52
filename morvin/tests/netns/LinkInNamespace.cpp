// Runs the HiCar USB link's set-up against real kernel parts in a network and mount namespace
// of its own: a scripted phone answers the switch by making the link's interface "wwan0"
// appear; the connect manager's steps give it the head unit's address and announce the head
// unit through a private avahi-daemon (with its own dbus-daemon), which avahi-browse then
// lists. Nothing leaves the namespace: the interface, the sysfs and /run mounts, the bus and
// the daemon end with this process.
//
// Prints "SWITCH <hex>", "ADDRESS <ip -br line>" and "BROWSE <line>" and exits 0; exits 77
// after "SKIP: <reason>" where the machine forbids namespaces, 1 after "FAIL: <reason>".

#include "morvin/impl/ConnectManager.h"
#include "morvin/impl/EngineEvents.h"
#include "morvin/impl/EventManager.h"
#include "morvin/impl/PropertyPool.h"
#include "morvin/impl/usb/NcmSwitchMessage.h"
#include "morvin/impl/usb/UsbManager.h"
#include "morvin/tests/ScriptedUsb.h"
#include "testsupport/ChildProcess.h"
#include "testsupport/PrivateDbus.h"
#include "testsupport/TempDir.h"
#include "testsupport/WaitFor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <vector>

namespace {

using morvin::test::ScriptedUsb;
using zorv::test::ChildProcess;

constexpr const char* kInterface = "wwan0";
constexpr const char* kAddress = "192.168.1.1";
constexpr std::uint16_t kPort = 8080;
constexpr const char* kInstance = "zorv-hicar-test";

[[noreturn]] void finish(int code, const std::string& text)
{
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    std::_Exit(code);
}

// Runs a program to its end; its output, or empty with `ok` false when it failed.
std::string run(const std::string& program, const std::vector<std::string>& args, bool& ok)
{
    ChildProcess child(program, args);
    const auto status = child.waitForExit();
    ok = status && status->exited && status->code == 0;
    std::string output;
    for (const std::string& line : child.lines()) {
        output += line + "\n";
    }
    return output;
}

void enterNamespaces()
{
    if (unshare(CLONE_NEWNET | CLONE_NEWNS) != 0) {
        finish(77, std::string("SKIP: no private network and mount namespace here: ") + std::strerror(errno));
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("sysfs", "/sys", "sysfs", 0, nullptr) != 0 || mount("tmpfs", "/run", "tmpfs", 0, "mode=0755") != 0) {
        finish(77, std::string("SKIP: no private sysfs and /run mounts here: ") + std::strerror(errno));
    }
    mkdir("/run/avahi-daemon", 0755);
    bool ok = false;
    run("/bin/ip", {"link", "set", "lo", "up"}, ok);
}

// The phone's side of the switch: its network function shows up as the link's interface. A
// dummy link where the kernel has the driver, else one end of a virtual Ethernet pair.
int makeLinkInterface()
{
    bool ok = false;
    run("/bin/ip", {"link", "add", kInterface, "type", "dummy"}, ok);
    if (!ok) {
        run("/bin/ip", {"link", "add", kInterface, "type", "veth", "peer", "name", "wwan0-phone"}, ok);
        bool up = false;
        run("/bin/ip", {"link", "set", "wwan0-phone", "up"}, up);
        ok = ok && up;
    }
    return ok ? 0 : -1;
}

// Plays the connecting state: each HICAR_EV_CONNECT_DEVICE runs the next link step.
class ConnectingState : public morvin::IEventSink {
public:
    void notify_event(morvin::CEvent& event) override
    {
        if (event.getEventId() == morvin::HICAR_EV_CONNECT_DEVICE) {
            morvin::CHiCarConnectManager::getInstance().connectToDevice();
        }
    }
};

class Loop : public morvin::CEventManager {
public:
    explicit Loop(morvin::IEventSink* sink) : mSink(sink) {}
    ~Loop() override { Release(); }

protected:
    void CreateStateMachine() override { advise(morvin::kEngineEventGroup, mSink); }

private:
    morvin::IEventSink* mSink;
};

} // namespace

int main()
{
    enterNamespaces();
    zorv::test::PrivateDbus bus;
    zorv::test::TempDir dir;
    const std::string config = dir.file("avahi-daemon.conf");
    std::ofstream(config) << "[server]\nhost-name=zorv-headunit\nuse-ipv4=yes\nuse-ipv6=no\n"
                             "allow-interfaces=" << kInterface << "\nenable-dbus=yes\n"
                             "[wide-area]\nenable-wide-area=no\n"
                             "[publish]\npublish-hinfo=no\npublish-workstation=no\n";
    ChildProcess avahi("/usr/sbin/avahi-daemon", {"-f", config, "--no-drop-root", "--no-chroot", "--no-rlimits",
                                                  "--no-proc-title"});
    if (!avahi.waitForLine("Server startup complete")) {
        finish(1, "FAIL: avahi-daemon did not start: " + avahi.output());
    }

    morvin::CPropertyPool::getInstance().Initialize();
    ConnectingState connecting;
    Loop loop(&connecting);
    loop.Initialize();
    auto usb = std::make_shared<ScriptedUsb>();
    morvin::HicarUsbManager manager(usb, {"/sys/", kInterface, kInstance});
    manager.init(kAddress, kPort);
    manager.registerPluginChangeCallback([](morvin::UsbPlugStatus) {});
    auto phone = usb->attach(0x12D1, 0x107E, "HICAR-PHONE-1");
    std::string switchMessage;
    phone->answer = [&switchMessage](const morvin::test::Transfer& transfer) {
        switchMessage = transfer.data;
        return makeLinkInterface() == 0 ? static_cast<int>(transfer.data.size()) : -1;
    };
    if (!usb->settled() || !manager.isUsbPlugin()) {
        finish(1, "FAIL: the scripted phone was not seen");
    }

    morvin::CHiCarConnectManager& connect = morvin::CHiCarConnectManager::getInstance();
    connect.setUsbManager(&manager);
    connect.updateConnectSubState(morvin::HICAR_CONNECT_SUB_ATTACHED);
    morvin::CEventManager::post(morvin::HICAR_EV_CONNECT_DEVICE, 0, false);

    std::string addressLine;
    const bool addressed = zorv::test::waitFor([&] {
        bool ok = false;
        addressLine = run("/bin/ip", {"-br", "-4", "addr", "show", "dev", kInterface}, ok);
        return ok && addressLine.find(std::string(kAddress) + "/24") != std::string::npos;
    });
    if (!addressed) {
        finish(1, "FAIL: " + std::string(kInterface) + " did not get the address: " + addressLine);
    }
    std::string flags;
    bool ok = false;
    flags = run("/bin/ip", {"link", "show", "dev", kInterface}, ok);
    if (flags.find(",UP") == std::string::npos && flags.find("<UP") == std::string::npos) {
        finish(1, "FAIL: " + std::string(kInterface) + " is not up: " + flags);
    }

    std::string browsed;
    const bool listed = zorv::test::waitFor(
        [&] {
            const std::string output = run("/usr/bin/avahi-browse", {"-rtp", "_nearby._tcp"}, ok);
            std::size_t start = 0;
            while (start < output.size()) {
                const std::size_t end = output.find('\n', start);
                const std::string line = output.substr(start, end - start);
                if (line.rfind("=;", 0) == 0 && line.find(kInstance) != std::string::npos) {
                    browsed = line;
                    return true;
                }
                start = end == std::string::npos ? output.size() : end + 1;
            }
            return false;
        },
        zorv::test::kEventLimit, std::chrono::milliseconds(200));
    if (!listed) {
        finish(1, "FAIL: avahi-browse did not list the service; avahi-daemon said: " + avahi.output());
    }

    std::printf("SWITCH %s\n", morvin::usb::toHexString(reinterpret_cast<const std::uint8_t*>(switchMessage.data()),
                                                         switchMessage.size()).c_str());
    std::printf("ADDRESS %s", addressLine.c_str());
    std::printf("BROWSE %s\n", browsed.c_str());
    std::fflush(stdout);
    connect.setUsbManager(nullptr);
    loop.Release();
    morvin::CPropertyPool::getInstance().Release();
    return 0;
}
