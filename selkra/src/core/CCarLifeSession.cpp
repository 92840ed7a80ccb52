// The state of one CarLife session: its request, engine address, media item and statuses.

#include "selkra/src/core/CCarLifeSession.h"

#include "selkra/src/utils/Log.h"

#include <cstdio>
#include <cstring>

namespace {
constexpr const char* kSessionLog = "selkra/src/core/CCarLifeSession";

#define SESSION_LOG(level, ...) CARLIFE_LOG(kSessionLog, level, __VA_ARGS__)
#define SESSION_TRACE(what) SESSION_LOG(plumex::kTraceInfo, "[CARLIFE] %s " what, __func__)

void copyBounded(char* to, std::size_t size, const char* from)
{
    memset(to, 0, size);
    if (from != nullptr) {
        strncpy(to, from, size - 1);
    }
}
} // namespace

CCarLifeSession::CCarLifeSession()
{
    SESSION_TRACE("Enter");
    SESSION_TRACE("Exit");
}

CCarLifeSession::~CCarLifeSession()
{
    SESSION_TRACE("Enter");
    SESSION_TRACE("Exit");
}

void CCarLifeSession::setSessionInfo(const stSessionInfo_t* info)
{
    SESSION_TRACE("Enter");
    {
        std::lock_guard<std::mutex> hold(mInfoMutex);
        mSessionInfo = *info;
        setMntPath();
    }
    SESSION_TRACE("Exit");
}

void CCarLifeSession::getSessionInfo(stSessionInfo_t* out) const
{
    SESSION_TRACE("Enter");
    {
        std::lock_guard<std::mutex> hold(mInfoMutex);
        *out = mSessionInfo;
    }
    SESSION_TRACE("Exit");
}

void CCarLifeSession::setMntPath()
{
    char* path = mSessionInfo.mntPath;
    const std::size_t size = sizeof(mSessionInfo.mntPath);
    memset(path, 0, size);
    if (mSessionInfo.connectionType == CARLIFE_CONN_WIRELESS) {
        snprintf(path, size, "ip://%.39s", mSessionInfo.ipAddress);
    } else if (mSessionInfo.deviceType == CARLIFE_DEVICE_ANDROID) {
        snprintf(path, size, "aoap://usb:///dev/bus/usb/%03d/%03d", mSessionInfo.usbBus, mSessionInfo.usbDevice);
    } else if (mSessionInfo.deviceType == CARLIFE_DEVICE_IOS) {
        snprintf(path, size, "iap://usb:///dev/bus/usb/%03d/%03d", mSessionInfo.usbBus, mSessionInfo.usbDevice);
    } else {
        SESSION_LOG(plumex::kTraceError, "[CARLIFE] unknown device type: %u, connection type: %u",
                    mSessionInfo.deviceType, mSessionInfo.connectionType);
    }
    SESSION_LOG(plumex::kTraceInfo, "[CARLIFE] %s", path);
}

std::string CCarLifeSession::getMntPath() const
{
    SESSION_TRACE("Enter");
    SESSION_TRACE("Exit");
    std::lock_guard<std::mutex> hold(mInfoMutex);
    return std::string(mSessionInfo.mntPath, strnlen(mSessionInfo.mntPath, sizeof(mSessionInfo.mntPath)));
}

void CCarLifeSession::setMediaInfo(const char* title, const char* artist, const char* album, unsigned int durationMs,
                                   const char* coverArt)
{
    SESSION_TRACE("Enter");
    {
        std::lock_guard<std::mutex> hold(mMediaMutex);
        mMediaInfo = NATIVE_MEDIA{};
        mMediaInfo.playing = true;
        mMediaInfo.duration = durationMs;
        copyBounded(mMediaInfo.title, sizeof(mMediaInfo.title), title);
        copyBounded(mMediaInfo.artist, sizeof(mMediaInfo.artist), artist);
        copyBounded(mMediaInfo.album, sizeof(mMediaInfo.album), album);
        copyBounded(mMediaInfo.coverArt, sizeof(mMediaInfo.coverArt), coverArt);
    }
    setStatus(MD_STATUS_MEDIA_INFO, true);
    SESSION_TRACE("Exit");
}

void CCarLifeSession::setPlayTimeInfo(int position)
{
    std::lock_guard<std::mutex> hold(mMediaMutex);
    mMediaInfo.position = position;
}

void CCarLifeSession::setIsPlaying(bool playing)
{
    SESSION_TRACE("Enter");
    std::lock_guard<std::mutex> hold(mMediaMutex);
    mMediaInfo.playing = playing;
    SESSION_TRACE("Exit");
}

bool CCarLifeSession::getIsPlaying() const
{
    SESSION_TRACE("Enter");
    SESSION_TRACE("Exit");
    std::lock_guard<std::mutex> hold(mMediaMutex);
    return mMediaInfo.playing;
}

void CCarLifeSession::getMediaInfo(NATIVE_MEDIA* out) const
{
    SESSION_TRACE("Enter");
    std::lock_guard<std::mutex> hold(mMediaMutex);
    *out = mMediaInfo;
    SESSION_TRACE("Exit");
}

void CCarLifeSession::setStatus(eMD_Status type, bool value)
{
    if (type >= 0 && type < kStatusCount) {
        mStatus[type] = value;
    }
    SESSION_LOG(plumex::kTraceInfo, "[CARLIFE] STATUS: type(%d), status(%d)", type, value ? 1 : 0);
}

bool CCarLifeSession::getStatus(eMD_Status type) const
{
    return type >= 0 && type < kStatusCount && mStatus[type].load();
}

void CCarLifeSession::resetCarLifeState()
{
    SESSION_TRACE("Enter");
    for (auto* word : {&mMainAudioActive, &mVoiceSession, &mMicrophone, &mSensorSubscribing, &mHfpCallState,
                       &mDeviceType, &mMusicState, &mConnState, &mAppFocus, &mPhoneState, &mNaviState, &mMicState,
                       &mSpeechState}) {
        *word = 0;
    }
    for (int status = MD_STATUS_RESERVED; status <= MD_STATUS_RESUME_MUSIC; ++status) {
        mStatus[status] = false;
    }
    SESSION_TRACE("Exit");
}

#undef SESSION_TRACE
#undef SESSION_LOG
