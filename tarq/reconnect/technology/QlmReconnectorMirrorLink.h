#pragma once
// Reconnects MirrorLink with HFP beside it.

#include <string>

#include "tarq/reconnect/QlmReconnector.h"

// Reconnects MirrorLink with HFP beside it: over the cable first, otherwise over the air once
// the phone has registered itself on the WLAN.
class QlmReconnectorMirrorLink : public QlmReconnector {
public:
    explicit QlmReconnectorMirrorLink(QLM_MSG_REC_e _msg);
    ~QlmReconnectorMirrorLink() override;

    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt) override;
    bool checkWirelessCondition(std::string _deviceId) override;

    static DltContext QLM_RECONNECTOR_ML;
};
