#pragma once
// Reconnects Android Auto.

#include <string>

#include "tarq/reconnect/QlmReconnector.h"

// Reconnects Android Auto: over the cable with HFP beside it, or over the air, which first
// brings up HFP and the serial port and learns the phone's wireless capability through them.
class QlmReconnectorAndroidAuto : public QlmReconnector {
public:
    explicit QlmReconnectorAndroidAuto(QLM_MSG_REC_e _msg);
    ~QlmReconnectorAndroidAuto() override;

    // A dedicated technology is the only variant (wired or wireless) that is tried.
    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt) override;
    bool checkWirelessCondition(std::string _deviceId) override;

    static DltContext QLM_RECONNECTOR_AA;

protected:
    // Bluetooth booted and switched on in the user interface.
    bool checkBTConditionForWirelessConnection_l();
    // WLAN booted, the access point active and not on 2.4 GHz only.
    bool checkWLanConditionForWirelessConnection_l();
    // No projection session anywhere, and before the first counted pass only a phone whose
    // wireless Android Auto was last connected and that is not to be skipped.
    bool checkDeviceConditionForWirelessConnection_l(std::string _deviceId);
    // Waits for the serial port, sends the capability request the Bluetooth handler left and
    // waits for its answer. True when the wireless capability check is done.
    bool waitSppConnectAndCheckCapa_l(std::string _deviceId);

private:
    // The Bluetooth side of a wireless attempt: HFP, then the serial port and the capability.
    bool prepareBluetoothForWireless_l(const std::string& _deviceId, TECHNOLOGY_e _technology, bool _isAppReq);
    bool isCapabilityDone(const std::string& _deviceId);
};
