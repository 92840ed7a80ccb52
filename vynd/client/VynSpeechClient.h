#pragma once

// The client of the head unit's speech activation controller ("::1", port 49670): registers
// the projected phone as a speech assistant for the time of a projection session and follows
// its activation state, follows the head unit's own two assistants (native and web app) and
// tells the phone whether head-unit speech is active, forwards push-to-talk events of its
// assistant to the phone, and carries the phone's speech requests to the controller.
//
// Session starts and stops and the phone's requests run on the client's one ordered worker, so
// that a stop never overtakes the start before it; the state that they and the subscription
// handlers share is kept under one mutex, never held across a call into the service library.

#include "vynd/client/OrderedWorker.h"
#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/WordRows.h"

#include "common/VynTechnologyPackets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace vyn::client {

namespace speechAssistantsKey {
extern const std::string KEY_TYPE;                    // "type"
extern const std::string KEY_IS_CLIENT_READY;         // "isClientReady"
extern const std::string KEY_AUTIDO_ZONE_HANDLING;    // "audioZoneHandling"
extern const std::string KEY_SPEECH_ASSISTANT_STATE;  // "speechAssistantState"
} // namespace speechAssistantsKey
namespace speechAssistantStateKey {
extern const std::string KEY_ACTIVATION_STATE;  // "activationState"
}
namespace speechEventsKey {
extern const std::string KEY_SPEECH_ASSISTANT;  // "speechAssistant"
}

// The speech assistant types of the controller.
enum SPEECHTYPE : uint8_t { NATIVE = 0, WEBAPP = 1, PONTILO = 2, BLUETOOTH_FUNCTION = 3, BLUETOOTH_HFP = 4 };

// The phones the client tells, by technology (a technology without a bridge sends nothing),
// and the projection server's link from the session to the phone assistant's state.
struct SpeechPeers {
    std::function<bool(eTechnology)> isEnabled;
    std::function<void(eTechnology, bool available)> sendSpeechControllerAvailable;
    std::function<void(eTechnology, const stAsrGrantEvent&)> sendAsrGrantEvent;
    std::function<void(eTechnology, const stAsrGrantEvent&)> sendSpeechActiveSts;
    std::function<void(eTechnology, int32_t keyState)> sendEKeyState;
    std::function<void(const std::string& stateUri)> linkAssistantState;
};

class VynSpeechClient : public SBraxClientBase {
public:
    static constexpr uint16_t PORT_SPEECH = 49670;
    static constexpr int FIRST_TIME_CACHE = 99;
    static const std::string SPEECH_SERVICE_NAME;               // "/speechactivationcontroller"
    static const std::string SPEECH_RES_SPEECHASSISTANTS_NAME;  // "speechAssistants"
    static const std::string SPEECH_RES_SPEECHEVENT_NAME;       // "speechEvents"
    static constexpr std::array<WordRow, 5> m_pairsTechnology{
        {{0, "google voice"}, {1, "siri"}, {2, "mirrorlink"}, {3, "baiducarlife"}, {4, "hiCar"}}};
    static constexpr std::array<WordRow, 5> m_pairsType{
        {{2, "pontilo"}, {3, "bluetoothFunction"}, {4, "bluetoothHFP"}, {0, "native"}, {1, "webapp"}}};

    static VynSpeechClient& getInstance();
    explicit VynSpeechClient(SpeechPeers peers);
    ~VynSpeechClient() override;

    // Started once by the registry client, in this order.
    void startBaseClient();
    void subscribeSpeechAssistantsElement();
    void informSpeechControllerAvailable(bool available);
    // The car's coding came: a phone bridge it enabled after the controller was announced is
    // told now, once (the announcement itself is made once, at the subscription).
    void informNewlyEnabledTechnologies();
    // A display record goes to the technology's bridge: the HiCar bridge hears of an announced
    // controller again first (a restarted HiCar service never heard it).
    void informControllerWithDisplayRecord(eTechnology technology);

    // A new session's phone: its assistant is registered (one left from a session before is
    // withdrawn first). Runs on the worker; returns at once.
    void startSpeechClientInSession(eTechnology technology);
    // The session ended: the phone's assistant is withdrawn. Runs on the worker.
    void stopSpeechClientInSession();
    // Sends the head unit's speech state to a new session's phone, on the caller's thread.
    void updateSpeechSttTechnologies(eTechnology technology);
    // The phone's requests; each runs on the worker.
    void sendIsActiveToSas(bool isActive);
    void sendRequestPermissionToSas();
    void sendRequestStopToSas(bool request);

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;
    void onDataSpeechAssistantsResource(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onDataSpeechEventElement(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onDataSdsElement(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onDataWaElement(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    std::string speechAssistantUri() const;

private:
    using Handler = void (VynSpeechClient::*)(kelp::WsSubscribeClient&, const kelp::WsClientMessage&);

    void startSession(eTechnology technology);
    void stopSession();
    void creatAndSubscribleSpeechAssistantElement();
    void subscribleSpeechEventElement();
    std::string getSpeechAssistanStateUrl(const std::string& elementUri);
    void deleteControllerElement(const std::string& uri);
    bool subscribeWith(const std::string& uri, Handler handler);
    // The caller holds mMutex.
    bool isNecessaryToSendOnData(const stAsrGrantEvent& event);
    // The caller holds mMutex.
    void tellControllerToEnabledBridges();
    void onHeadUnitAssistant(const kelp::WsClientMessage& message, bool native);
    void postActivation(const std::string& uri, const char* value, int32_t& status);

    SpeechPeers mPeers;
    // Guards every field below: taken by the worker's thread, the WebSocket client reader threads
    // of the subscriptions and the manager thread's calls from the projection server.
    mutable std::mutex mMutex;
    std::string m_speechAssistantUri;
    std::string m_elementEventUri;
    std::string m_speechAssistantStateUri;
    bool m_isActive = false;
    bool m_isSdsActive = false;
    bool m_isWaActive = false;
    std::string m_locationOfNativelElement;
    std::string m_locationOfWaElement;
    std::string m_activeAssistantType;
    std::string m_speechType;
    eTechnology m_currentTechnology = technologyNone;
    // The controller's announcement and the bridges it reached, for those the coding enables
    // later.
    bool m_controllerAnnounced = false;
    bool m_controllerAvailable = false;
    std::array<bool, technologyNone + 1> m_toldController{};
    int32_t m_lastKeyState = 1;
    int m_lastPermission = FIRST_TIME_CACHE;
    // Ended first by the destructor, before the connections and the state its work uses.
    std::unique_ptr<OrderedWorker> mWorker;
};

} // namespace vyn::client
