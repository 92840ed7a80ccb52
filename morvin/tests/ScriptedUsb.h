#pragma once

// Test helper: a phone on the scripted USB bus.

#include "morvin/impl/usb/UsbBackend.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace morvin::test {

constexpr int kUsbErrorNotFound = -5;
constexpr int kUsbErrorTimeout = -7;

struct Transfer {
    std::uint8_t requestType;
    std::uint8_t request;
    std::uint16_t value;
    std::uint16_t index;
    std::string data;
    unsigned int timeoutMs;
};

// A phone on the scripted bus: what it answers, and every control transfer it received.
struct ScriptedPhone {
    usb::UsbDescriptor descriptor;
    std::string serial;          // its serial-number string
    int openResult = 0;
    int claimResult = 0;
    // Answers one transfer; by default the whole length moves.
    std::function<int(const Transfer&)> answer;
    std::vector<Transfer> transfers;
    int claims = 0;  // successful ones
    int releases = 0;
};

// libusb played by the test: a bus of scripted phones whose arrivals and departures the test
// causes; hot-plug callbacks run on the thread that handles events, as with libusb.
class ScriptedUsb : public usb::CUsbBackend {
public:
    int init() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++inits;
        return initResult;
    }
    void exit() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        ++exits;
    }
    int registerHotplug(HotplugCallback callback) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCallback = std::move(callback);
        for (const auto& phone : mPhones) {  // the devices present, as arrivals
            mPending.push_back({usb::UsbHotplugEvent::Arrived, phone});
        }
        mChanged.notify_all();
        return 0;
    }
    void deregisterHotplug() override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCallback = nullptr;
    }
    int handleEvents(int timeoutMs) override
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !mPending.empty(); });
        while (!mPending.empty() && mCallback) {
            const auto [event, phone] = mPending.front();
            mPending.pop_front();
            HotplugCallback callback = mCallback;
            mBusy = true;
            lock.unlock();
            Device device(*this, phone);
            callback(event, device);
            lock.lock();
            mBusy = false;
            ++mHandled;
        }
        mChanged.notify_all();
        return 0;
    }
    int listDevices(std::vector<std::unique_ptr<usb::CUsbDevice>>& devices) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& phone : mPhones) {
            devices.push_back(std::make_unique<Device>(*this, phone));
        }
        return 0;
    }
    int openDevice(std::uint16_t vendorId, std::uint16_t productId, std::unique_ptr<usb::CUsbHandle>& handle) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const auto& phone : mPhones) {
            if (phone->descriptor.vendorId == vendorId && phone->descriptor.productId == productId) {
                handle = std::make_unique<Handle>(*this, phone);
                return 0;
            }
        }
        return kUsbErrorNotFound;
    }

    // The test's side: phones come and go.
    std::shared_ptr<ScriptedPhone> attach(std::uint16_t vendorId, std::uint16_t productId, const std::string& serial)
    {
        auto phone = std::make_shared<ScriptedPhone>();
        phone->descriptor = {vendorId, productId, 0x0210, static_cast<std::uint8_t>(serial.empty() ? 0 : 3)};
        phone->serial = serial;
        std::lock_guard<std::mutex> lock(mMutex);
        mPhones.push_back(phone);
        if (mCallback) {
            mPending.push_back({usb::UsbHotplugEvent::Arrived, phone});
            mChanged.notify_all();
        }
        return phone;
    }
    void detach(const std::shared_ptr<ScriptedPhone>& phone)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mPhones.erase(std::remove(mPhones.begin(), mPhones.end(), phone), mPhones.end());
        if (mCallback) {
            mPending.push_back({usb::UsbHotplugEvent::Left, phone});
            mChanged.notify_all();
        }
    }
    // Waits until every arrival and departure so far has been handled.
    bool settled()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        return mChanged.wait_for(lock, std::chrono::seconds(120), [this] { return mPending.empty() && !mBusy; });
    }
    std::size_t handled()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mHandled;
    }
    bool hotplugRegistered()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<bool>(mCallback);
    }

    int initResult = 0;
    int inits = 0;
    int exits = 0;

private:
    class Handle : public usb::CUsbHandle {
    public:
        Handle(ScriptedUsb& bus, std::shared_ptr<ScriptedPhone> phone) : mBus(bus), mPhone(std::move(phone)) {}
        int claimInterface(int) override
        {
            std::lock_guard<std::mutex> lock(mBus.mMutex);
            mPhone->claims += mPhone->claimResult == 0;
            return mPhone->claimResult;
        }
        int releaseInterface(int) override
        {
            std::lock_guard<std::mutex> lock(mBus.mMutex);
            ++mPhone->releases;
            return 0;
        }
        int controlTransfer(std::uint8_t requestType, std::uint8_t request, std::uint16_t value, std::uint16_t index,
                            unsigned char* data, std::uint16_t length, unsigned int timeoutMs) override
        {
            std::lock_guard<std::mutex> lock(mBus.mMutex);
            Transfer transfer{requestType, request, value, index,
                              std::string(reinterpret_cast<const char*>(data), length), timeoutMs};
            mPhone->transfers.push_back(transfer);
            return mPhone->answer ? mPhone->answer(transfer) : length;
        }
        int deviceDescriptor(usb::UsbDescriptor& descriptor) override
        {
            descriptor = mPhone->descriptor;
            return 0;
        }
        int stringAscii(std::uint8_t, std::string& text, int maxLength) override
        {
            text = mPhone->serial.substr(0, static_cast<std::size_t>(maxLength));
            return static_cast<int>(text.size());
        }

    private:
        ScriptedUsb& mBus;
        std::shared_ptr<ScriptedPhone> mPhone;
    };

    class Device : public usb::CUsbDevice {
    public:
        Device(ScriptedUsb& bus, std::shared_ptr<ScriptedPhone> phone) : mBus(bus), mPhone(std::move(phone)) {}
        int descriptor(usb::UsbDescriptor& descriptor) override
        {
            descriptor = mPhone->descriptor;
            return 0;
        }
        int open(std::unique_ptr<usb::CUsbHandle>& handle) override
        {
            if (mPhone->openResult != 0) {
                return mPhone->openResult;
            }
            handle = std::make_unique<Handle>(mBus, mPhone);
            return 0;
        }

    private:
        ScriptedUsb& mBus;
        std::shared_ptr<ScriptedPhone> mPhone;
    };

    // Guards the bus's state, counts and callback for mChanged: the test's thread scripts the
    // phone, the engine's threads call the backend.
    std::mutex mMutex;
    std::condition_variable mChanged;
    HotplugCallback mCallback;
    std::vector<std::shared_ptr<ScriptedPhone>> mPhones;
    std::deque<std::pair<usb::UsbHotplugEvent, std::shared_ptr<ScriptedPhone>>> mPending;
    std::size_t mHandled = 0;
    bool mBusy = false;
};

} // namespace morvin::test
