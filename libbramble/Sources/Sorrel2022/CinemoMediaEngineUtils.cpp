// The plug-in's video player over the media SDK: build, play, write frames and release.

#include "libbramble/Sources/Sorrel2022/CinemoMediaEngineUtils.h"

#include "libbramble/Sources/Sorrel2022/Elapsed.h"
#include "libbramble/Sources/Sorrel2022/SorrelLog.h"
#include "libpavane/Sources/Core/CarPlayContextManager.h"
#include "platform/airplay/Clock.h"
#include "platform/airplay/Utilities.h"
#include "platform/plumex/TraceLevels.h"
#include "platform/plumex/plumex.h"

#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr const char* kPlayerSource = "Sources/Sorrel2022/CinemoMediaEngineUtils";
constexpr OSStatus kPlayTrackErr = -6762;
// Used for a failed write by the SDK, and in writeVideoFormat also when the lock times out or
// there is no projection.
constexpr OSStatus kWriteVideoErr = -6747;
constexpr OSStatus kVideoParamsMissing = 10;
// What the host is told when the SDK loses the decoder's resources or the video output.
constexpr int32_t kVideoResourcesLost = -36866;
constexpr int32_t kVideoOutputClosed = -36869;
// Pause between two readiness checks in play().
constexpr int kPollMs = 10;

#define REPORT_PLAYER(error, status, function) (error).report(&gLogCategory_SorrelScreen, kPlayerSource, (function), (status))

// An environment variable that is set but empty counts as unset, so the fallback is used for both.
// The variable is read anew on each call.
std::string settingOr(const char* name, const char* fallback)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// Strips spaces only, not tabs or line breaks. For "  a b " first is 2 and the last non-space is
// 4, so 4 - 2 + 1 = 3 characters remain: "a b". Text made up of spaces gives an empty string.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

} // namespace

std::shared_ptr<CinemoMediaEngineUtils> CinemoMediaEngineUtils::getInstance()
{
    static std::once_flag once;
    static std::shared_ptr<CinemoMediaEngineUtils> instance;
    // call_once lets several threads ask for the first instance at the same time while just one of
    // them constructs it. The static pointer then keeps the player alive between sessions; exit()
    // empties it but does not destroy it.
    std::call_once(once, [] { instance.reset(new CinemoMediaEngineUtils()); });
    return instance;
}

CinemoMediaEngineUtils::CinemoMediaEngineUtils() : mDebugUtils(DebugUtils::getInstance())
{
    SCREENLOG(kLogLevelVerbose, "%s constructor\n", "CinemoMediaEngineUtils");
}

CinemoMediaEngineUtils::~CinemoMediaEngineUtils()
{
    SCREENLOG(kLogLevelVerbose, "%s destructor\n", "~CinemoMediaEngineUtils");
}

std::string CinemoMediaEngineUtils::pluginDirectory()
{
    return settingOr("BRAMBLE_CINEMO_PLUGIN_DIR", "/zorv/app_rw/lib64/cinemo");
}

std::string CinemoMediaEngineUtils::fallbackPluginDirectory()
{
    return settingOr("BRAMBLE_CINEMO_FALLBACK_PLUGIN_DIR", "/usr/lib64/cinemo");
}

// Gives an absolute point in UpTicks, not a duration. Each call starts a new full timeout, so a
// method that waits twice can take up to twice kTimeoutMs.
uint64_t CinemoMediaEngineUtils::deadline() const
{
    return UpTicks() + kTimeoutMs * airplay::kTicksPerMillisecond;
}

// Scales by 441/6250, which turns 1,000,000,000 input units into 70,560,000. For t = 1,500,000,000
// the whole part gives 70,560,000 and the rest 500,000,000 * 441 / 6250 = 35,280,000, together
// 105,840,000.
uint64_t CinemoMediaEngineUtils::toCinemoTimestamp(uint64_t t)
{
    // Splitting off the whole billions keeps the product with 441 below 4.41e11. Multiplying t
    // itself by 441 would overflow 64 bits once t passed about 4.18e16. The split costs no
    // precision, because a whole billion converts without a remainder.
    return (t / 1000000000ULL) * 70560000ULL + ((t % 1000000000ULL) * 441ULL) / 6250ULL;
}

// Maps the SDK's log levels to trace levels. The -1 returned for an unlisted level is a marker
// that makes writeCinemoLog drop the message; it is unrelated to the input level -1, which is
// verbose.
int CinemoMediaEngineUtils::traceLevelOfCinemo(int32_t level)
{
    switch (level) {
    case -1:
        return plumex::kTraceVerbose;
    case 0:
        return plumex::kTraceDebug;
    case 1:
    case 2:
        return plumex::kTraceInfo;
    case 3:
        return plumex::kTraceWarning;
    case 4:
        return plumex::kTraceError;
    case 5:
        return plumex::kTraceFatal;
    default:
        return -1;
    }
}

// Prepares logging, the SDK configuration and the plug-in directory under mInitMutex.
// mIsInitialized is set as the last step, so after a failure screenSetup() still refuses to run
// and play() keeps waiting.
OSStatus CinemoMediaEngineUtils::init()
{
    std::lock_guard<ClockTimedMutex> lock(mInitMutex);
    OSStatus status = kUnknownErr;
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s\n", "init");
    try {
        // A second init (an AAC converter made during a session) finds the SDK ready.
        if (mIsInitialized) {
            status = kNoErr;
            // status is already kNoErr here; the raise is just the way out of the try block.
            PAVANE_RAISE_SILENT(kNoErr, "mIsInitialized == true");
        }
        mDebugUtils->readConfig();
        // The values are taken after readConfig() and held as one snapshot, so the settings used
        // below all come from the same read.
        const std::shared_ptr<const DebugValues> debug = mDebugUtils->values();
        if (createLogAppender(*debug) != kNoErr) PAVANE_RAISE(kNotPreparedErr, "createLogAppender failed");
        if (CinemoCreateConfig(mCinemoConfig.put()) != CinemoNoError) PAVANE_RAISE(kNotPreparedErr, "CinemoCreateConfig failed");
        uint32_t version[4] = {};
        if (mCinemoConfig->GetVersion(version) != CinemoNoError) PAVANE_RAISE(kNotPreparedErr, "GetVersion failed");
        SCREENLOG(kLogLevelVerbose, "Cinemo Media Engine v%d.%d.%d.%d\n", version[0], version[1], version[2], version[3]);
        const std::string directory = pluginDirectory();
        // The fallback directory is tried once, after the first one is refused. If the SDK refuses
        // both, init fails.
        if (mCinemoConfig->SetPluginDirectory(directory.c_str()) != CinemoNoError) {
            const std::string fallback = fallbackPluginDirectory();
            SCREENLOG(kLogLevelWarning, "%s path is not plugin directory.", directory.c_str());
            SCREENLOG(kLogLevelWarning, "%s will be used.", fallback.c_str());
            if (mCinemoConfig->SetPluginDirectory(fallback.c_str()) != CinemoNoError)
                PAVANE_RAISE(kNotPreparedErr, "SetPluginDirectory failed");
        }
        // A device override is applied only in debug mode. Its result is not checked; instead the
        // option is read back below and logged, so the log shows the value the SDK really holds.
        if (debug->debug && !debug->cinemoVideoDevice.empty()) {
            mCinemoConfig->SetOption(CINEMO_OPTION_PLUGIN_VIDEO_DEVICE, debug->cinemoVideoDevice.c_str());
            SCREENLOG(kLogLevelInfo, "%s: Cinemo Video Device is set to %s\n", "init", debug->cinemoVideoDevice.c_str());
        }
        CinemoAutoPtr<ICinemoURL> device;
        if (mCinemoConfig->GetOption(CINEMO_OPTION_PLUGIN_VIDEO_DEVICE, device.put()) == CinemoNoError && device) {
            SCREENLOG(kLogLevelInfo, "%s: Cinemo Video Device = %s\n", "init", device->Text());
        } else {
            SCREENLOG(kLogLevelInfo, "%s: GetOption failed\n", "init");
        }
        // Without dumping, the folder option is set to null rather than left alone. Unlike the
        // device option above, a failure here ends init with an error.
        const bool dump = debug->debug && debug->cinemoDump;
        if (mCinemoConfig->SetOption(CINEMO_OPTION_FILE_DUMP_FOLDER, dump ? debug->dumpFileLocation.c_str() : nullptr) !=
            CinemoNoError)
            PAVANE_RAISE(kUnknownErr, "SetOption failed");
        mIsInitialized = true;
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_PLAYER(error, status, "init");
    }
    SCREENLOG(kLogLevelInfo, "### %s: end\n", "init");
    return status;
}

// Opens the SDK's log output and applies one level to the general log and to each listed subset.
// The values below are the defaults outside debug mode; in debug mode the configured values
// replace all of them.
OSStatus CinemoMediaEngineUtils::createLogAppender(const DebugValues& debug)
{
    OSStatus status = kUnknownErr;
    int32_t target = kCinemoLogTargetCallback;
    int32_t level = 1;
    int32_t layout = 0;
    std::string subsets = "/Cinemo/nvdechw";
    std::string folder;
    if (debug.debug) {
        target = debug.cinemoLogTarget;
        level = debug.cinemoLogLevel;
        layout = debug.cinemoLogLayout;
        subsets = debug.cinemoLogSubset;
        folder = debug.dumpFileLocation;
    }
    // Logging that is switched off counts as success and leaves mCinemoLogAppender unset, so
    // init() carries on and exit() has nothing to close.
    if (target == kCinemoLogTargetNone || level == 7) {
        return kNoErr;
    }
    try {
        CinemoError result = CinemoCreateLogAppender(mCinemoLogAppender.put(), target);
        if (result != CinemoNoError) PAVANE_RAISE(result, "CinemoCreateLogAppender failed");
        if (target == kCinemoLogTargetCallback) {
            // The callback is registered before Open, and Open is skipped if that fails. The
            // shared check after the branches then raises the first error, whichever call it came
            // from.
            result = mCinemoLogAppender->SetCallback(&CinemoMediaEngineUtils::writeCinemoLog, this);
            if (result == CinemoNoError) {
                result = mCinemoLogAppender->Open(nullptr);
            }
            if (result == CinemoNoError) {
                SCREENLOG(kLogLevelInfo, "Cinemo log callback enabled\n");
            }
        } else if (target == kCinemoLogTargetFile || target == kCinemoLogTargetPipe) {
            const std::string path = folder + "/Cinemo_CarPlayEngine_Debug.log?buffermode=none";
            result = mCinemoLogAppender->Open(path.c_str());
        } else {
            result = mCinemoLogAppender->Open(nullptr);
        }
        if (result != CinemoNoError) PAVANE_RAISE(result, "mCinemoLogAppender->Open failed");
        result = mCinemoLogAppender->SetLayout(layout);
        if (result != CinemoNoError) PAVANE_RAISE(result, "mCinemoLogAppender->SetLayout failed");
        result = mCinemoLogAppender->SetLevel(nullptr, level);
        if (result != CinemoNoError) PAVANE_RAISE(result, "mCinemoLogAppender->SetLevel failed");
        size_t start = 0;
        // Splits the list at semicolons. "/a; /b" has size 6: the first pass ends at 2 and yields
        // "/a", the second starts at 3, ends at 6 and yields "/b" after trimming, and start = 7
        // ends the loop. Empty pieces, as in "/a;;/b", are skipped.
        while (start <= subsets.size()) {
            // find returns npos when no semicolon is left, and the minimum turns that into the end
            // of the string, so the last piece needs no special case.
            const size_t end = std::min(subsets.find(';', start), subsets.size());
            const std::string subset = trimmed(subsets.substr(start, end - start));
            if (!subset.empty()) {
                SCREENLOG(kLogLevelInfo, "%s: log subset added (%s)\n", "createLogAppender", subset.c_str());
                result = mCinemoLogAppender->SetLevel(subset.c_str(), level);
                if (result != CinemoNoError) PAVANE_RAISE(result, "mCinemoLogAppender->SetLevel failed");
            }
            start = end + 1;
        }
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_PLAYER(error, status, "createLogAppender");
    }
    return status;
}

// Called by the SDK for each log item. The text is passed as an argument to "%s" and not as the
// format, so percent signs in an SDK message are printed as they are. A null text becomes an empty
// one.
void CinemoMediaEngineUtils::writeCinemoLog(void* /*context*/, const CinemoLogItem& item)
{
    const int level = traceLevelOfCinemo(item.level);
    if (level < 0) {
        return;
    }
    zq_log_print(kPlayerSource, "writeCinemoLog", __LINE__, level, 2048, 0, "[CinemoLogs] %s",
                 item.text != nullptr ? item.text : "");
}

// Builds playlist, player, window and projection in an order their links demand: the player comes
// from the playlist, setVideoParams() needs both player and window, and the projection is added to
// the playlist. It requires a finished init() and refuses a second run until exit() or
// playbackErrorRecovery() has cleared mIsScreenSetup.
OSStatus CinemoMediaEngineUtils::screenSetup()
{
    std::lock_guard<ClockTimedMutex> lock(mInitMutex);
    OSStatus status = kUnknownErr;
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s\n", "screenSetup");
    // Both pointers are declared outside the try block so that the resets at the end release and
    // log them on success and failure alike.
    CinemoAutoPtr<ICinemoOption> option;
    CinemoAutoPtr<ICinemoURL> url;
    try {
        if (!mIsInitialized) PAVANE_RAISE(kNotPreparedErr, "mIsInitialized != true");
        if (mIsScreenSetup) PAVANE_RAISE(kNotPreparedErr, "mIsScreenSetup != false");
        if (CinemoCreatePlaylist(mCinemoPlaylist.put()) != CinemoNoError) PAVANE_RAISE(kNotPreparedErr, "CinemoCreatePlaylist failed");
        if (mCinemoPlaylist->CreatePlayer(mCinemoPlayer.put()) != CinemoNoError) PAVANE_RAISE(kNotPreparedErr, "InitPlayback2 failed");
        if (mCinemoPlayer->SetEventCallback(&CinemoMediaEngineUtils::handlePlaybackEvents, this) != CinemoNoError)
            PAVANE_RAISE(kNotPreparedErr, "SetEventCallback failed");
        if (mCinemoPlayer.QueryInterface(option, CINEMO_IID_OPTION) != CinemoNoError)
            PAVANE_RAISE(kNotPreparedErr, "QueryInterface failed");
        const std::shared_ptr<const DebugValues> debug = mDebugUtils->values();
        option->Set(CINEMO_OPTION_VIDEO_ASPECT, "Native");
        if (debug->debug && debug->cinemoResHD) {
            option->Set(CINEMO_OPTION_VIDEO_MAX_RESOLUTION, "1920x1080");
            SCREENLOG(kLogLevelInfo, "%s: Cinemo Max Resolution = 1920x1080\n", "screenSetup");
        } else {
            option->Set(CINEMO_OPTION_VIDEO_MAX_RESOLUTION, "2250x1000");
            SCREENLOG(kLogLevelInfo, "%s: Cinemo Max Resolution = 2250x1000\n", "screenSetup");
        }
        option->Set(CINEMO_OPTION_VIDEO_FRAME_DROP_THRESHOLD, "50");
        option->Set(CINEMO_OPTION_VIDEO_MAX_RENDERED_FPS, "60000");
        option->Set(CINEMO_OPTION_DISTRIBUTED_ENABLE, "FALSE");
        option->Set(CINEMO_OPTION_DISTRIBUTED_DELAY_MS, "0");
        if (debug->debug && debug->cinemoSwDecode) {
            option->Set(CINEMO_OPTION_VIDEO_HARDWARE_DECODE, "FALSE");
            SCREENLOG(kLogLevelInfo, "%s: Cinemo Software Decoding\n", "screenSetup");
        } else {
            option->Set(CINEMO_OPTION_VIDEO_HARDWARE_DECODE, "TRUE");
            SCREENLOG(kLogLevelInfo, "%s: Cinemo Hardware Decoding\n", "screenSetup");
        }
        // The device's URL is the base for the window: the parameters set below are added to it,
        // and its text is what CinemoCreateWindow receives.
        if (mCinemoConfig->GetOption(CINEMO_OPTION_VIDEO_DEVICE_ID, url.put()) != CinemoNoError || !url)
            PAVANE_RAISE(kNotPreparedErr, "GetOption failed");
        // Coordinates are written as unsigned numbers, so they should not be negative: -1 would
        // become 4294967295. With left 0, top 0, right 1920 and bottom 720 the position is "0x0"
        // and the size "1920x720".
        const auto number = [](int32_t value) { return std::to_string(static_cast<uint32_t>(value)); };
        const std::string position = number(mLeft) + "x" + number(mTop);
        const std::string size = number(mRight) + "x" + number(mBottom);
        SCREENLOG(kLogLevelInfo, "%s: surface id = %u\n", "screenSetup", mSurfaceID.load());
        // The surface id goes into the window's URL here, so an id set later by
        // setDynamicSurfaceID() takes effect with the next screenSetup().
        const std::string surface = std::to_string(mSurfaceID.load());
        if (url->SetURLParameter("windowpos", position.c_str()) != CinemoNoError ||
            url->SetURLParameter("windowsize", size.c_str()) != CinemoNoError ||
            url->SetURLParameter("ivi-app-id", surface.c_str()) != CinemoNoError)
            PAVANE_RAISE(kNotPreparedErr, "SetURLParameter failed");
        if (CinemoCreateWindow(mCinemoWindow.put(), url->Text()) != CinemoNoError)
            PAVANE_RAISE(kNotPreparedErr, "CinemoCreateWindow failed");
        if (setVideoParams() != kNoErr) PAVANE_RAISE(kNotPreparedErr, "setVideoParams failed");
        SCREENLOG(kLogLevelInfo, "CinemoCreateProjection param: %s\n", mProjectionParameter.c_str());
        if (CinemoCreateProjection(mCinemoProjection.put(), mProjectionParameter.c_str()) != CinemoNoError)
            PAVANE_RAISE(kNotPreparedErr, "CinemoCreateProjection failed");
        if (mCinemoPlaylist->AddItem(mCinemoProjection.get(), 0) != CinemoNoError)
            PAVANE_RAISE(kNotPreparedErr, "AppendSource failed");
        // Set only after all the objects exist, since play() polls this flag without holding
        // mInitMutex.
        mIsScreenSetup = true;
        SCREENLOG(kLogLevelInfo, "### %s: end\n", "screenSetup");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_PLAYER(error, status, "screenSetup");
    }
    option.reset();
    SCREENLOG(kLogLevelInfo, "ICinemoOption released\n");
    url.reset();
    SCREENLOG(kLogLevelInfo, "ICinemoUTF8 released\n");
    return status;
}

// Tells the player which device and rectangle to draw to. It takes no lock itself: both
// screenSetup() and play() call it with mInitMutex held. play() repeats the call so that
// coordinates changed since the setup are used.
OSStatus CinemoMediaEngineUtils::setVideoParams()
{
    OSStatus status = kUnknownErr;
    try {
        if (!mCinemoPlayer) PAVANE_RAISE(kVideoParamsMissing, "mCinemoPlayer.m_p == null");
        if (!mCinemoWindow) PAVANE_RAISE(kVideoParamsMissing, "mCinemoWindow.m_p == null");
        CinemoVideoOutput video;
        // Zeroing the whole structure gives the fields that are not filled in below a defined
        // value.
        std::memset(&video, 0, sizeof video);
        CinemoError result = mCinemoWindow->GetDeviceName(video.deviceName, sizeof video.deviceName);
        if (result != CinemoNoError) PAVANE_RAISE(result, "GetDeviceName failed");
        SCREENLOG(kLogLevelInfo, "video.device_name = %s\n", video.deviceName);
        const int32_t rectangle[4] = {mLeft, mTop, mRight, mBottom};
        // Window and picture get the same rectangle, in the order left, top, right, bottom.
        std::memcpy(video.window, rectangle, sizeof rectangle);
        std::memcpy(video.picture, rectangle, sizeof rectangle);
        result = mCinemoPlayer->SetVideoOutput(video);
        if (result != CinemoNoError) PAVANE_RAISE(result, "SetVideoParams failed");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_PLAYER(error, status, "setVideoParams");
    }
    return status;
}

// Waits until the SDK, the screen and the coordinates are ready, then opens the track. Opening
// does not yet make frames acceptable: writeVideo() also needs mIsReady, which the cue event sets
// and waitForReady() waits for.
OSStatus CinemoMediaEngineUtils::play()
{
    OSStatus status = kUnknownErr;
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s\n", "play");
    mIsPlaying = true;
    try {
        const uint64_t start = UpTicks();
        const uint64_t limit = kTimeoutMs * airplay::kTicksPerMillisecond;
        bool waited = false;
        // The loop holds no lock while it polls, because init() and screenSetup() on another
        // thread need mInitMutex to make the conditions true. Four zero coordinates mean that none
        // have been set; exit() restores that state, so a new session waits for setCoordinate().
        while (!(mIsInitialized && mIsScreenSetup && (mLeft != 0 || mTop != 0 || mRight != 0 || mBottom != 0))) {
            if (UpTicks() - start >= limit) PAVANE_RAISE(kNotPreparedErr, "Invalid states");
            if (!waited) {
                SCREENLOG(kLogLevelModes, "%s: waiting for cinemo ready\n", "play");
                waited = true;
            }
            SleepForUpTicks(kPollMs * airplay::kTicksPerMillisecond);
        }
        SCREENLOG(kLogLevelModes, "%s: waited %u ms for cinemo ready\n", "play",
                  static_cast<unsigned>(millisecondsSince(start)));
        {
            std::lock_guard<std::mutex> ready(mReadyMutex);
            // Cleared before the track is opened. Clearing it after Open could wipe out a cue
            // event that had already arrived, and waitForReady() would then run into its timeout.
            mIsReady = false;
        }
        const uint64_t lockStart = UpTicks();
        if (!mInitMutex.try_lock_until(deadline())) {
            SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [try_lock timeout: %llu]\n", "play",
                      static_cast<unsigned long long>(millisecondsSince(lockStart)));
            return kNoErr;
        }
        SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s waited %llu ms\n", "play",
                  static_cast<unsigned long long>(millisecondsSince(lockStart)));
        bool played = false;
        {
            // The mutex was already taken by try_lock_until; adopt_lock only makes the guard
            // release it at the end of this block, before a failure is raised and reported.
            std::lock_guard<ClockTimedMutex> lock(mInitMutex, std::adopt_lock);
            if (!mCinemoPlayer) {
                SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mCinemoPlayer = null]\n", "play");
            } else if (setVideoParams() == kNoErr) {
                CinemoAutoPtr<ICinemoPlaylistItem> track;
                played = mCinemoPlaylist && mCinemoPlaylist->GetItem(1, track.put()) == CinemoNoError &&
                         mCinemoPlayer->Open(track.get()) == CinemoNoError;
            }
        }
        if (!played) PAVANE_RAISE(kPlayTrackErr, "PlayTrack failed");
        SCREENLOG(kLogLevelInfo, "### %s: end\n", "play");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_PLAYER(error, status, "play");
    }
    if (status != kNoErr) {
        SCREENLOG(kLogLevelError, "%s: failed: %#m\n", "play", status);
        // mIsPlaying was set at the start of the method, so a failed attempt has to take it back.
        mIsPlaying = false;
    }
    return status;
}

// Returns at once if the cue event has already come, else waits for at most kTimeoutMs. The flag
// is checked under mReadyMutex, which handlePlaybackEvents() also holds when it sets it, so a cue
// cannot slip in unnoticed between the check and the wait.
OSStatus CinemoMediaEngineUtils::waitForReady()
{
    std::unique_lock<std::mutex> ready(mReadyMutex);
    if (mIsReady) {
        return kNoErr;
    }
    SCREENLOG(kLogLevelModes, "Wait for ready...\n");
    if (airplay::currentClock()->waitUntil(mReadyCondition, ready, deadline()) == std::cv_status::timeout) {
        SCREENLOG(kLogLevelError, "Timeout for waiting..\n");
        return kTimeoutErr;
    }
    return kNoErr;
}

// Announces H.264 video of the given size to the projection. It needs screenSetup() to have
// created the projection, but neither mIsReady nor mIsPlaying. Lock timeout, missing projection
// and SDK failure all give kWriteVideoErr.
OSStatus CinemoMediaEngineUtils::writeVideoFormat(uint32_t width, uint32_t height)
{
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s\n", "writeVideoFormat");
    CinemoMediaType type;
    std::memset(&type, 0, sizeof type);
    type.major = kCinemoMajorVideo;
    type.subtype = kCinemoSubtypeH264;
    type.layout = 1;
    type.first = width;
    type.second = height;
    type.flags44 |= 0x10;
    type.flags57 |= 0x01;
    if (!mInitMutex.try_lock_until(deadline())) {
        SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mInitMutex is locked]\n", "writeVideoFormat");
        return kWriteVideoErr;
    }
    std::lock_guard<ClockTimedMutex> lock(mInitMutex, std::adopt_lock);
    if (!mCinemoProjection) {
        SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mCinemoProjection = null]\n", "writeVideoFormat");
        return kWriteVideoErr;
    }
    return mCinemoProjection->WriteVideoFormat(type) == CinemoNoError ? kNoErr : kWriteVideoErr;
}

// Passes one frame to the projection with its converted display time. Frames are accepted only
// between the cue event and stop(), and the two flags are checked before the lock so that a
// rejected frame does not wait for it.
OSStatus CinemoMediaEngineUtils::writeVideo(const uint8_t* data, size_t size, uint64_t displayTicks)
{
    OSStatus status = kUnknownErr;
    try {
        if (data == nullptr) PAVANE_RAISE(kParamErr, "inData == null");
        if (!mIsReady) PAVANE_RAISE(kStateErr, "mIsReady != true");
        if (!mIsPlaying) PAVANE_RAISE(kNoErr, "mIsPlaying != true");
        if (!mInitMutex.try_lock_until(deadline())) {
            SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mInitMutex is locked]\n", "writeVideo");
            // If the lock cannot be had in time, the frame is dropped and the caller is told
            // kNoErr, so a busy player is not treated as a write error.
            return kNoErr;
        }
        bool written = false;
        {
            // Holding the mutex during the write keeps exit() and playbackErrorRecovery() from
            // releasing the projection while the SDK is using it.
            std::lock_guard<ClockTimedMutex> lock(mInitMutex, std::adopt_lock);
            if (!mCinemoProjection) {
                SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mCinemoProjection = null]\n", "writeVideo");
            } else {
                logVideoFrameEvent(size);
                // A displayTicks of 0 means that the frame has no display time: the timestamp is
                // then 0 and the last argument false.
                written = mCinemoProjection->WriteVideo(data, size, toCinemoTimestamp(displayTicks),
                                                        displayTicks != 0) == CinemoNoError;
            }
        }
        if (!written) PAVANE_RAISE(kWriteVideoErr, "WriteVideo failed");
        status = kNoErr;
    } catch (OSStatusError& error) {
        REPORT_PLAYER(error, status, "writeVideo");
    }
    return status;
}

// Ends playback but keeps the player, window and projection, so play() can open the track again
// without a new screenSetup().
void CinemoMediaEngineUtils::stop()
{
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s\n", "stop");
    {
        // The flags change and the waiters are woken before mInitMutex is tried, so writeVideo()
        // starts turning frames away even if the rest of the method cannot run.
        std::lock_guard<std::mutex> ready(mReadyMutex);
        mIsReady = false;
        mIsPlaying = false;
    }
    mReadyCondition.notify_all();
    // try_lock keeps stop() from blocking behind a setup or a write on another thread. If the
    // mutex is taken, the SDK calls are skipped and only the flags have changed.
    if (!mInitMutex.try_lock()) {
        SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mInitMutex is locked]\n", "stop");
    } else {
        std::lock_guard<ClockTimedMutex> lock(mInitMutex, std::adopt_lock);
        if (mCinemoPlayer && mCinemoProjection) {
            SCREENLOG(kLogLevelInfo, "mCinemoProjection->StopVideo (hr=%d)\n", mCinemoProjection->StopVideo());
            SCREENLOG(kLogLevelInfo, "mCinemoPlayer->CloseTrack (hr=%d)\n", mCinemoPlayer->Close());
        } else {
            SCREENLOG(kLogLevelWarning, "CinemoMediaEngineUtils::%s [mCinemoPlayer=%p, mCinemoProjection=%p]\n", "stop",
                      static_cast<void*>(mCinemoPlayer.get()), static_cast<void*>(mCinemoProjection.get()));
        }
    }
    SCREENLOG(kLogLevelInfo, "### %s: end\n", "stop");
}

// Both callers, exit() and playbackErrorRecovery(), hold mInitMutex and clear mIsScreenSetup
// themselves. The projection goes first, and the window goes last so that it outlives the player
// that draws to it. Objects that were never created are harmless here.
void CinemoMediaEngineUtils::releasePlayback()
{
    mCinemoProjection.reset();
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::mCinemoProjection released\n");
    mCinemoPlayer.reset();
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::mCinemoPlayer released\n");
    mCinemoPlaylist.reset();
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::mCinemoPlaylist released\n");
    mCinemoWindow.reset();
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::mCinemoWindow released\n");
}

// Undoes screenSetup() and init() together, waiting for mInitMutex without a time limit.
// Afterwards init(), setCoordinate() and screenSetup() are all needed before play() can succeed;
// the surface id is kept.
void CinemoMediaEngineUtils::exit()
{
    std::lock_guard<ClockTimedMutex> lock(mInitMutex);
    mIsPlaying = false;
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::%s\n", "exit");
    releasePlayback();
    mLeft = 0;
    mTop = 0;
    mRight = 0;
    mBottom = 0;
    mIsScreenSetup = false;
    if (mCinemoConfig && mCinemoConfig->SetPluginDirectory(nullptr) != CinemoNoError) {
        SCREENLOG(kLogLevelWarning, "SetPluginDirectory(NULL) failed\n");
    }
    mCinemoConfig.reset();
    SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::mCinemoConfig released\n");
    // The log appender is closed after the other SDK objects, so messages they write during their
    // release still have an open target. It is unset when logging was switched off.
    if (mCinemoLogAppender) {
        mCinemoLogAppender->Close();
        mCinemoLogAppender.reset();
        SCREENLOG(kLogLevelInfo, "CinemoMediaEngineUtils::mCinemoLogAppender released\n");
    }
    mIsInitialized = false;
    SCREENLOG(kLogLevelInfo, "### %s: end\n", "exit");
}

// Tears down the playback objects and builds them again, while the SDK configuration, coordinates
// and surface id stay as they are. It does not resume playback: mIsPlaying remains false until
// play() is called again.
void CinemoMediaEngineUtils::playbackErrorRecovery()
{
    {
        std::lock_guard<ClockTimedMutex> lock(mInitMutex);
        OSStatus status = kUnknownErr;
        SCREENLOG(kLogLevelInfo, "### %s (playing=%u)\n", "playbackErrorRecovery", mIsPlaying ? 1U : 0U);
        try {
            if (!mIsScreenSetup) PAVANE_RAISE(kNotPreparedErr, "mIsScreenSetup != true");
        } catch (OSStatusError& error) {
            REPORT_PLAYER(error, status, "playbackErrorRecovery");
            return;
        }
        mIsPlaying = false;
        if (mCinemoProjection) {
            SCREENLOG(kLogLevelInfo, "mCinemoProjection->StopVideo (hr=%d)\n", mCinemoProjection->StopVideo());
        }
        if (mCinemoPlayer) {
            SCREENLOG(kLogLevelInfo, "mCinemoPlayer->CloseTrack (hr=%d)\n", mCinemoPlayer->Close());
        }
        if (mCinemoPlaylist) {
            SCREENLOG(kLogLevelInfo, "mCinemoPlaylist->RemoveAll (hr=%d)\n", mCinemoPlaylist->RemoveAll());
        }
        releasePlayback();
        // screenSetup() raises an error while this flag is set, so the rebuild depends on clearing
        // it here.
        mIsScreenSetup = false;
    }
    // Called after the block above has released mInitMutex, because screenSetup() locks the same
    // mutex itself.
    screenSetup();
    SCREENLOG(kLogLevelInfo, "### %s: end\n", "playbackErrorRecovery");
}

// Only stores the values. An existing player gets them with the next setVideoParams(), that is on
// the next play() or screenSetup(), and the first value other than 0 lets a waiting play() go on.
void CinemoMediaEngineUtils::setCoordinate(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    mLeft = left;
    mTop = top;
    mRight = right;
    mBottom = bottom;
    SCREENLOG(kLogLevelVerbose, "%s: left=%d, top=%d, right=%d, bottom=%d\n", "setCoordinate", left, top, right, bottom);
}

void CinemoMediaEngineUtils::setDynamicSurfaceID(uint32_t surfaceID)
{
    mSurfaceID = surfaceID;
    SCREENLOG(kLogLevelInfo, "%s: surface id = %u\n", "setDynamicSurfaceID", surfaceID);
}

// Has no effect on playback; it writes a trace line if debug mode and the touch trace are both on.
// logVideoFrameEvent() uses the same switch and tick counter, so the time from a touch to the next
// frame can be read from the log.
void CinemoMediaEngineUtils::handleScreenTriggerEvent(uint32_t type)
{
    const std::shared_ptr<const DebugValues> debug = mDebugUtils->values();
    if (debug->debug && debug->traceTouchNScreen) {
        LogPrintF(&gLogCategory_DebugServices, "handleScreenTriggerEvent", kLogLevelModes, "%s: touch screen %d (%u)\n",
                  "handleScreenTriggerEvent", static_cast<int>(type), static_cast<unsigned>(UpTicks()));
    }
}

void CinemoMediaEngineUtils::logVideoFrameEvent(size_t size)
{
    const std::shared_ptr<const DebugValues> debug = mDebugUtils->values();
    if (debug->debug && debug->traceTouchNScreen) {
        LogPrintF(&gLogCategory_DebugServices, "logVideoFrameEvent", kLogLevelModes, "%s: video frame %u (%u)\n",
                  "logVideoFrameEvent", static_cast<unsigned>(size), static_cast<unsigned>(UpTicks()));
    }
}

// The SDK calls this with the player that screenSetup() registered as context. mReadyMutex is held
// for the whole event, so nothing called from here may take it again, as stop() and waitForReady()
// do.
void CinemoMediaEngineUtils::handlePlaybackEvents(void* context, const CinemoEvent& event)
{
    if (context == nullptr) {
        return;
    }
    auto* player = static_cast<CinemoMediaEngineUtils*>(context);
    const auto code = static_cast<CinemoError>(event.param);
    std::lock_guard<std::mutex> ready(player->mReadyMutex);
    switch (event.code) {
    case kCinemoEventCue:
        SCREENLOG(kLogLevelVerbose, "CINEMO_EC_CUE : %s (%u)\n", CinemoErrorToString(code), event.param);
        player->mIsReady = true;
        player->mReadyCondition.notify_one();
        break;
    case kCinemoEventError:
        SCREENLOG(kLogLevelWarning, "CINEMO_EC_ERROR : %s (%u)\n", CinemoErrorToString(code), event.param);
        // The SDK's thread never waits for the host or for the rebuild.
        if (code == CinemoErrorVideoResources) {
            // The new thread gets its own shared pointer, which keeps the player alive until the
            // recovery ends. Running the recovery here instead would release the SDK's player from
            // inside its own callback. Errors other than these two are only logged.
            std::thread(&CinemoMediaEngineUtils::reportPlaybackError, getInstance(), kVideoResourcesLost).detach();
        } else if (code == CinemoErrorVideoClosed) {
            std::thread(&CinemoMediaEngineUtils::reportPlaybackError, getInstance(), kVideoOutputClosed).detach();
        }
        break;
    default:
        SCREENLOG(10, "Cinemo Playback Event: %u (%s:%u)\n", event.code, CinemoErrorToString(code), event.param);
        break;
    }
}

// Runs on its own thread. The host is told first and the rebuild follows; without a listener the
// report is skipped, but the recovery still takes place.
void CinemoMediaEngineUtils::reportPlaybackError(std::shared_ptr<CinemoMediaEngineUtils> player, int32_t status)
{
    const std::shared_ptr<CarPlayContextManager> manager = CarPlayContextManager::getInstance();
    if (const auto listener = manager->getScreenStreamListener()) {
        SCREENLOG(kLogLevelInfo, status == kVideoResourcesLost
                                     ? "calling onReportDeviceError: CinemoErrorVideoResources\n"
                                     : "calling onReportDeviceError: CinemoErrorVideoClosed\n");
        listener->onReportDeviceError(manager->getAirPlaySessionNoRetain(), kCarPlayStreamType_Screen, status);
    }
    player->playbackErrorRecovery();
}
