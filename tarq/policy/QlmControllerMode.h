#pragma once
// One control mode: the step bits still to run.

#include <cstdint>
#include <list>
#include <string>
#include <utility>

#include "common/ControlMode.h"
#include "common/Technology.h"
#include "tarq/runtime/event/ReconnectSuspension.h"

// One control mode: the step bits still to run, the controlled technologies, the device to
// connect and how its step that stops the reconnection stops it; in the post-control queue only
// mItem is used.
class QlmControllerMode {
public:
    QlmControllerMode(uint32_t _controlMode, uint32_t _controlTechnology, std::string _deviceId,
                      const ReconnectSuspension& _reconnectStop, VOSK_FUNC_ITEM_e _item)
        : mControlMode(_controlMode), mControlTechnology(_controlTechnology), mDeviceId(std::move(_deviceId)),
          mReconnectStop(_reconnectStop), mItem(_item)
    {
    }
    virtual ~QlmControllerMode() = default;

    uint32_t mControlMode;
    uint32_t mControlTechnology;
    std::string mDeviceId;
    ReconnectSuspension mReconnectStop;
    VOSK_FUNC_ITEM_e mItem;

    // Projection sessions this control mode has already asked to disconnect: each is asked
    // once, so a session that does not go down cannot hold the control mode forever.
    std::list<std::pair<std::string, TECHNOLOGY_e>> mDisconnectsRequested;
    // The clear-device-list step asked for a disconnect first; when it runs again it clears
    // whatever is still connected instead of asking again.
    bool mClearListDisconnectRequested = false;
};
