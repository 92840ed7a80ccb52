#pragma once

// What every engine state does: logs its entry and exit and takes the common test event.

#include "morvin/impl/StateMachine.h"

namespace morvin {

class CHiCarStateBase : public CState {
public:
    void onEntry(int argument) override;
    void onExit(int argument) override;
    int ProcEvent(CEvent& event) override;

protected:
    // Asks for the move to `target` after the current event.
    void goTo(int target);
    int HanleHiCarTestEVCommonEventTest(CEvent& event);
    // States 1 to 4 hand a new projection surface to the video path.
    int HandleSurfaceIDChanged(CEvent& event);
    // An unplug's event comes a second after the phone left; false (logged) when a phone has
    // been attached since, so that the unplug changes nothing.
    static bool unplugStillHolds();
};

class CHiCarStateBoot : public CHiCarStateBase {
public:
    void onEntry(int argument) override;
    int ProcEvent(CEvent& event) override;

private:
    int HandleHiCarEVInitEventHook(CEvent& event);
};

class CHiCarStateDisconnectedWithoutDevice : public CHiCarStateBase {
public:
    void onEntry(int argument) override;
    int ProcEvent(CEvent& event) override;

private:
    int HandleHiCarEVWithoutDeviceEntry(CEvent& event);
    int HandleUsbPlugin(CEvent& event);
};

class CHiCarStateDisconnectedWithDevice : public CHiCarStateBase {
public:
    void onEntry(int argument) override;
    int ProcEvent(CEvent& event) override;

private:
    int HandleHiCarEVStartConnect(CEvent& event);
    int HandleUsbUnplug(CEvent& event);
};

class CHiCarStateConnecting : public CHiCarStateBase {
public:
    void onEntry(int argument) override;
    int ProcEvent(CEvent& event) override;

private:
    int HandleHiCarEVStartConnect(CEvent& event);
    int HandleHiCarEVDisconnect(CEvent& event);
    int HandleHiCarEVConnected(CEvent& event);
    int HandleUsbUnplug(CEvent& event);
};

class CHiCarStateConnected : public CHiCarStateBase {
public:
    static constexpr unsigned kSessionSettleMicros = 3000000;
    static constexpr const char* kHiCarVersion = "V1.0.0116";

    void onEntry(int argument) override;
    int ProcEvent(CEvent& event) override;

private:
    // Records the phone the SDK reports connected as the current trusted phone.
    void handlerTrustDevice();
};

class CHiCarStateDisconnecting : public CHiCarStateBase {
public:
    void onEntry(int argument) override;
    void onExit(int argument) override;
    int ProcEvent(CEvent& event) override;

private:
    int HandleSwitchDisconnectState(CEvent& event);
};

} // namespace morvin
