#pragma once

// The client of the head unit's input service ("::1", port 49611): registers vynd's touch target
// and its two skip-key targets, follows the input state of each, and passes touches and skip-key
// changes to the phone of the current projection session. At the end of its start it hands the
// touch target's URI to the projection server.

#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/WordRows.h"

#include "common/VynTechnologyPackets.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vyn::client {

enum eTypeSelector : uint8_t { KEY = 0, PROXIMITY = 1, ROTARYENCODER = 2, SLIDER = 3, TOUCH = 4, HANDWRITE = 5 };

// Where touches and key events go: the bridge of the current session's technology. Each answers
// false when there is none to send to.
struct InputSink {
    std::function<bool(const stTouchPanelStates&, eTechnology&)> sendTouchPanelStates;
    std::function<bool(const stKeyEvent&)> sendKeyEvent;
};

class VynInputClient : public SBraxClientBase {
public:
    static constexpr uint16_t INPUT_PORT_NUM = 49611;
    static const std::string C_INPUT_TARGET_PATH;          // "/input/inputTargets"
    static const std::string C_KEY_INPUTTYPESELECTOR;      // "inputTypeSelector"
    static const std::string C_KEY_ADVANCED_STATE;         // "advancedState"
    static const std::string C_KEY_INPUT_SUBSCRIBE_QUERY;  // "?$fields=advancedState"
    // Word tables; a lookup takes the first row of the word.
    static constexpr std::array<WordRow, 6> C_PAIR_SELECTOR_TYPE{
        {{0, "key"}, {1, "proximity"}, {2, "rotaryencoder"}, {3, "slider"}, {4, "touch"}, {5, "handwrite"}}};
    static constexpr std::array<WordRow, 12> C_PAIR_TOUCH_ACTION{
        {{0, "start"}, {1, "move"}, {2, "end"}, {3, "cancel"}, {4, "hoverStart"}, {5, "hoverMove"}, {6, "hoverEnd"},
         {7, "mouseStart"}, {8, "mouseMove"}, {9, "mouseEnd"}, {10, "forceMode"}, {11, "hoveringMode"}}};
    static constexpr std::array<WordRow, 3> C_PAIR_SKIPKEY_STATE{
        {{0, "pressedStrong"}, {0, "pressedNormal"}, {1, "noState"}}};
    // The size of each URI field of the touch-target message to the projection server.
    static constexpr std::size_t kUriFieldSize = 512;

    static VynInputClient& getInstance();
    explicit VynInputClient(InputSink sink);
    ~VynInputClient() override;

    // Starts the connections that are not held yet: a repeated diagnosis coding keeps the
    // running ones, and with them the state subscriptions made on the subscription client.
    void startBaseClient();
    // Registers the three targets and subscribes their states; the targets once per process: a
    // later call (a repeated diagnosis coding) leaves them as they are and only subscribes their
    // states again when a new subscription client holds none of them.
    void init();

    void onData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message) override;
    void onSkipFwData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onSkipBwData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    // Fills the record from a touch-state object; at most five touches are taken.
    static void _parseTouchPanelStates(const Poco::JSON::Object::Ptr& data, stTouchPanelStates* states);

    std::string touchTargetUri() const;

private:
    using Handler = void (VynInputClient::*)(kelp::WsSubscribeClient&, const kelp::WsClientMessage&);

    std::string _createInputTargetElement(const std::string& name, eTypeSelector selector);
    std::string _extractVirtualElement(const std::string& uri);
    bool _subscribeElement(const std::string& uri, Handler handler);
    void onSkipData(const kelp::WsClientMessage& message, uint8_t keycode, const char* direction, int32_t& lastState);
    void postTouchTarget();
    // Subscribes the states of the registered targets on the current subscription client.
    void subscribeStates();
    // Ends the subscriptions and deletes the targets at the service.
    void removeTargets();
    static InputSink processSink();

    InputSink mSink;
    // Serialises start-up and guards the stored URIs, which the destructor also reads.
    mutable std::mutex mMutex;
    bool m_initialised = false;
    // The state subscriptions are held by the current subscription client.
    bool m_statesSubscribed = false;
    std::string m_touchTargetUri;
    std::string m_touchStateUri;
    std::string m_skipFwTargetUri;
    std::string m_skipFwStateUri;
    std::string m_skipBwTargetUri;
    std::string m_skipBwStateUri;
    // Touched only by their handlers, on the subscription thread.
    int32_t m_lastSkipFwState = 1;
    int32_t m_lastSkipBwState = 1;
};

} // namespace vyn::client
