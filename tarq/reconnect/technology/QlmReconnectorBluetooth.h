#pragma once
// Reconnects the Bluetooth side of a known phone.

#include <string>

#include "tarq/reconnect/QlmReconnector.h"

// Reconnects the Bluetooth side of a known phone: HFP, A2DP/AVRCP and iAP2 over Bluetooth,
// and wireless CarPlay before them when the phone last used it. It decides the order of the
// technologies, which are skipped and when to pause after a refused request.
//
// The device is named by its id and found anew in the known list for every query, under the
// known-list lock: "PolicyMgr" may change or remove records while an attempt runs.
class QlmReconnectorBluetooth : public QlmReconnector {
public:
    explicit QlmReconnectorBluetooth(QLM_MSG_REC_e _msg);
    ~QlmReconnectorBluetooth() override;

    // One step of a reconnect pass.
    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const BluetoothAttempt& _attempt) override;
    // After a link loss: true when HFP is connected afterwards.
    bool executeLinkLoss(std::string _deviceId) override;
    // Bluetooth booted and switched on in the user interface; the device id is only logged.
    bool checkWirelessCondition(std::string _deviceId) override;

    static DltContext QLM_RECONNECTOR_BT;

protected:
    bool checkBTCapacity_l(const std::string& _deviceId, TECHNOLOGY_e _technology);
    bool checkA2DPCondition_l(const std::string& _deviceId, int _iterCount);
    bool extractTechForFirstTry_l(const std::string& _deviceId, int _iterCount, TECHNOLOGY_e& _destTechnology);
    // The 8 s pause after a refused request; false when Bluetooth is off or a wake-up ended it.
    bool waitForBtIdleTimeInFail_l();

    bool connectTechList_l(const std::string& _deviceId, bool _reqFromBT, int _iterCount);
    bool connectTechListOnReqFromBT_l(const std::string& _deviceId);
    VOSK_RESULT_e connectTechListOnHfpFirst_l(const std::string& _deviceId);
    VOSK_RESULT_e connectTechListOnA2dpFirst_l(const std::string& _deviceId);

private:
    bool isDeviceKnown(const std::string& _deviceId);
    // The session-state byte of a technology of the device; 0 when the device is gone.
    uint8_t sessionState(const std::string& _deviceId, TECHNOLOGY_e _technology);
    bool haltRequested();
    bool linkEndedSince(const std::string& _deviceId, TECHNOLOGY_e _connected);
    // The idle pause after a failure answer, when the answer calls for it.
    void pauseAfterFailure_l(VOSK_RESULT_e _failure);
};
