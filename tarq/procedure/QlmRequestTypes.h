#pragma once
// The kind of a pending request.

#include <cstdint>
#include <string>

#include "common/Technology.h"
#include "common/VoskRequest.h"
#include "tarq/util/QlmReconnectInfo.h"

// Types shared between the procedure and the handlers that finish its requests. Header only:
// the handler base includes it without depending on the procedure.

// REQ_TYPE_MAX is the "none" put into an output before a lookup.
enum TARQ_REQUEST_TYPE_e : uint32_t {
    REQ_TYPE_CLIENT = 0,
    REQ_TYPE_RECONNECTOR = 1,
    REQ_TYPE_CONTROLLER = 2,
    REQ_TYPE_MAX = 3
};

// The request of the controller.
enum CONTROLLER_REQUEST_e : uint32_t {
    CON_REQ_START = 0,
    CON_REQ_STOP = 1,
    CON_REQ_FACTORY_RESET = 2,
    CON_REQ_MAX = 3
};

// Index of the request-done callback slots; they are asked in this order.
enum REQ_DONE_CB_TO_TYPE : uint32_t {
    REQ_DONE_CB_TO_APP = 0,
    REQ_DONE_CB_TO_RECONNECTOR = 1,
    REQ_DONE_CB_TO_CONTROLLER = 2,
    CB_TO_MAX = 3
};

// A request-done callback's answer: every value other than CB_DONE_OK counts as not found.
enum CB_DONE_TYPE : uint32_t {
    CB_DONE_OK = 0,
    CB_DONE_NOT_FOUND = 2
};

// The operation mode of the policy thread.
enum OP_MODE_e : uint32_t {
    OPMODE_RECONNECT = 0,
    OPMODE_NORMAL = 1,
    OPMODE_CALL = 2
};

// The identity of a completed request. The caller of the request-done callbacks creates it;
// the callback that completes a request fills its own request field, the device id and the
// technology.
//
// Before the callbacks run, the finishing handler may put the device id and technology of the
// work it finished into mDeviceId and mTechnology: the callbacks then complete the request
// that work belongs to instead of the first request of their kind.
struct QlmReqInfo {
    APP_REQUEST_e mAppReq = APPREQ_REQUEST_MAX;
    RECONNECTOR_REQUEST_e mReconnectorReq = REC_REQ_MAX;
    CONTROLLER_REQUEST_e mControllerReq = CON_REQ_MAX;
    std::string mDeviceId;
    TECHNOLOGY_e mTechnology = TECH_MAX;
};

// Display names for the log, e.g. "(REC_REQ_START)"; the end value's name for a value outside
// the enumeration.
inline const char* getReconnectorRequestName(RECONNECTOR_REQUEST_e request)
{
    switch (request) {
    case REC_REQ_START: return "(REC_REQ_START)";
    case REC_REQ_START_FROM_APP: return "(REC_REQ_START_FROM_APP)";
    case REC_REQ_MAX: break;
    }
    return "(REC_REQ_MAX)";
}

inline const char* getControllerRequestName(CONTROLLER_REQUEST_e request)
{
    switch (request) {
    case CON_REQ_START: return "(CON_REQ_START)";
    case CON_REQ_STOP: return "(CON_REQ_STOP)";
    case CON_REQ_FACTORY_RESET: return "(CON_REQ_FACTORY_RESET)";
    case CON_REQ_MAX: break;
    }
    return "(CON_REQ_MAX)";
}
