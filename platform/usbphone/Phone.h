#pragma once
// A phone on the head unit's USB port, played for a running USB device service: it writes the
// device's sysfs tree, sends the kernel's uevents to the service's uevent socket and answers the
// control transfers that the service's scripted back end forwards to it (BusLines.h).

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace usbphone {

struct Settings {
    std::string sysRoot;       // the sysfs root the service reads (VORSK_SYS_ROOT)
    std::string ueventSocket;  // the service's uevent socket (VORSK_UEVENT_SOCKET)
    std::uint8_t port = 1;     // the phone's port on the head unit's hub
    std::FILE* notes = stderr; // where dropped lines and lost returns are told; null: nowhere
};

// The phone. Its commands (README.md) arrive as lines from any thread; each runs whole before
// the next. A phone in accessory mode comes back on the bus after it answered the switch, and a
// reset phone after the delay a test chose, as a real one does, on the phone's own thread.
class Phone {
public:
    explicit Phone(Settings settings);
    ~Phone();
    Phone(const Phone&) = delete;
    Phone& operator=(const Phone&) = delete;

    // One command line, control or bus; the answer starts with "ok" or "error".
    std::string command(const std::string& line);

    // The hub's own attributes, as the kernel shows them before any phone is plugged in.
    bool writeHub();

private:
    enum class Kind { None, IPhone, Android, AndroidAccessory, HiCar };
    struct Device {
        Kind kind = Kind::None;
        Kind arrivedAs = Kind::None;  // what it was when plugged in, before any mode switch
        std::uint16_t vid = 0;
        std::uint16_t pid = 0;
        std::string serial;
        std::string path;  // below the sysfs root
        int interfaces = 0;
        bool roleSwitched = false;
        // Taken off the bus by the service (its "remove" attribute) and not back yet: its tree
        // and removal are gone, the port still reports the phone's connection.
        bool offBus = false;
    };

    std::string attach(const std::vector<std::string>& words);
    std::string detach();
    std::string status() const;
    std::string transfers() const;
    std::string open(const std::string& rest) const;
    std::string control(const std::string& rest);
    std::string reset(const std::string& rest);
    std::string resetReturn(const std::vector<std::string>& words);

    // Writes the device and its interfaces and sends their uevents; false when the service does
    // not take them (the tree is removed again then).
    bool plug(Kind kind, const std::string& serial, std::string& why);
    // Sends the removal uevents and removes the tree; false when the service did not take them.
    bool unplug();
    // Whether the service wrote 1 to the device's "remove" attribute; the kernel takes such a
    // device off the bus: its removal is sent and its tree removed, the phone stays plugged in.
    void takeOffBusIfRemoved();
    bool send(const std::string& datagram);
    // Replaces the file whole, as the kernel shows an attribute: a reader never sees it empty.
    void writeSys(const std::string& path, const std::string& content);
    void note(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool matches(std::uint16_t vid, std::uint16_t pid, std::uint8_t port) const;
    void later(std::function<void()> work, std::chrono::milliseconds delay = std::chrono::milliseconds(0));
    void runLater();

    const Settings mSettings;
    mutable std::mutex mMutex;
    Device mDevice;
    int mNextDeviceNumber = 5;
    std::vector<std::string> mRecord;
    // How long a reset phone stays away before it enumerates again; negative: it never does.
    int mResetReturnMs = -1;
    // The next resets fail as for a phone already gone ("reset-return fail").
    bool mResetFails = false;

    std::mutex mLaterMutex;
    std::condition_variable mLaterWake;
    struct Work {
        std::chrono::steady_clock::time_point due;
        std::function<void()> run;
    };
    std::deque<Work> mLater;  // in the order it is due
    bool mStopping = false;
    std::thread mWorker;
};

} // namespace usbphone
