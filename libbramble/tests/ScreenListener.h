#pragma once

// Test helper: a host screen listener that records what it is told.

#include "libpavane/Sources/Core/CarPlayListeners.h"
#include "testsupport/LogMatchers.h"

#include <gmock/gmock.h>

#include <algorithm>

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
    // Whether `event` was noted as `noted` says; a failure shows the events noted.
    ::testing::AssertionResult has(const std::string& event, bool noted = true) const
    {
        const std::vector<std::string> all = events();
        const bool found = std::find(all.begin(), all.end(), event) != all.end();
        return zorv::test::answerShowing(found == noted, all);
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

    // Guards mEvents: the plug-in's threads record, the test's thread reads; a leaf.
    mutable std::mutex mMutex;
    std::vector<std::string> mEvents;
};

// Matches a ScreenListener (or a pointer to one) that was told `event`; a failed check prints
// what it was told.
//   EXPECT_THAT(mScreen, brambletest::Heard("surface 59"));
MATCHER_P(Heard, event,
          std::string(negation ? "was not told " : "was told ") + ::testing::PrintToString(std::string(event)))
{
    const std::vector<std::string> events = (*arg).events();
    for (const std::string& heard : events) {
        if (heard == event) {
            return true;
        }
    }
    *result_listener << "which was told " << events.size() << " things:";
    for (const std::string& heard : events) {
        *result_listener << "\n    " << heard;
    }
    return false;
}

} // namespace brambletest
