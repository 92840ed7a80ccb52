#pragma once
// Reconnects CarPlay: over the cable when the phone is usable there.

#include <string>

#include "tarq/reconnect/QlmReconnector.h"

// Reconnects CarPlay: over the cable when the phone is usable there, otherwise over the air
// when both radios are ready and the access point is active.
class QlmReconnectorCarPlay : public QlmReconnector {
public:
    explicit QlmReconnectorCarPlay(QLM_MSG_REC_e _msg);
    ~QlmReconnectorCarPlay() override;

    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt) override;
    bool checkWirelessCondition(std::string _deviceId) override;

    static DltContext QLM_RECONNECTOR_CP;
};
