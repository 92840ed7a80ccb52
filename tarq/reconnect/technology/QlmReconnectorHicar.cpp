// Reconnects HiCar, over the cable only: HiCar is never reconnected over the air.
#include "tarq/reconnect/technology/QlmReconnectorHicar.h"

#include "tarq/runtime/log/VoskLogWrapper.h"

// Validates the attempt and connects when the phone is usable over the cable, requesting and
// recording the wired technology whatever variant was asked for.
DltContext QlmReconnectorHicar::QLM_RECONNECTOR_HC = {};

QlmReconnectorHicar::QlmReconnectorHicar(QLM_MSG_REC_e _msg) : QlmReconnector(_msg)
{
    useClassContext(QLM_RECONNECTOR_HC, "RE_HC", "QlmReconnectorHicar", "[RE_HC]");
}

QlmReconnectorHicar::~QlmReconnectorHicar()
{
    releaseClassContext(QLM_RECONNECTOR_HC);
}

bool QlmReconnectorHicar::execute(std::string _deviceId, TECHNOLOGY_e _technology, const ProjectionAttempt& _attempt)
{
    if (!beginPontiloAttempt(__func__, _deviceId, _technology, _attempt, "checkParamValidation() is false!")) {
        return false;
    }
    if (checkWiredCondition(_deviceId, _technology)) {
        recordTechnology(TECH_HICAR_WIRED);
        return connect(TECH_HICAR_WIRED, _attempt.fromApp) == VOSKRES_SUCCESS;
    }
    // Reached when the phone is not usable over the cable: the attempt ends as a failure without a
    // call of connect().
    TARQ_LOG(QLM_RECONNECTOR, DLT_LOG_WARN, "@@@ WARN. ", "Not support Hicar wireless. Return false!");
    return false;
}
