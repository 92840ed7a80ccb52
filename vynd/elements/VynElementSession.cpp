// A session element: its JSON, the user interface's writes and the packets they send.

#include "vynd/elements/VynElementSession.h"

#include "platform/brax/client/BraxClientConnectOption.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/util/ReadWriteLock.h"
#include "vynd/elements/ElementModel.h"

#include <Poco/JSON/Array.h>

namespace vyn {

const WordTable<eLastUsedNavDeviceType> VynElementSession::LAST_USED_NAV_DEVICE_TYPE_STRINGS{
    {navProjected, "projected"}, {navNative, "native"}};
const WordTable<eAccessMode> VynElementSession::ACCESS_MODE_STRINGS{{accessRestricted, "restricted"},
                                                                    {accessUnrestricted, "unrestricted"}};
const WordTable<ePlaybackMode> VynElementSession::PLAYBACK_MODE_STRINGS{
    {shuffleOff, "shuffleOff"}, {shuffleSongs, "shuffleSongs"}, {shuffleAlbums, "shuffleAlbums"},
    {repeatOff, "RepeatOff"},   {repeatOne, "RepeatOne"},       {repeatAll, "RepeatAll"}};
const WordTable<ePlaybackState> VynElementSession::PLAYBACK_STATE_STRINGS{{playbackInvalid, "invalid"},
                                                                          {playbackStopped, "stopped"},
                                                                          {playbackPlaying, "playing"},
                                                                          {playbackPaused, "paused"},
                                                                          {playbackSeeking, "seeking"}};
const WordTable<eScreenOwner> VynElementSession::SCREEN_OWNER_STRINGS{{screenOwnerNative, "native"},
                                                                      {screenOwnerPhone, "phone"}};
const WordTable<eScreenOwnerTargetApp> VynElementSession::SCREEN_OWNER_TARGET_APP_STRINGS{
    {targetUndefined, "undefined"},
    {targetPhoneNowPlaying, "phoneNowPlaying"},
    {targetPhoneNav, "phoneNav"},
    {targetPhoneDialer, "phoneDialer"},
    {targetNativeMainEntry, "nativeMainEntry"}};
const WordTable<eTechnology> VynElementSession::TECH_STRINGS{{androidAuto, "androidAuto"},
                                                             {appleCarPlay, "appleCarPlay"},
                                                             {mirrorlink, "mirrorlink"},
                                                             {baiduCarlife, "baiduCarlife"},
                                                             {huaweiHiCar, "huaweiHiCar"}};
const WordTable<eTemporaryScreenOverlay> VynElementSession::TEMP_SCREEN_OVERLAY_STRINGS{{overlayLowPrio, "lowPrio"},
                                                                                        {overlayHighPrio, "highPrio"}};
const WordTable<eMediaAudioStartRequest> VynElementSession::AUDIO_START_REQUEST_STRINGS{
    {audioStartNone, "none"}, {audioStartRequested, "requested"}, {audioStartGranted, "granted"}};
const WordTable<eStartPreviousMediaSource> VynElementSession::START_PREVIOUS_MEDIA_SOURCE_STRINGS{
    {audioStartNone, "none"}, {audioStartRequested, "requested"}, {audioStartGranted, "granted"}};

namespace {

const std::string kAccessMode = "accessMode";
const std::string kLastUsedNav = "lastUsedNavigationDevice";
const std::string kVideoAvailable = "videoAvailable";
const std::string kAvailableResolutions = "availableResolutions";
const std::string kUncertified = "currentContentIsUncertified";
const std::string kCurrentPlayback = "currentPlayback";
const std::string kCurrentResolution = "currentResolution";
const std::string kDeviceLocked = "deviceLocked";
const std::string kDeviceTrusted = "deviceTrusted";
const std::string kGeneralInformation = "generalInformation";
const std::string kImmersive = "immersiveModeMirrorlinkActive";
const std::string kBatteryAvailable = "isBatteryLevelAvailableOnMainClient";
const std::string kOperatorAvailable = "isPhoneOperatorAvailableOnMainClient";
const std::string kApps = "apps";
const std::string kTimeAvailable = "isTimeAvailableOnMainClient";
const std::string kPhoneInstance = "phoneInstance";
const std::string kPlaybackMode = "playbackMode";
const std::string kPlaybackState = "playbackState";
const std::string kScreenOwner = "screenOwner";
const std::string kTargetApp = "screenOwnerTargetApp";
const std::string kRouteGuidance = "smartphoneRouteGuidanceActive";
const std::string kSpeechAssistant = "speechAssistantState";
const std::string kTechnology = "technology";
const std::string kOverlay = "temporaryScreenOverlay";
const std::string kSignalAvailable = "isSignalStrengthAvailableOnMainClient";
const std::string kSwitchingLabel = "userSwitchingLabel";
const std::string kBatteryLow = "deviceBatteryLevelLow";
const std::string kWifiIssue = "wifiConnectivityIssue";
const std::string kAudioStart = "mediaAudioStartRequest";
const std::string kPreviousSource = "startPreviousMediaSource";

std::string decimal(int value)
{
    return std::to_string(value);
}

} // namespace

VynElementSession::VynElementSession(kelp::BraxObject* parent)
    : kelp::BraxElement(parent),
      m_speechAssistantState(kelp::BraxClientConnectOption::DEFAULT_PORT, kelp::BraxClientConnectOption::DEFAULT_HOST,
                             kelp::BraxClientConnectOption::DEFAULT_USER)
{
}

VynElementSession::~VynElementSession()
{
    std::vector<std::string> uris;
    for (const kelp::BraxElementRef& reference : m_availableResolutions) {
        uris.push_back(reference.getURI());
    }
    if (!uris.empty()) {
        dropResolutionElements(uris);
    }
}

void VynElementSession::markChanged(const char* member)
{
    const kelp::Util::ScopedWriteLock writing(m_rwLock);
    m_changedAttributes.insert(member);
}

template <typename T>
void VynElementSession::store(T& member, const T& value, const char* name)
{
    if (member == value) {
        return;
    }
    member = value;
    markChanged(name);
}

void VynElementSession::setAccessMode(eAccessMode value)
{
    store(m_accessMode, value, "m_accessMode");
}

void VynElementSession::setLastUsedNavigationDevice(eLastUsedNavDeviceType value)
{
    store(m_lastUsedNavDeviceType, value, "m_lastUsedNavDeviceType");
}

void VynElementSession::setVideoAvailable(bool value)
{
    m_videoAvailable = value;
    markChanged("m_videoAvailable");
}

void VynElementSession::addAvailableResolution(const kelp::BraxElementRef& reference)
{
    for (const kelp::BraxElementRef& listed : m_availableResolutions) {
        if (listed == reference) {
            return;
        }
    }
    m_availableResolutions.push_back(reference);
    markChanged("m_availableResolutions");
}

void VynElementSession::setCurrentContentIsUncertified(bool value)
{
    store(m_currentContentIsUncertified, value, "m_currentContentIsUncertified");
}

void VynElementSession::setDeviceLocked(bool value)
{
    store(m_deviceLocked, value, "m_deviceLocked");
}

void VynElementSession::setDeviceTrusted(bool value)
{
    store(m_deviceTrusted, value, "m_deviceTrusted");
}

void VynElementSession::setImmersiveModeMirrorlinkActive(bool value)
{
    store(m_immersiveModeMirrorlinkActive, value, "m_immersiveModeMirrorlinkActive");
}

void VynElementSession::setIsBatteryLevelAvailableOnMainClient(bool value)
{
    store(m_isBatteryLevelAvailableOnMainClient, value, "m_isBatteryLevelAvailableOnMainClient");
}

void VynElementSession::setIsPhoneOperatorAvailableOnMainClient(bool value)
{
    store(m_isPhoneOperatorAvailableOnMainClient, value, "m_isPhoneOperatorAvailableOnMainClient");
}

void VynElementSession::setIsTimeAvailableOnMainClient(bool value)
{
    store(m_isTimeAvailableOnMainClient, value, "m_isTimeAvailableOnMainClient");
}

void VynElementSession::setIsSignalStrengthAvailableOnMainClient(bool value)
{
    store(m_isSignalStrengthAvailableOnMainClient, value, "m_isSignalStrengthAvailableOnMainClient");
}

void VynElementSession::setSmartphoneRouteGuidanceActive(bool value)
{
    store(m_smartphoneRouteGuidanceActive, value, "m_smartphoneRouteGuidanceActive");
}

void VynElementSession::setDeviceBatteryLevelLow(bool value)
{
    store(m_deviceBatteryLevelLow, value, "m_deviceBatteryLevelLow");
}

void VynElementSession::setWifiConnectivityIssue(bool value)
{
    store(m_wifiConnectivityIssue, value, "m_wifiConnectivityIssue");
}

void VynElementSession::setRenderingSurfaceExist(bool value)
{
    store(m_isRenderingExist, value, "m_isRenderingExist");
}

void VynElementSession::setCurrentPlayback(const kelp::BraxElementRef& reference)
{
    store(m_currentPlayback, reference, "m_currentPlayback");
}

void VynElementSession::setGeneralInformation(const kelp::BraxElementRef& reference)
{
    store(m_generalInformation, reference, "m_generalInformation");
}

void VynElementSession::setPhoneInstance(const kelp::BraxElementRef& reference)
{
    store(m_phoneInstance, reference, "m_phoneInstance");
}

void VynElementSession::setCurrentResolution(const kelp::BraxElementRef& reference)
{
    m_currentResolution = reference;
    markChanged("m_currentResolution");
}

void VynElementSession::setSpeechAssistantState(const kelp::BraxElementRemoteRef& reference)
{
    m_speechAssistantState = reference;
    markChanged("m_speechAssistantState");
}

void VynElementSession::setApps(const std::vector<kelp::BraxElementRef>& apps)
{
    m_apps = apps;
    markChanged("m_apps");
}

void VynElementSession::setPlaybackMode(unsigned char bits)
{
    std::vector<ePlaybackMode> modes;
    for (unsigned bit = 1; bit <= repeatAll; bit <<= 1) {
        if ((bits & bit) != 0) {
            modes.push_back(static_cast<ePlaybackMode>(bit));
        }
    }
    setPlaybackMode(modes);
}

void VynElementSession::setPlaybackMode(const std::vector<ePlaybackMode>& modes)
{
    store(m_playbackMode, modes, "m_playbackMode");
}

void VynElementSession::setPlaybackState(ePlaybackState value)
{
    store(m_playbackState, value, "m_playbackState");
}

void VynElementSession::setScreenOwner(eScreenOwner value)
{
    store(m_screenOwner, value, "m_screenOwner");
}

void VynElementSession::setScreenOwnerTargetApp(eScreenOwnerTargetApp value)
{
    store(m_screenOwnerTargetApp, value, "m_screenOwnerTargetApp");
}

void VynElementSession::setTemporaryScreenOverlay(eTemporaryScreenOverlay value)
{
    store(m_temporaryScreenOverlay, value, "m_temporaryScreenOverlay");
}

void VynElementSession::setTechnology(eTechnology value)
{
    store(m_technology, value, "m_technology");
}

void VynElementSession::setMediaAudioStartRequest(eMediaAudioStartRequest value)
{
    store(m_audioStartRequest, value, "m_audioStartRequest");
}

void VynElementSession::setStartPreviousMediaSource(eStartPreviousMediaSource value)
{
    store(m_startPrevMediaSource, value, "m_startPrevMediaSource");
}

void VynElementSession::setUserSwitchingLabel(const std::string& value)
{
    store(m_userSwitchingLabel, value, "m_userSwitchingLabel");
}

void VynElementSession::setServiceUri(std::string value)
{
    store(m_serviceUri, value, "m_serviceUri");
}

void VynElementSession::setServiceUuid(std::string value)
{
    store(m_serviceUuid, value, "m_serviceUuid");
}

unsigned char VynElementSession::getPlaybackMode() const
{
    unsigned char bits = 0;
    for (const ePlaybackMode mode : m_playbackMode) {
        bits = static_cast<unsigned char>(bits | mode);
    }
    return bits;
}

void VynElementSession::updateMediaAudioStartRequest(const eMediaAudioStartRequest& value)
{
    m_audioStartRequest = value;
}

void VynElementSession::startPreviousMediaSource(const eStartPreviousMediaSource& value)
{
    m_startPrevMediaSource = value;
}

void VynElementSession::convertFromJornData(const stMlResClientCapabilities& record)
{
    setAccessMode(static_cast<eAccessMode>(record.accessMode));
    setDeviceLocked(record.deviceLocked);
    setDeviceTrusted(record.deviceTrusted);
    setCurrentContentIsUncertified(record.contentUncertified);
    setImmersiveModeMirrorlinkActive(record.immersiveModeActive);
}

bool VynElementSession::match(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::match(option) && option.match(kAccessMode, decimal(m_accessMode)) &&
           option.match(kLastUsedNav, decimal(m_lastUsedNavDeviceType)) &&
           matchBool(option, kVideoAvailable, m_videoAvailable) &&
           matchBool(option, kUncertified, m_currentContentIsUncertified) &&
           matchBool(option, kDeviceLocked, m_deviceLocked) && matchBool(option, kDeviceTrusted, m_deviceTrusted) &&
           matchBool(option, kImmersive, m_immersiveModeMirrorlinkActive) &&
           matchBool(option, kBatteryAvailable, m_isBatteryLevelAvailableOnMainClient) &&
           matchBool(option, kOperatorAvailable, m_isPhoneOperatorAvailableOnMainClient) &&
           matchBool(option, kTimeAvailable, m_isTimeAvailableOnMainClient) &&
           option.match(kPlaybackState, DataTypeToStatus(PLAYBACK_STATE_STRINGS, m_playbackState)) &&
           option.match(kScreenOwner, DataTypeToStatus(SCREEN_OWNER_STRINGS, m_screenOwner)) &&
           option.match(kTargetApp, DataTypeToStatus(SCREEN_OWNER_TARGET_APP_STRINGS, m_screenOwnerTargetApp)) &&
           matchBool(option, kRouteGuidance, m_smartphoneRouteGuidanceActive) &&
           option.match(kTechnology, DataTypeToStatus(TECH_STRINGS, m_technology)) &&
           option.match(kOverlay, DataTypeToStatus(TEMP_SCREEN_OVERLAY_STRINGS, m_temporaryScreenOverlay)) &&
           matchBool(option, kSignalAvailable, m_isSignalStrengthAvailableOnMainClient) &&
           option.match(kSwitchingLabel, m_userSwitchingLabel) && matchBool(option, kBatteryLow, m_deviceBatteryLevelLow) &&
           matchBool(option, kWifiIssue, m_wifiConnectivityIssue) &&
           option.match(kAudioStart, decimal(m_audioStartRequest)) &&
           option.match(kPreviousSource, decimal(m_startPrevMediaSource));
}

bool VynElementSession::textSearch(const kelp::BraxQueryOption& option) const
{
    return kelp::BraxObject::textSearch(option) ||
           option.textSearch(DataTypeToStatus(ACCESS_MODE_STRINGS, m_accessMode)) ||
           textSearchBool(option, m_videoAvailable) || textSearchBool(option, m_currentContentIsUncertified) ||
           textSearchBool(option, m_deviceLocked) || textSearchBool(option, m_deviceTrusted) ||
           textSearchBool(option, m_immersiveModeMirrorlinkActive) ||
           textSearchBool(option, m_isBatteryLevelAvailableOnMainClient) ||
           textSearchBool(option, m_isPhoneOperatorAvailableOnMainClient) ||
           textSearchBool(option, m_isTimeAvailableOnMainClient) ||
           option.textSearch(DataTypeToStatus(PLAYBACK_STATE_STRINGS, m_playbackState)) ||
           option.textSearch(DataTypeToStatus(SCREEN_OWNER_STRINGS, m_screenOwner)) ||
           option.textSearch(DataTypeToStatus(SCREEN_OWNER_TARGET_APP_STRINGS, m_screenOwnerTargetApp)) ||
           textSearchBool(option, m_smartphoneRouteGuidanceActive) ||
           option.textSearch(DataTypeToStatus(TECH_STRINGS, m_technology)) ||
           option.textSearch(DataTypeToStatus(TEMP_SCREEN_OVERLAY_STRINGS, m_temporaryScreenOverlay)) ||
           textSearchBool(option, m_isSignalStrengthAvailableOnMainClient) || option.textSearch(m_userSwitchingLabel) ||
           option.textSearch(decimal(m_audioStartRequest)) || option.textSearch(decimal(m_startPrevMediaSource)) ||
           option.textSearch(DataTypeToStatus(LAST_USED_NAV_DEVICE_TYPE_STRINGS, m_lastUsedNavDeviceType));
}

void VynElementSession::toJSON(Poco::JSON::Object& object, const kelp::BraxQueryOption& option, int depth) const
{
    kelp::BraxObject::toJSON(object, option, depth);
    if (depth < 0) {
        return;
    }
    const auto flag = [&](const std::string& key, bool value) {
        if (option.includeField(key)) {
            object.set(key, value);
        }
    };
    const auto reference = [&](const std::string& key, const kelp::BraxElementRef& ref) {
        if (option.includeField(key)) {
            setReference(object, key, ref, depth);
        }
    };
    const auto references = [&](const std::string& key, const std::vector<kelp::BraxElementRef>& refs) {
        if (option.includeField(key)) {
            setReferenceList(object, key, refs, depth);
        }
    };
    setWord(object, option, kAccessMode, DataTypeToStatus(ACCESS_MODE_STRINGS, m_accessMode));
    setWord(object, option, kLastUsedNav, DataTypeToStatus(LAST_USED_NAV_DEVICE_TYPE_STRINGS, m_lastUsedNavDeviceType));
    flag(kVideoAvailable, m_videoAvailable);
    references(kAvailableResolutions, m_availableResolutions);
    flag(kUncertified, m_currentContentIsUncertified);
    reference(kCurrentPlayback, m_currentPlayback);
    reference(kCurrentResolution, m_currentResolution);
    flag(kDeviceLocked, m_deviceLocked);
    flag(kDeviceTrusted, m_deviceTrusted);
    reference(kGeneralInformation, m_generalInformation);
    flag(kImmersive, m_immersiveModeMirrorlinkActive);
    flag(kBatteryAvailable, m_isBatteryLevelAvailableOnMainClient);
    flag(kOperatorAvailable, m_isPhoneOperatorAvailableOnMainClient);
    references(kApps, m_apps);
    flag(kTimeAvailable, m_isTimeAvailableOnMainClient);
    reference(kPhoneInstance, m_phoneInstance);
    if (!m_playbackMode.empty() && option.includeField(kPlaybackMode)) {
        Poco::JSON::Array::Ptr words = new Poco::JSON::Array();
        for (const ePlaybackMode mode : m_playbackMode) {
            words->add(DataTypeToStatus(PLAYBACK_MODE_STRINGS, mode));
        }
        object.set(kPlaybackMode, words);
    }
    setWord(object, option, kPlaybackState, DataTypeToStatus(PLAYBACK_STATE_STRINGS, m_playbackState));
    setWord(object, option, kScreenOwner, DataTypeToStatus(SCREEN_OWNER_STRINGS, m_screenOwner));
    setWord(object, option, kTargetApp, DataTypeToStatus(SCREEN_OWNER_TARGET_APP_STRINGS, m_screenOwnerTargetApp));
    flag(kRouteGuidance, m_smartphoneRouteGuidanceActive);
    reference(kSpeechAssistant, m_speechAssistantState);
    setWord(object, option, kTechnology, DataTypeToStatus(TECH_STRINGS, m_technology));
    setWord(object, option, kOverlay, DataTypeToStatus(TEMP_SCREEN_OVERLAY_STRINGS, m_temporaryScreenOverlay));
    flag(kSignalAvailable, m_isSignalStrengthAvailableOnMainClient);
    if (option.includeField(kSwitchingLabel)) {
        object.set(kSwitchingLabel, m_userSwitchingLabel);
    }
    flag(kBatteryLow, m_deviceBatteryLevelLow);
    flag(kWifiIssue, m_wifiConnectivityIssue);
    setWord(object, option, kAudioStart, DataTypeToStatus(AUDIO_START_REQUEST_STRINGS, m_audioStartRequest));
    setWord(object, option, kPreviousSource,
            DataTypeToStatus(START_PREVIOUS_MEDIA_SOURCE_STRINGS, m_startPrevMediaSource));
}

} // namespace vyn
