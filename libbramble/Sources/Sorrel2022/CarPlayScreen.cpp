// The plug-in's side of one screen stream: set-up, the device wait, frames and tear-down.

#include "libbramble/Sources/Sorrel2022/CarPlayScreen.h"

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "libpavane/Sources/Core/CarPlayStreamControls.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/H264.h"
#include "platform/airplay/Utilities.h"

#include <cstring>
#include <ctime>

namespace {

// Feeds one screen stream to the Cinemo player and tells the CarPlay session when it starts, stops
// or fails. setAVCC and setWidthHeight supply what the first unit needs, start waits for the
// screen device and starts the player, and processData rewrites each access unit in one reused
// buffer before handing it on. stop sets a flag that also ends the wait in start; nothing here
// clears it, so a stopped object does not start again. Raised errors are caught in the public
// methods and reported as device errors.
constexpr const char* kScreenSource = "Sources/Sorrel2022/CarPlayScreen";
constexpr OSStatus kScreenStoppedErr = -6723;
constexpr OSStatus kNALSizeErr = -6743;
// Takes the place of the length field before each NAL unit; convert counts on its four bytes both
// when measuring and when writing.
constexpr uint8_t kStartCode[4] = {0, 0, 0, 1};

#define REPORT_SCREEN(error, status, function) (error).report(&gLogCategory_SorrelScreen, kScreenSource, (function), (status))

// The session comes back without a retain, so it is fetched anew for each use and neither kept nor
// released here.
void* currentSession()
{
    return CarPlayContextManager::getInstance()->getAirPlaySessionNoRetain();
}

// Reads a big-endian number of width bytes: 00 00 01 02 with width 4 gives 1 * 256 + 2 = 258. The
// caller must make sure that width bytes can be read.
size_t readLength(const uint8_t* at, size_t width)
{
    size_t value = 0;
    for (size_t i = 0; i < width; ++i) {
        value = (value << 8) | at[i];
    }
    return value;
}

} // namespace

CarPlayScreen::~CarPlayScreen() = default;

OSStatus CarPlayScreen::initialize()
{
    mDebugUtils = DebugUtils::getInstance();
    mDebugUtils->readConfig();
    SCREENLOG(kLogLevelModes, "%s done.\n", "initialize");
    return kNoErr;
}

// Only stores the size. It reaches the player through writeVideoFormat with the first unit, so it
// must be set before that unit arrives.
void CarPlayScreen::setWidthHeight(uint32_t width, uint32_t height)
{
    mWidth = width;
    mHeight = height;
}

void CarPlayScreen::reportError(OSStatus status)
{
    CarPlayStreamControls::handleReportDeviceError(currentSession(), nullptr, kAirPlayStreamType_Screen, status);
}

OSStatus CarPlayScreen::setAVCC(const uint8_t* avcc, size_t length)
{
    OSStatus status = kUnknownErr;
    try {
        size_t headerLength = 0;
        // The first call has no buffer and only asks for the header's length; the second fills a
        // buffer of that size.
        OSStatus error = H264ConvertAVCCtoAnnexBHeader(avcc, length, nullptr, 0, &headerLength, nullptr);
        if (error != kNoErr) PAVANE_RAISE(error, "H264ConvertAVCCtoAnnexBHeader failed");
        mHeader.assign(headerLength, 0);
        size_t nalLengthSize = 0;
        error = H264ConvertAVCCtoAnnexBHeader(avcc, length, mHeader.data(), mHeader.size(), &headerLength, &nalLengthSize);
        if (error != kNoErr) {
            // Drops the zero-filled or half-written header, so that it cannot be put in front of
            // the first unit.
            mHeader.clear();
            PAVANE_RAISE(error, "H264ConvertAVCCtoAnnexBHeader failed");
        }
        mHeader.resize(headerLength);
        // Stored only after the conversion has succeeded. Until then the size stays at its initial
        // 0, which convert refuses.
        mNALLengthSize = nalLengthSize;
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_SCREEN(error, status, "setAVCC");
        SCREENLOG(kLogLevelError, "%s: failed: %#m\n", "setAVCC", status);
        reportError(status);
    }
    return status;
}

OSStatus CarPlayScreen::checkScreenDeviceAvailable()
{
    if (CarPlayStreamControls::handleCopyDeviceAvailable(currentSession(), nullptr, kAirPlayStreamType_Screen)) {
        SCREENLOG(kLogLevelModes, "%s: Screen device is available!\n", "checkScreenDeviceAvailable");
        return kNoErr;
    }
    SCREENLOG(kLogLevelModes, "%s: Screen device is not available yet\n", "checkScreenDeviceAvailable");
    // Means "not yet" rather than a failure: start takes it as a reason to look again and does not
    // raise it.
    return kNoResourcesErr;
}

OSStatus CarPlayScreen::start(ScreenStreamRef stream)
{
    OSStatus status = kUnknownErr;
    try {
        const std::shared_ptr<CinemoMediaEngineUtils> player = CinemoMediaEngineUtils::getInstance();
        const std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
        const std::shared_ptr<CarPlayHUProperty> property = manager->getHUProperty();
        if (!property) PAVANE_RAISE(kNotPreparedErr, "getHUProperty() == null");
        const std::shared_ptr<CarPlayDisplayConfig> display = property->getMainDisplayConfig();
        if (!display) PAVANE_RAISE(kNotPreparedErr, "getMainDisplayConfig() == null");
        const uint32_t maxFPS = display->getMaxFPS();
        CarPlayStreamControls::handleScreenStreamStarted(manager->getAirPlaySessionNoRetain(), stream, nullptr);
        // Makes the next processData call send the video format and the header again; the frame
        // count restarts with it.
        mFirstFrame = true;
        mFrameCount = 0;
        // The device wait: at most a second, one look per frame time of the display.
        const uint64_t begin = UpTicks();
        for (;;) {
            // mStopped is atomic, so a stop from another thread ends the wait at the next look.
            if (mStopped) PAVANE_RAISE(kScreenStoppedErr, "screen device not available");
            if (checkScreenDeviceAvailable() == kNoErr) {
                break;
            }
            // Tested after the device check, so the device is looked for at least once before the
            // wait can time out.
            if (UpTicks() - begin >= airplay::kTicksPerSecond) PAVANE_RAISE(kTimeoutErr, "screen device not available");
            // The test keeps a display rate of 0 out of the division. At 60 frames per second the
            // sleep is 1000000 / 60 = 16666, times 1000 = 16666000 ticks.
            if (maxFPS != 0) {
                SleepForUpTicks(1000000ULL / maxFPS * 1000ULL);
            }
        }
        const OSStatus played = player->play();
        if (played != kNoErr) PAVANE_RAISE(played, "cinemo play failed");
        openDump();
        SCREENLOG(kLogLevelModes, "### %s: end\n", "start");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_SCREEN(error, status, "start");
    }
    if (status != kNoErr) {
        SCREENLOG(kLogLevelError, "%s: failed: %#m\n", "start", status);
        reportError(status);
    }
    return status;
}

void CarPlayScreen::openDump()
{
    // Taken as one snapshot, so the switches and the file location below come from the same set of
    // values. Without initialize there is no DebugUtils, and no dump is opened.
    const std::shared_ptr<const DebugValues> debug = mDebugUtils ? mDebugUtils->values() : nullptr;
    if (!debug || !debug->debug || !debug->h264Dump) {
        return;
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The location is joined to the name as it is, so a directory must end in its separator.
    // tm_year counts from 1900 and tm_mon from 0, hence the additions; numbers are not padded, so
    // minute 5 appears as "5m".
    const std::string path = debug->dumpFileLocation + "carplay_" + std::to_string(local.tm_year + 1900) + "-" +
                             std::to_string(local.tm_mon + 1) + "-" + std::to_string(local.tm_mday) + "-" +
                             std::to_string(local.tm_hour) + "h" + std::to_string(local.tm_min) + "m" +
                             std::to_string(local.tm_sec) + "s.h264";
    mDump.open(path, std::ios::binary | std::ios::trunc);
    if (mDump.is_open()) {
        SCREENLOG(kLogLevelInfo, "%s: create %s\n", "openDump", path.c_str());
    } else {
        // A dump that cannot be opened is only logged: start still succeeds, and processData skips
        // the writing because is_open stays false.
        SCREENLOG(kLogLevelError, "%s: CANNOT open h264 file.\n", "openDump");
    }
}

void CarPlayScreen::stop(ScreenStreamRef stream)
{
    // Set before the player is stopped, so that a start still waiting for the device gives up
    // instead of going on to play.
    mStopped = true;
    CinemoMediaEngineUtils::getInstance()->stop();
    SCREENLOG(kLogLevelVerbose, "%s: call screenStreamStopped_f\n", "stop");
    CarPlayStreamControls::handleScreenStreamStopped(currentSession(), stream, nullptr);
    SCREENLOG(kLogLevelVerbose, "%s: screenStreamStopped_f ended\n", "stop");
    if (mDump.is_open()) {
        mDump.close();
    }
    SCREENLOG(kLogLevelModes, "### %s: end (frames=%u)\n", "stop", mFrameCount.load());
}

// Appends the unit to mConversion from offset converted and moves that offset past what was
// written. Bad input is raised, not returned, so the call must stand inside a try block.
OSStatus CarPlayScreen::convert(const uint8_t* data, size_t length, size_t& converted)
{
    if (mNALLengthSize != 1 && mNALLengthSize != 2 && mNALLengthSize != 4) {
        DebugPrintAssert(0, kNoErr, "Bad NAL size", kScreenSource, __LINE__, "convert", "Bad NAL size: %zu",
                         mNALLengthSize);
        PAVANE_RAISE(kNALSizeErr, "invalid NAL size");
    }
    // First the whole unit is checked and measured, so that the buffer holds what is written:
    // each NAL unit grows by the start code less its length field.
    size_t needed = converted;
    for (size_t at = 0; at < length;) {
        // at is below length here, so the subtraction cannot wrap; it catches a tail too short to
        // hold a length field.
        if (length - at < mNALLengthSize) {
            DebugPrintAssert(0, kNoErr, "Invalid NAL size", kScreenSource, __LINE__, "convert", "Invalid NAL size: %zu",
                             length - at);
            PAVANE_RAISE(kNALSizeErr, "invalid NAL size");
        }
        const size_t nalLength = readLength(data + at, mNALLengthSize);
        // Compares with what is left instead of adding to at, so a huge length cannot overflow.
        // With 10 bytes left and a 4-byte field, 6 is accepted and 7 is refused.
        if (nalLength > length - at - mNALLengthSize) {
            DebugPrintAssert(0, kNoErr, "Invalid NAL size", kScreenSource, __LINE__, "convert", "Invalid NAL size: %zu",
                             nalLength);
            PAVANE_RAISE(kNALSizeErr, "invalid NAL size");
        }
        at += mNALLengthSize + nalLength;
        // With 2-byte length fields, a NAL unit of 5 bytes takes 7 bytes in and 9 out.
        needed += sizeof kStartCode + nalLength;
    }
    if (mConversion.size() < needed) {
        // resize keeps the bytes already there, which matters on the first unit, when the header
        // stands at the front of the buffer.
        mConversion.resize(std::max(needed, 2 * length), 0);
        SCREENLOG(kLogLevelVerbose,
                  "%s: inLen(%d) is bigger than expected, so increase conversion buffer(%d) (frames=%u)\n",
                  "processData", static_cast<int>(length), static_cast<int>(mConversion.size()), mFrameCount.load());
    }
    for (size_t at = 0; at < length;) {
        const uint8_t* nal = data + at;
        const uint8_t* nalEnd = nal + mNALLengthSize + readLength(nal, mNALLengthSize);
        const uint8_t* unit = nullptr;
        size_t unitLength = 0;
        const uint8_t* next = nal;
        // The search is bounded by nalEnd, the end of this one length-prefixed unit, so it cannot
        // run into the next one.
        while (H264GetNextNALUnit(next, nalEnd, mNALLengthSize, &unit, &unitLength, &next) == kNoErr) {
            std::memcpy(mConversion.data() + converted, kStartCode, sizeof kStartCode);
            if (unitLength != 0) {
                std::memcpy(mConversion.data() + converted + sizeof kStartCode, unit, unitLength);
            }
            converted += sizeof kStartCode + unitLength;
        }
        at = static_cast<size_t>(nalEnd - data);
    }
    return kNoErr;
}

OSStatus CarPlayScreen::processData(ScreenStreamRef /*stream*/, const uint8_t* data, size_t length,
                                    uint64_t displayTicks)
{
    OSStatus status = kUnknownErr;
    try {
        const std::shared_ptr<CinemoMediaEngineUtils> player = CinemoMediaEngineUtils::getInstance();
        if (mConversion.size() < length) {
            // assign wipes the old content, which is harmless because the header is copied in only
            // afterwards. A unit of 1000 bytes gives a buffer of 2000, leaving room for growth in
            // convert.
            mConversion.assign(2 * length, 0);
            SCREENLOG(kLogLevelVerbose,
                      "%s: inLen(%d) is bigger than expected, so increase conversion buffer(%d) (frames=%u)\n",
                      "processData", static_cast<int>(length), static_cast<int>(mConversion.size()), mFrameCount.load());
        }
        size_t converted = 0;
        if (mFirstFrame) {
            SCREENLOG(kLogLevelVerbose, "%s: First stream process\n", "processData");
            OSStatus error = player->waitForReady();
            if (error != kNoErr) PAVANE_RAISE(error, "waitForReady failed");
            error = player->writeVideoFormat(mWidth, mHeight);
            if (error != kNoErr) PAVANE_RAISE(error, "writeVideoFormat failed");
            // The buffer was sized for the unit alone. With a unit of 100 bytes and a header of
            // 300, it grows from 200 to 300 + 200 = 500.
            if (mConversion.size() < mHeader.size()) {
                mConversion.resize(mHeader.size() + 2 * length, 0);
            }
            std::copy(mHeader.begin(), mHeader.end(), mConversion.begin());
            converted = mHeader.size();
            // Cleared only after the player was ready and took the format, so if either step fails
            // the next unit tries both again.
            mFirstFrame = false;
        }
        const std::shared_ptr<const DebugValues> debug = mDebugUtils ? mDebugUtils->values() : nullptr;
        // With a limit of 3, three units go to the player and later ones are dropped with kNoErr,
        // neither counted nor dumped. A limit of 0 switches the test off.
        if (debug && debug->debug && debug->decoderBufferingTest != 0 &&
            mFrameCount.load() >= debug->decoderBufferingTest) {
            return kNoErr;
        }
        ++mFrameCount;
        const OSStatus error = convert(data, length, converted);
        if (error != kNoErr) PAVANE_RAISE(error, "convert failed");
        if (mDump.is_open()) {
            // Writes the same bytes the player gets, so the first unit brings the header into the
            // file as well.
            mDump.write(reinterpret_cast<const char*>(mConversion.data()), static_cast<std::streamsize>(converted));
        }
        // A failed write is not raised; its status goes straight to the check below, which logs
        // and reports it.
        status = player->writeVideo(mConversion.data(), converted, displayTicks);
    } catch (OSStatusError& error) {
        REPORT_SCREEN(error, status, "processData");
    }
    if (status != kNoErr) {
        SCREENLOG(kLogLevelError, "%s: failed: %#m (frames=%u)\n", "processData", status, mFrameCount.load());
        reportError(status);
    }
    return status;
}
