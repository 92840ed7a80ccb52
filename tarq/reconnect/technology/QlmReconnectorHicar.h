#pragma once
// Reconnects HiCar, over the cable only: HiCar is never reconnected over the air.

#include <string>

#include "tarq/reconnect/QlmReconnector.h"

class QlmReconnectorHicar : public QlmReconnector {
public:
    explicit QlmReconnectorHicar(QLM_MSG_REC_e _msg);
    ~QlmReconnectorHicar() override;

    bool execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt) override;

    static DltContext QLM_RECONNECTOR_HC;
};
