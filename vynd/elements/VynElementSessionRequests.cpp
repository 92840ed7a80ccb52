// What the user interface may write into a session element, and what each write sends to the
// process of the current session's technology.
#include "vynd/common/ServerFailure.h"
#include "vynd/elements/VynElementSession.h"

#include "platform/brax/core/BraxException.h"
#include "vynd/common/VynLog.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/IpcService.h"

#include <Poco/JSON/Array.h>

namespace vyn {

namespace {

// The word of a key that must be one of the table's words.
template <typename T>
T strictWord(const Poco::JSON::Object& body, const std::string& key, const WordTable<T>& table)
{
    T value{};
    if (!StatusToDataType(table, strictString(body, key), value)) {
        throw kelp::BraxBadRequestException();
    }
    return value;
}

// Every key that a body may be refused for is checked before any is applied: a refused body
// changes nothing and sends nothing.
void checkSessionBody(const Poco::JSON::Object& body)
{
    if (body.has("currentResolution")) {
        strictString(body, "currentResolution");
    }
    for (const char* key : {"isBatteryLevelAvailableOnMainClient", "isPhoneOperatorAvailableOnMainClient",
                            "isSignalStrengthAvailableOnMainClient", "isTimeAvailableOnMainClient"}) {
        if (body.has(key)) {
            strictBool(body, key);
        }
    }
    if (body.has("playbackMode") && body.isArray("playbackMode")) {
        const Poco::JSON::Array::Ptr entries = body.getArray("playbackMode");
        for (std::size_t i = 0; i < entries->size(); ++i) {
            entries->get(i).convert<std::string>();
        }
    }
    if (body.has("screenOwner")) {
        strictWord(body, "screenOwner", VynElementSession::SCREEN_OWNER_STRINGS);
    }
    if (body.has("screenOwnerTargetApp")) {
        strictWord(body, "screenOwnerTargetApp", VynElementSession::SCREEN_OWNER_TARGET_APP_STRINGS);
    }
    if (body.has("temporaryScreenOverlay")) {
        strictWord(body, "temporaryScreenOverlay", VynElementSession::TEMP_SCREEN_OVERLAY_STRINGS);
    }
    if (body.has("userSwitchingLabel")) {
        strictString(body, "userSwitchingLabel");
    }
    if (body.has("mediaAudioStartRequest")) {
        strictWord(body, "mediaAudioStartRequest", VynElementSession::AUDIO_START_REQUEST_STRINGS);
    }
    if (body.has("startPreviousMediaSource")) {
        strictWord(body, "startPreviousMediaSource", VynElementSession::START_PREVIOUS_MEDIA_SOURCE_STRINGS);
    }
}

CIpcService* bridgeOf(eTechnology technology)
{
    CIpcFrame* frame = CIpcFrame::instance();
    return frame != nullptr ? frame->getJornInstance(technology) : nullptr;
}

} // namespace

kelp::BraxElement* VynElementSession::fromJSON(const Poco::JSON::Object* body)
{
    return fromJSON(body, currentSessionTechnology());
}

kelp::BraxElement* VynElementSession::fromJSON(const Poco::JSON::Object* body, eTechnology technology)
{
    if (body == nullptr) {
        return this;
    }
    refuseNameKey(*body);
    checkSessionBody(*body);
    kelp::BraxElement::fromJSON(body);

    bool resolutionFlag = false;
    bool clientInfoFlag = false;
    bool ownerFlag = false;
    bool targetFlag = false;
    bool overlayFlag = false;
    bool audioFlag = false;
    bool previousSourceFlag = false;

    if (body->has("currentResolution")) {
        const std::string uri = strictString(*body, "currentResolution");
        resolutionFlag = true;
        if (!uri.empty()) {
            try {
                setCurrentResolution(kelp::BraxElementRef(uri));
            } catch (...) {
                logCaught({failureOfWhat<kelp::BraxException>("[VYN][Server][BraxClientException] : %s"),
                           failureOf<std::exception>(kServerFailure), anyFailure(kServerUnknownFailure)});
                resolutionFlag = false;
            }
        }
    }
    const struct {
        const char* key;
        void (VynElementSession::*setter)(bool);
    } clientInformation[] = {
        {"isBatteryLevelAvailableOnMainClient", &VynElementSession::setIsBatteryLevelAvailableOnMainClient},
        {"isPhoneOperatorAvailableOnMainClient", &VynElementSession::setIsPhoneOperatorAvailableOnMainClient},
        {"isSignalStrengthAvailableOnMainClient", &VynElementSession::setIsSignalStrengthAvailableOnMainClient},
        {"isTimeAvailableOnMainClient", &VynElementSession::setIsTimeAvailableOnMainClient},
    };
    for (const auto& entry : clientInformation) {
        if (body->has(entry.key)) {
            (this->*entry.setter)(strictBool(*body, entry.key));
            clientInfoFlag = true;
        }
    }
    if (body->has("accessMode")) {
        const Poco::Dynamic::Var value = body->get("accessMode");
        if (!value.isEmpty() && value.isString()) {
            const std::string word = value.extract<std::string>();
            if (!word.empty()) {
                setAccessMode(statusToDataType(ACCESS_MODE_STRINGS, word, static_cast<eAccessMode>(0xFF)));
            }
        }
    }
    if (body->has("playbackMode") && !body->get("playbackMode").isEmpty()) {
        std::vector<ePlaybackMode> modes;
        if (body->isArray("playbackMode")) {
            const Poco::JSON::Array::Ptr entries = body->getArray("playbackMode");
            for (std::size_t i = 0; i < entries->size(); ++i) {
                const std::string word = entries->get(i).convert<std::string>();
                modes.push_back(statusToDataType(PLAYBACK_MODE_STRINGS, word, static_cast<ePlaybackMode>(0xFF)));
            }
        }
        setPlaybackMode(modes);
    }
    if (body->has("screenOwner")) {
        setScreenOwner(strictWord(*body, "screenOwner", SCREEN_OWNER_STRINGS));
        ownerFlag = true;
    }
    if (body->has("screenOwnerTargetApp")) {
        const std::string word = strictString(*body, "screenOwnerTargetApp");
        setScreenOwnerTargetApp(strictWord(*body, "screenOwnerTargetApp", SCREEN_OWNER_TARGET_APP_STRINGS));
        VYN_LOG(kLogVerbose, "[VYN][Server] status_request = %s, screenOwnerTargetApp = %d", word.c_str(),
                m_screenOwnerTargetApp);
        targetFlag = true;
    }
    if (body->has("temporaryScreenOverlay")) {
        const std::string word = strictString(*body, "temporaryScreenOverlay");
        setTemporaryScreenOverlay(strictWord(*body, "temporaryScreenOverlay", TEMP_SCREEN_OVERLAY_STRINGS));
        VYN_LOG(kLogVerbose, "[VYN][Server] status_request = %s, temporaryScreenOverlay = %d", word.c_str(),
                m_temporaryScreenOverlay);
        overlayFlag = true;
    }
    if (body->has("userSwitchingLabel")) {
        setUserSwitchingLabel(strictString(*body, "userSwitchingLabel"));
    }
    if (body->has("mediaAudioStartRequest")) {
        const std::string word = strictString(*body, "mediaAudioStartRequest");
        setMediaAudioStartRequest(strictWord(*body, "mediaAudioStartRequest", AUDIO_START_REQUEST_STRINGS));
        VYN_LOG(kLogVerbose, "[VYN][Server] status_request = %s, mediaAudioStartRequest = %d", word.c_str(),
                m_audioStartRequest);
        audioFlag = true;
    }
    if (body->has("startPreviousMediaSource")) {
        const std::string word = strictString(*body, "startPreviousMediaSource");
        setStartPreviousMediaSource(
            strictWord(*body, "startPreviousMediaSource", START_PREVIOUS_MEDIA_SOURCE_STRINGS));
        VYN_LOG(kLogVerbose, "[VYN][Server][Vyn] status_request = %s, startPrevMediaSource = %d", word.c_str(),
                m_startPrevMediaSource);
        previousSourceFlag = true;
    }

    stScreenOwnerType owner{};
    owner.screenOwner = ownerFlag ? m_screenOwner : 0;
    owner.targetApp = targetFlag ? m_screenOwnerTargetApp : 0;
    owner.tempOverlay = overlayFlag ? m_temporaryScreenOverlay : 0;
    const stClientAvailableInfo clientInfo{m_isBatteryLevelAvailableOnMainClient,
                                           m_isPhoneOperatorAvailableOnMainClient,
                                           m_isSignalStrengthAvailableOnMainClient, m_isTimeAvailableOnMainClient};

    if (CIpcService* bridge = bridgeOf(technology)) {
        if (overlayFlag) {
            bridge->sendTemporaryScreenOverlay(&owner);
        } else if (targetFlag && m_screenOwnerTargetApp >= targetPhoneNowPlaying &&
                   m_screenOwnerTargetApp <= targetPhoneDialer) {
            bridge->sendScreenOwnerTargetApp(&owner);
        } else if (ownerFlag) {
            bridge->sendScreenOwner(&owner);
        }
        if (clientInfoFlag) {
            bridge->sendClientAvailableInfo(&clientInfo);
        }
        if (audioFlag) {
            const uint8_t value = m_audioStartRequest;
            bridge->sendMediaAudioStart(value);
            if (m_audioStartRequest == audioStartGranted) {
                setMediaAudioStartRequest(audioStartNone);
            }
        }
        if (previousSourceFlag) {
            const uint8_t value = m_startPrevMediaSource;
            bridge->sendStartPreviousMediaSource(value);
            if (m_startPrevMediaSource == audioStartGranted) {
                setStartPreviousMediaSource(audioStartNone);
            }
        }
    }
    if (resolutionFlag) {
        const std::string serviceUuid = m_serviceUuid;
        core::CHandlerHmi::getInstance().msgHandler(core::eHmiSessionCurrentResolution, serviceUuid.c_str(),
                                                    technologyNone);
    }
    return this;
}

void VynElementSession::deleteAttributes(const std::set<std::string>& keys)
{
    deleteAttributes(keys, currentSessionTechnology());
}

void VynElementSession::deleteAttributes(const std::set<std::string>& keys, eTechnology technology)
{
    if (keys.count("temporaryScreenOverlay") == 0) {
        return;
    }
    setTemporaryScreenOverlay(static_cast<eTemporaryScreenOverlay>(0));
    VYN_LOG(kLogVerbose, "[VYN][Server] delete Attributes temporaryScreenOverlay = %d", m_temporaryScreenOverlay);
    if (CIpcService* bridge = bridgeOf(technology)) {
        const stScreenOwnerType cleared{};
        bridge->sendTemporaryScreenOverlay(&cleared);
    }
}

} // namespace vyn
