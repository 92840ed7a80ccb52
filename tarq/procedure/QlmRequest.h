#pragma once
// One unit of connection work that the procedure has taken on for someone who waits for it.

#include <cstdint>
#include <string>

#include "common/Technology.h"
#include "common/VoskResult.h"
#include "tarq/procedure/QlmRequestTypes.h"

// One piece of connection work that the procedure has taken on for someone who waits for its
// result: an application client, the reconnect manager or the controller. The records wait in
// the procedure's request list until the work ends.
//
// The three getRequest overloads differ by the type of their output; each subclass writes only
// its own kind's, so a caller presets the "none" value and finds it unchanged for another kind.
class QlmRequest {
public:
    virtual ~QlmRequest() = default;

    virtual void getRequest(APP_REQUEST_e& _out) const { (void)_out; }
    virtual void getRequest(RECONNECTOR_REQUEST_e& _out) const { (void)_out; }
    virtual void getRequest(CONTROLLER_REQUEST_e& _out) const { (void)_out; }

    TARQ_REQUEST_TYPE_e getType() const { return mType; }
    // True when a result was stored; `_out` receives it then.
    bool getResult(VOSK_RESULT_e& _out) const;
    // Stores the result; a later call overwrites it.
    void setResult(VOSK_RESULT_e _result);
    void setErrorHint(const std::string& _hint) { mErrorHint = _hint; }

    const std::string& getDeviceId() const { return mDeviceId; }
    TECHNOLOGY_e getTechnology() const { return mTechnology; }
    // The kind's request code as a plain number.
    uint32_t getRequestCode() const { return mRequest; }
    const std::string& getErrorHint() const { return mErrorHint; }
    bool getNeedToCheckSkipPontiloOn1stRound() const { return mNeedToCheckSkipPontiloOn1stRound; }

protected:
    QlmRequest(TARQ_REQUEST_TYPE_e _type, std::string _deviceId, TECHNOLOGY_e _technology, uint32_t _request,
               bool _needToCheckSkipPontiloOn1stRound);

private:
    TARQ_REQUEST_TYPE_e mType;
    std::string mDeviceId;
    TECHNOLOGY_e mTechnology;
    bool mHasResult = false;
    VOSK_RESULT_e mResult = VOSKRES_NONE;
    uint32_t mRequest;
    std::string mErrorHint;
    bool mNeedToCheckSkipPontiloOn1stRound;
};

class QlmReqClient : public QlmRequest {
public:
    QlmReqClient(std::string _deviceId, TECHNOLOGY_e _technology, APP_REQUEST_e _request);
    void getRequest(APP_REQUEST_e& _out) const override { _out = mAppRequest; }
    using QlmRequest::getRequest;

private:
    APP_REQUEST_e mAppRequest;
};

class QlmReqReconnector : public QlmRequest {
public:
    QlmReqReconnector(RECONNECTOR_REQUEST_e _request, std::string _deviceId, TECHNOLOGY_e _technology,
                      bool _needToCheckSkipPontiloOn1stRound, uint32_t _sequence = 0);
    void getRequest(RECONNECTOR_REQUEST_e& _out) const override { _out = mReconnectorRequest; }
    using QlmRequest::getRequest;
    // The number of the reconnector's connect request, returned with its answer.
    uint32_t getSequence() const { return mSequence; }

private:
    RECONNECTOR_REQUEST_e mReconnectorRequest;
    uint32_t mSequence;
};

class QlmReqController : public QlmRequest {
public:
    QlmReqController(std::string _deviceId, TECHNOLOGY_e _technology, CONTROLLER_REQUEST_e _request);
    void getRequest(CONTROLLER_REQUEST_e& _out) const override { _out = mControllerRequest; }
    using QlmRequest::getRequest;

private:
    CONTROLLER_REQUEST_e mControllerRequest;
};
