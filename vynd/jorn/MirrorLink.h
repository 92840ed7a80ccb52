#pragma once

// The bridge to the MirrorLink process.

#include "vynd/jorn/TechnologyBridge.h"

namespace vyn {

// The bridge to the MirrorLink process (IPC id 24).
class CMirrorlink : public CTechnologyBridge {
public:
    CMirrorlink();
    // The process's bridge, made on first use.
    static CMirrorlink* getInstance();

    // MirrorLink has no previous media source and no detailed key state.
    void sendStartPreviousMediaSource(const uint8_t& request) override;
    void sendDetailAdvanceKeyState(const int32_t& keyState) override;

    void sendInvokeNotify(const stMLInvokeNotiAction* action);
    void SendRequestClientCapabilities(const stMlReqClientCapabilities& capabilities);
    void sendRequestLaunchApp(const stAppInfo* app);
    void sendRequestTerminateApp(const stAppInfo* app);
    void sendRequestIsNotificationEnable(const bool& enabled);
};

} // namespace vyn
