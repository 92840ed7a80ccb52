#pragma once

// The plug-in's side of one screen stream: the stream's size and parameter sets, and the
// conversion of each access unit from the phone's length-prefixed NAL units into the Annex-B
// byte stream that the video player takes, with an optional dump of what it hands over.

#include "libbramble/Sources/Sorrel2022/DebugUtils.h"
#include "platform/airplay/Streams.h"

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <vector>

class CarPlayScreen {
public:
    CarPlayScreen() = default;
    ~CarPlayScreen();
    CarPlayScreen(const CarPlayScreen&) = delete;
    CarPlayScreen& operator=(const CarPlayScreen&) = delete;

    OSStatus initialize();
    void setWidthHeight(uint32_t width, uint32_t height);
    // The Annex-B header (parameter sets) and the NAL length size from the AVC configuration
    // record.
    OSStatus setAVCC(const uint8_t* avcc, size_t length);
    // Reports the stream started, waits up to a second for the screen device and starts the
    // player; -6723 at once after stop.
    OSStatus start(ScreenStreamRef stream);
    void stop(ScreenStreamRef stream);
    OSStatus processData(ScreenStreamRef stream, const uint8_t* data, size_t length, uint64_t displayTicks);
    OSStatus checkScreenDeviceAvailable();

    uint32_t frameCount() const { return mFrameCount.load(); }
    // The converted unit handed over last (its first bytes: the header on the first unit).
    const uint8_t* convertedData() const { return mConversion.data(); }
    size_t convertedCapacity() const { return mConversion.size(); }

private:
    OSStatus convert(const uint8_t* data, size_t length, size_t& converted);
    void openDump();
    void reportError(OSStatus status);

    uint32_t mWidth = 0;
    uint32_t mHeight = 0;
    std::atomic<bool> mStopped{false};
    bool mFirstFrame = false;
    std::vector<uint8_t> mHeader;
    std::vector<uint8_t> mConversion;
    size_t mNALLengthSize = 0;
    std::ofstream mDump;
    std::shared_ptr<DebugUtils> mDebugUtils;
    std::atomic<uint32_t> mFrameCount{0};
};
