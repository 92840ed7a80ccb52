#pragma once

// The state of one CarLife session, shared by the session core, its callbacks and its modules.

#include "selkra/src/core/SessionInfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

// The phone's current media item.
struct NATIVE_MEDIA {
    bool playing;
    uint32_t duration;  // ms
    char title[30];
    char artist[30];
    char album[30];
    char coverArt[100];
    int32_t position;
};

enum eMD_Status : int32_t {
    MD_STATUS_RESERVED = 0,
    MD_STATUS_VIDEO_ACTIVE = 1,
    MD_STATUS_NAVI_RUNNING = 2,
    MD_STATUS_MEDIA_INFO = 3,
    MD_STATUS_RESUME_MUSIC = 4,
    MD_STATUS_RESUME_PENDING = 5,
    MD_STATUS_RESERVED6 = 6,
};

// The state of the one CarLife session: the request, the engine address built from it, the
// connection state and the phone's module states. The words are read and written by several
// threads (the session loop, the engine's callbacks, the IPC frame) and are atomic; the request
// and media records are guarded by locks of their own: the IPC thread replaces the request while
// the session loop and the engine's threads read it.
class CCarLifeSession {
public:
    static constexpr int kStatusCount = 7;

    CCarLifeSession();
    virtual ~CCarLifeSession();

    void setSessionInfo(const stSessionInfo_t* info);
    void getSessionInfo(stSessionInfo_t* out) const;
    std::string getMntPath() const;

    void setMediaInfo(const char* title, const char* artist, const char* album, unsigned int durationMs,
                      const char* coverArt);
    void setPlayTimeInfo(int position);
    void setIsPlaying(bool playing);
    bool getIsPlaying() const;
    void getMediaInfo(NATIVE_MEDIA* out) const;
    void setStatus(eMD_Status type, bool value);
    bool getStatus(eMD_Status type) const;
    void resetCarLifeState();

    std::atomic<int32_t> mMainAudioActive{0};
    std::atomic<int32_t> mVoiceSession{0};
    std::atomic<int32_t> mMicrophone{0};
    std::atomic<int32_t> mSensorSubscribing{0};
    std::atomic<int32_t> mHfpCallState{0};
    std::atomic<int32_t> mDeviceType{0};
    std::atomic<int32_t> mMusicState{0};
    std::atomic<int32_t> mConnState{0};  // 0 idle, 1 ended and being torn down, 2 connected
    std::atomic<int32_t> mBtIdentifyStatus{0};
    std::atomic<int32_t> mAppFocus{0};
    std::atomic<int32_t> mPhoneState{0};
    std::atomic<int32_t> mNaviState{0};
    std::atomic<int32_t> mMicState{0};
    std::atomic<int32_t> mSpeechState{0};

private:
    // Builds the engine's address from the request; under mInfoMutex.
    void setMntPath();

    // A request is replaced whole, its engine address with it.
    mutable std::mutex mInfoMutex;
    stSessionInfo_t mSessionInfo{};
    // The engine reports the item, its progress and its play state on threads of its own.
    mutable std::mutex mMediaMutex;
    NATIVE_MEDIA mMediaInfo{};
    std::atomic<bool> mStatus[kStatusCount] = {};
};
