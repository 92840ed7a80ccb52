#pragma once

#include "libpavane/Sources/Core/CarPlayListeners.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace brambletest {

// The host's screen listener: whether the screen device is available, and what it was told.
class ScreenListener : public ICarPlayScreenStreamListener {
public:
    int onScreenStreamStarted(void*, void*) override { return note("started"); }
    int onScreenStreamPlayed(void*, void*) override { return 0; }
    int onScreenStreamStopped(void*, void*) override { return note("stopped"); }
    bool onCopyDeviceAvailable(void*, CarPlayStreamType) override { return available.load(); }
    int onScreenStreamProcessData(void*, void*, uint8_t*, int) override { return 0; }
    int onReportDeviceError(void*, CarPlayStreamType type, int32_t status) override
    {
        return note("error " + std::to_string(type) + " " + std::to_string(status));
    }
    int onSurfaceCreated(void*, uint32_t surface) override { return note("surface " + std::to_string(surface)); }
    uint32_t getWidthPixels(void*) override { return 0; }
    uint32_t getHeightPixels(void*) override { return 0; }
    uint32_t getWidthPhysical(void*) override { return 0; }
    uint32_t getHeightPhysical(void*) override { return 0; }
    uint32_t getReserved(void*) override { return 0; }
    std::vector<uint8_t> getTouchScreenHIDDescriptor(void*) override { return {}; }

    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEvents;
    }
    bool has(const std::string& event) const
    {
        for (const std::string& e : events()) {
            if (e == event) {
                return true;
            }
        }
        return false;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.clear();
    }

    std::atomic<bool> available{true};

private:
    int note(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(event);
        return 0;
    }

    mutable std::mutex mMutex;
    std::vector<std::string> mEvents;
};

} // namespace brambletest
