#pragma once

// The element of one projection session of one technology.

#include "common/VynTechnologyPackets.h"
#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/BraxElementRef.h"
#include "vynd/phone/WordTable.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace vyn {

enum eAccessMode : uint8_t { accessRestricted = 0, accessUnrestricted = 1 };
enum eLastUsedNavDeviceType : uint8_t { navProjected = 0, navNative = 1 };
enum ePlaybackMode : uint8_t {
    shuffleOff = 1,
    shuffleSongs = 2,
    shuffleAlbums = 4,
    repeatOff = 8,
    repeatOne = 16,
    repeatAll = 32,
};
enum ePlaybackState : int32_t { playbackInvalid = 0, playbackStopped, playbackPlaying, playbackPaused, playbackSeeking };
enum eScreenOwner : uint8_t { screenOwnerNative = 1, screenOwnerPhone = 2 };
enum eScreenOwnerTargetApp : uint8_t {
    targetUndefined = 1,
    targetPhoneNowPlaying = 2,
    targetPhoneNav = 3,
    targetPhoneDialer = 4,
    targetNativeMainEntry = 5,
};
enum eTemporaryScreenOverlay : uint8_t { overlayLowPrio = 1, overlayHighPrio = 2 };
enum eMediaAudioStartRequest : uint8_t { audioStartNone = 0, audioStartRequested = 1, audioStartGranted = 2 };
using eStartPreviousMediaSource = eMediaAudioStartRequest;

// One projection session of one technology, as the user interface sees it: the state that
// the technology's process reports, references to what describes the session, and the service
// it belongs to. The session resource's lock guards every attribute; a changing setter also
// records the member name in the change set.
class VynElementSession : public kelp::BraxElement {
public:
    static const WordTable<eLastUsedNavDeviceType> LAST_USED_NAV_DEVICE_TYPE_STRINGS;
    static const WordTable<eAccessMode> ACCESS_MODE_STRINGS;
    static const WordTable<ePlaybackMode> PLAYBACK_MODE_STRINGS;
    static const WordTable<ePlaybackState> PLAYBACK_STATE_STRINGS;
    static const WordTable<eScreenOwner> SCREEN_OWNER_STRINGS;
    static const WordTable<eScreenOwnerTargetApp> SCREEN_OWNER_TARGET_APP_STRINGS;
    static const WordTable<eTechnology> TECH_STRINGS;
    static const WordTable<eTemporaryScreenOverlay> TEMP_SCREEN_OVERLAY_STRINGS;
    static const WordTable<eMediaAudioStartRequest> AUDIO_START_REQUEST_STRINGS;
    static const WordTable<eStartPreviousMediaSource> START_PREVIOUS_MEDIA_SOURCE_STRINGS;

    explicit VynElementSession(kelp::BraxObject* parent);
    // Drops the resolution elements that the session listed as available.
    ~VynElementSession() override;

    void setAccessMode(eAccessMode value);
    void setLastUsedNavigationDevice(eLastUsedNavDeviceType value);
    void setVideoAvailable(bool value);
    void addAvailableResolution(const kelp::BraxElementRef& reference);
    void setCurrentContentIsUncertified(bool value);
    void setDeviceLocked(bool value);
    void setDeviceTrusted(bool value);
    void setImmersiveModeMirrorlinkActive(bool value);
    void setIsBatteryLevelAvailableOnMainClient(bool value);
    void setIsPhoneOperatorAvailableOnMainClient(bool value);
    void setIsTimeAvailableOnMainClient(bool value);
    void setIsSignalStrengthAvailableOnMainClient(bool value);
    void setSmartphoneRouteGuidanceActive(bool value);
    void setDeviceBatteryLevelLow(bool value);
    void setWifiConnectivityIssue(bool value);
    void setRenderingSurfaceExist(bool value);
    void setCurrentPlayback(const kelp::BraxElementRef& reference);
    void setGeneralInformation(const kelp::BraxElementRef& reference);
    void setPhoneInstance(const kelp::BraxElementRef& reference);
    void setCurrentResolution(const kelp::BraxElementRef& reference);
    void setSpeechAssistantState(const kelp::BraxElementRemoteRef& reference);
    void setApps(const std::vector<kelp::BraxElementRef>& apps);
    void setPlaybackMode(unsigned char bits);
    void setPlaybackMode(const std::vector<ePlaybackMode>& modes);
    void setPlaybackState(ePlaybackState value);
    void setScreenOwner(eScreenOwner value);
    void setScreenOwnerTargetApp(eScreenOwnerTargetApp value);
    void setTemporaryScreenOverlay(eTemporaryScreenOverlay value);
    void setTechnology(eTechnology value);
    void setMediaAudioStartRequest(eMediaAudioStartRequest value);
    void setStartPreviousMediaSource(eStartPreviousMediaSource value);
    void setUserSwitchingLabel(const std::string& value);
    void setServiceUri(std::string value);
    void setServiceUuid(std::string value);

    unsigned char getPlaybackMode() const;
    // A technology process reports the request; stored without a change mark.
    void updateMediaAudioStartRequest(const eMediaAudioStartRequest& value);
    void startPreviousMediaSource(const eStartPreviousMediaSource& value);
    void convertFromJornData(const stMlResClientCapabilities& record);

    bool match(const kelp::BraxQueryOption& option) const override;
    bool textSearch(const kelp::BraxQueryOption& option) const override;
    void toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const override;
    // Asks the projection server for the current session's technology.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body) override;
    // The same with the technology given: the session resource learns it before it takes its
    // write lock, so no thread asks again for a lock that it holds.
    kelp::BraxElement* fromJSON(const Poco::JSON::Object* body, eTechnology technology);
    void deleteAttributes(const std::set<std::string>& keys);
    void deleteAttributes(const std::set<std::string>& keys, eTechnology technology);

    eAccessMode m_accessMode = static_cast<eAccessMode>(0xFF);
    eLastUsedNavDeviceType m_lastUsedNavDeviceType = static_cast<eLastUsedNavDeviceType>(0xFF);
    bool m_videoAvailable = false;
    std::vector<kelp::BraxElementRef> m_availableResolutions;
    bool m_currentContentIsUncertified = false;
    kelp::BraxElementRef m_currentPlayback;
    kelp::BraxElementRef m_currentResolution;
    bool m_deviceLocked = false;
    bool m_deviceTrusted = true;
    kelp::BraxElementRef m_generalInformation;
    bool m_immersiveModeMirrorlinkActive = false;
    bool m_isBatteryLevelAvailableOnMainClient = false;
    bool m_isPhoneOperatorAvailableOnMainClient = false;
    std::vector<kelp::BraxElementRef> m_apps;
    bool m_isTimeAvailableOnMainClient = false;
    kelp::BraxElementRef m_phoneInstance;
    std::vector<ePlaybackMode> m_playbackMode;
    ePlaybackState m_playbackState = static_cast<ePlaybackState>(-1);
    eScreenOwner m_screenOwner = static_cast<eScreenOwner>(0);
    eScreenOwnerTargetApp m_screenOwnerTargetApp = static_cast<eScreenOwnerTargetApp>(0);
    bool m_smartphoneRouteGuidanceActive = false;
    kelp::BraxElementRemoteRef m_speechAssistantState;
    eTechnology m_technology = static_cast<eTechnology>(-1);
    eTemporaryScreenOverlay m_temporaryScreenOverlay = static_cast<eTemporaryScreenOverlay>(0);
    bool m_isSignalStrengthAvailableOnMainClient = false;
    std::string m_userSwitchingLabel;
    bool m_deviceBatteryLevelLow = false;
    bool m_wifiConnectivityIssue = false;
    eMediaAudioStartRequest m_audioStartRequest = audioStartNone;
    eStartPreviousMediaSource m_startPrevMediaSource = audioStartNone;
    // Only the server reads these.
    std::string m_serviceUri;
    std::string m_serviceUuid;
    bool m_isRenderingExist = false;

private:
    void markChanged(const char* member);
    template <typename T>
    void store(T& member, const T& value, const char* name);
};

} // namespace vyn
