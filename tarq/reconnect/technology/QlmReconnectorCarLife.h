#pragma once
// Reconnects CarLife (Android, iOS or not yet known) with HFP beside it where CarLife allows it.

#include <string>

#include "tarq/reconnect/QlmReconnector.h"

// Reconnects CarLife (Android, iOS or not yet known) with HFP beside it where CarLife allows
// it: over the cable first, otherwise over the air when the WLAN is ready.
class QlmReconnectorCarLife : public QlmReconnector {
public:
    explicit QlmReconnectorCarLife(QLM_MSG_REC_e _msg);
    ~QlmReconnectorCarLife() override;

    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt) override;
    bool checkWirelessCondition(std::string _deviceId) override;

    static DltContext QLM_RECONNECTOR_CL;
};
