// The session core's handlers of the phone's media player, cover art and navigation reports.

#include "selkra/src/core/CCarLifeCore.h"

#include "selkra/src/brax/CarLifeBRAXAudio.h"
#include "selkra/src/core/CoverArtStore.h"
#include "selkra/src/jorn/CarLifeJORNFromVYN.h"
#include "selkra/src/utils/Log.h"

#include <cstdio>
#include <cstring>

// The session core's handling of the phone's media player and navigation: media items with
// their cover art, play and stop with the music resume after a mute, the navigation state and
// the next-turn reports.

namespace {

constexpr const char* kMediaLog = "selkra/src/core/CCarLifeCoreMedia";

#define MEDIA_LOG(...) CARLIFE_LOG(kMediaLog, plumex::kTraceInfo, __VA_ARGS__)

constexpr const char* kInvalidSource = "---Inavailable Source Path---";
constexpr const char* kImageServer = "http://[::1]:49252/cdn/images/";
constexpr uint32_t kCoverArtCounterLast = 9999999;
constexpr std::size_t kLastTextMax = 255;
constexpr std::size_t kRecordTextMax = 127;
constexpr std::size_t kFormattedLineMax = 39;
constexpr unsigned char kPlaybackMode = 9;
constexpr uint8_t kManeuverValid = 1;
constexpr uint32_t kMetresPerKilometre = 1000;

// At most `max` characters into a zero-filled field of more than `max` bytes.
void copyText(char* to, std::size_t max, const char* from)
{
    if (from != nullptr) {
        memcpy(to, from, strnlen(from, max));
    }
}

bool sameText(const char* last, const char* text)
{
    return strncmp(last, text == nullptr ? "" : text, kLastTextMax) == 0;
}

std::string coverArtName(uint32_t counter)
{
    char name[40];
    snprintf(name, sizeof(name), "carlife_coverart%u.jpg", counter);
    return name;
}

struct TurnIcon {
    int32_t mainType;
    int32_t directionType;
};

TurnIcon turnIconOf(int32_t turnKind)
{
    switch (turnKind) {
    case 2:
    case 19:
        return {13, 224};
    case 3:
        return {13, 192};
    case 4:
        return {13, 160};
    case 6:
        return {13, 96};
    case 7:
        return {13, 64};
    case 8:
    case 18:
        return {13, 32};
    case 5:
    case 64:
    case 65:
    case 66:
    case 67:
    case 68:
        return {25, 64};
    case 11:
        return {19, 64};
    case 12:
        return {19, 192};
    case 14:
    case 20:
    case 39:
        return {20, 64};
    case 16:
    case 21:
    case 41:
        return {20, 192};
    case 17:
    case 22:
    case 37:
    case 40:
    case 43:
    case 48:
        return {20, 0};
    case 24:
    case 25:
    case 26:
    case 27:
    case 28:
        return {3, 0};
    case 29:
    case 30:
        return {44, 255};
    case 9:
    case 10:
    case 31:
    case 32:
    case 33:
        return {255, 255};
    case 69:
        return {21, 0};
    case 70:
        return {21, 64};
    case 71:
        return {21, 96};
    case 72:
        return {21, 32};
    case 73:
        return {21, 192};
    case 74:
        return {21, 160};
    case 75:
        return {21, 224};
    case 76:
        return {21, 128};
    default:
        if (turnKind >= 50 && turnKind <= 63) {
            return {255, 255};
        }
        return {13, 0};
    }
}

void fillMetaInfo(vyn::stPlaybackMetaInfo& record, const char* album, const char* artist, const char* cover,
                  const char* title, int32_t durationMs)
{
    record = vyn::stPlaybackMetaInfo{};
    copyText(record.album, kRecordTextMax, album);
    copyText(record.artist, kRecordTextMax, artist);
    copyText(record.cover, kRecordTextMax, cover);
    copyText(record.title, kRecordTextMax, title);
    record.duration = durationMs;
}

} // namespace

uint32_t CCarLifeCore::nextCoverArtNumber(uint32_t current)
{
    return current >= kCoverArtCounterLast ? 0 : current + 1;
}

void CCarLifeCore::writeCoverArt(const CinemoCarLifeMediaInfo& info, char* address, std::size_t size)
{
    const CoverArtStore store(CoverArtStore::defaultDirectory());
    if (!store.remove(coverArtName(mCoverArtCounter))) {
        MEDIA_LOG("[CARLIFE] can not delete previous coverArt");
    }
    mCoverArtCounter = nextCoverArtNumber(mCoverArtCounter);
    const std::string name = coverArtName(mCoverArtCounter);
    if (!store.write(name, info.albumArt, static_cast<std::size_t>(info.albumArtSize))) {
        MEDIA_LOG("[CARLIFE] cannot create a file: %s/%s", store.directory().c_str(), name.c_str());
    }
    // The address is announced also when the file could not be written.
    snprintf(address, size, "%s%s", kImageServer, name.c_str());
}

void CCarLifeCore::onMediaInfo(const CinemoCarLifeMediaInfo& info)
{
    const auto durationMs = static_cast<int32_t>(static_cast<int64_t>(info.duration) * 1000);
    const bool sourceChanged = !sameText(mLastMediaSource, info.source);
    const bool titleChanged = !sameText(mLastMediaTitle, info.song);
    const bool validSource = info.source == nullptr || strstr(info.source, kInvalidSource) == nullptr;
    const bool newMedia = !validSource || sourceChanged || titleChanged;
    MEDIA_LOG("[CARLIFE] bSource: %d, bTitle: %d, ValidSource: %d, bNewMedia: %d, info.source: ;%s;", sourceChanged,
              titleChanged, validSource, newMedia, info.source == nullptr ? "" : info.source);
    const bool hasCoverArt = info.albumArt != nullptr && info.albumArtSize > 0;
    // Zero-filled and one byte longer than what is sent of it.
    char address[128] = {};
    if (!newMedia) {
        if (info.albumArtSize <= mLastCoverArtSize) {
            MEDIA_LOG("[CARLIFE] The media source is not changed.");
            return;
        }
        writeCoverArt(info, address, sizeof(address));
    } else if (hasCoverArt) {
        writeCoverArt(info, address, sizeof(address));
    }
    currentSession()->setMediaInfo(info.song, info.artist, info.album, static_cast<unsigned int>(durationMs), address);
    vyn::stPlaybackMetaInfo record{};
    fillMetaInfo(record, info.album, info.artist, address, info.song, durationMs);
    CarLifeJORNFromVYN* projection = CarLifeJORNFromVYN::getInstance();
    projection->updateMediaInfo(&record);
    if (hasCoverArt) {
        projection->updateMediaCoverArt(address, kRecordTextMax);
    }
    memset(mLastMediaSource, 0, sizeof(mLastMediaSource));
    memset(mLastMediaTitle, 0, sizeof(mLastMediaTitle));
    copyText(mLastMediaSource, kLastTextMax, info.source);
    copyText(mLastMediaTitle, kLastTextMax, info.song);
    mLastCoverArtSize = static_cast<uint32_t>(info.albumArtSize);
}

void CCarLifeCore::onMediaPlayStatus(bool playing)
{
    currentSession()->setIsPlaying(playing);
    NATIVE_MEDIA media{};
    if (playing && !currentSession()->getStatus(MD_STATUS_MEDIA_INFO)) {
        MEDIA_LOG("[CARLIFE] ====> extra COMMAND for media info\n");
        sendKey(CARLIFE_KEY_MEDIA_PLAY);
    }
    CarLifeJORNFromVYN* projection = CarLifeJORNFromVYN::getInstance();
    if (!playing) {
        currentSession()->mMainAudioActive = 0;
        if (currentSession()->mPhoneState.load() != 0) {
            MEDIA_LOG("[CARLIFE] CCarLifeCore::onMainAudioStop set resume flag\n");
            currentSession()->setStatus(MD_STATUS_RESUME_MUSIC, true);
        }
        currentSession()->setStatus(MD_STATUS_MEDIA_INFO, false);
        currentSession()->getMediaInfo(&media);
        projection->updateMediaStatus(media.position, false, kPlaybackMode);
        if (currentSession()->getStatus(MD_STATUS_RESUME_PENDING)) {
            MEDIA_LOG("[CARLIFE] Music is resume after audio mute is off");
            sendModuleStatus(CINEMO_CARLIFE_MODULE_MUSIC, 1);
            currentSession()->setStatus(MD_STATUS_RESUME_PENDING, false);
        }
        return;
    }
    currentSession()->setStatus(MD_STATUS_RESUME_MUSIC, false);
    currentSession()->mMainAudioActive = 1;
    CarLifeBRAXAudio::getInstance()->StartMedia(true);
    currentSession()->getMediaInfo(&media);
    vyn::stPlaybackMetaInfo record{};
    fillMetaInfo(record, media.album, media.artist, media.coverArt, media.title, static_cast<int32_t>(media.duration));
    projection->updateMediaInfo(&record);
    projection->updateMediaStatus(media.position, true, kPlaybackMode);
}

void CCarLifeCore::onMediaProgress(int32_t position)
{
    currentSession()->setPlayTimeInfo(position);
    CarLifeJORNFromVYN::getInstance()->updateMediaStatus(position, true, kPlaybackMode);
}

void CCarLifeCore::setAudioPlayback(bool mute)
{
    if (getConnState() != 2) {
        return;
    }
    if (mute) {
        if (currentSession()->mMainAudioActive.load() == 1) {
            MEDIA_LOG("[CARLIFE] Music is paused because of audio muted");
            currentSession()->setStatus(MD_STATUS_RESUME_MUSIC, true);
            currentSession()->setStatus(MD_STATUS_RESUME_PENDING, false);
            sendModuleStatus(CINEMO_CARLIFE_MODULE_MUSIC, 0);
        }
        return;
    }
    if (!currentSession()->getStatus(MD_STATUS_RESUME_MUSIC)) {
        return;
    }
    if (currentSession()->mVoiceSession.load() == 1) {
        MEDIA_LOG("[CARLIFE] Ignore music resume because VR session is activated.");
    } else if (currentSession()->mMainAudioActive.load() == 0) {
        MEDIA_LOG("[CARLIFE] Music is resume after audio mute is off");
        sendModuleStatus(CINEMO_CARLIFE_MODULE_MUSIC, 1);
        currentSession()->setStatus(MD_STATUS_RESUME_PENDING, false);
    } else {
        MEDIA_LOG("[CARLIFE] Music resume is pendded because music state is not changed to CARLIFE_MUSIC_IDLE");
        currentSession()->setStatus(MD_STATUS_RESUME_PENDING, true);
    }
}

void CCarLifeCore::onNavStatus(int32_t state)
{
    currentSession()->mNaviState = state;
    if (!mSessionReady.load()) {
        MEDIA_LOG("[CARLIFE] session is not ready yet");
        mPendingNaviState = state != 0 ? 1 : 0;
        return;
    }
    const bool running = currentSession()->getStatus(MD_STATUS_NAVI_RUNNING);
    if (state == 0 && running) {
        currentSession()->setStatus(MD_STATUS_NAVI_RUNNING, false);
        CarLifeJORNFromVYN::getInstance()->notifyNaviStatus(false);
        MEDIA_LOG("[CARLIFE] NAVI_STATUS_IDLE");
    } else if (state == 1 && !running) {
        currentSession()->setStatus(MD_STATUS_NAVI_RUNNING, true);
        {
            const auto modulesHeld = lockModules();
            if (mNavi) {
                mNavi->SendNavStart();
            }
        }
        CarLifeJORNFromVYN::getInstance()->notifyNaviStatus(true);
        MEDIA_LOG("[CARLIFE] NAVI_STATUS_RUNNING");
    }
}

bool CCarLifeCore::isNaviActivated() const
{
    const std::shared_ptr<CCarLifeSession> session = currentSession();
    if (session && session->mNaviState.load() == 1) {
        MEDIA_LOG("[CARLIFE] NAVI_STATUS_RUNNING");
        return true;
    }
    MEDIA_LOG("[CARLIFE] NAVI_STATUS_IDLE");
    return false;
}

void CCarLifeCore::reqStopNavigation()
{
    if (mSessionReady.load() && currentSession()->mNaviState.load() == 1) {
        sendModuleStatus(CINEMO_CARLIFE_MODULE_NAVI, 0);
    }
}

void CCarLifeCore::onNavNextTurnInfo(const CinemoCarLifeNextTurnInfo* info)
{
    if (info == nullptr) {
        return;
    }
    const auto total = static_cast<uint32_t>(info->totalDistance);
    const auto remaining = static_cast<uint32_t>(info->remainDistance);
    vyn::stManeuversCL maneuver{};
    // A step of length 0 gives a percent that is not a number; it goes out as it is.
    maneuver.approachingDistanceInPercent = static_cast<double>(remaining) / static_cast<double>(total) * 100.0;
    const bool metres = remaining < kMetresPerKilometre;
    maneuver.distance = metres ? static_cast<double>(remaining) : static_cast<double>(remaining) / kMetresPerKilometre;
    const char* unit = metres ? "m" : "km";
    const TurnIcon icon = turnIconOf(info->turnKind);
    maneuver.reserved0[0] = kManeuverValid;
    maneuver.mainType = icon.mainType;
    maneuver.directionType = icon.directionType;
    maneuver.locationSide = icon.directionType;
    copyText(maneuver.turnToStreetName, kRecordTextMax, info->roadName);
    copyText(maneuver.type, sizeof(maneuver.type) - 1, "direction");
    copyText(maneuver.formattedLine, kFormattedLineMax, info->roadName);
    copyText(maneuver.distanceUnit, sizeof(maneuver.distanceUnit) - 1, unit);
    MEDIA_LOG("[CARLIFE] TBT info: %s, %lf %s, %lf %%", info->roadName == nullptr ? "" : info->roadName,
              maneuver.distance, unit, maneuver.approachingDistanceInPercent);
    MEDIA_LOG("[CARLIFE] TBT info: maintype: 0x%02X, direction: 0x%02X, locationSide: 0x%02X", maneuver.mainType,
              maneuver.directionType, maneuver.locationSide);
    CarLifeJORNFromVYN::getInstance()->updateTBTManeuver(&maneuver);
}

#undef MEDIA_LOG
