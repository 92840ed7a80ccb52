// One unit of connection work that the procedure has taken on for someone who waits for it.
#include "tarq/procedure/QlmRequest.h"

#include <utility>

QlmRequest::QlmRequest(TARQ_REQUEST_TYPE_e _type, std::string _deviceId, TECHNOLOGY_e _technology,
                       uint32_t _request, bool _needToCheckSkipPontiloOn1stRound)
    : mType(_type),
      mDeviceId(std::move(_deviceId)),
      mTechnology(_technology),
      mRequest(_request),
      mNeedToCheckSkipPontiloOn1stRound(_needToCheckSkipPontiloOn1stRound)
{
}

bool QlmRequest::getResult(VOSK_RESULT_e& _out) const
{
    if (mHasResult) {
        _out = mResult;
    }
    return mHasResult;
}

void QlmRequest::setResult(VOSK_RESULT_e _result)
{
    mResult = _result;
    mHasResult = true;
}

QlmReqClient::QlmReqClient(std::string _deviceId, TECHNOLOGY_e _technology, APP_REQUEST_e _request)
    : QlmRequest(REQ_TYPE_CLIENT, std::move(_deviceId), _technology, _request, false), mAppRequest(_request)
{
}

QlmReqReconnector::QlmReqReconnector(RECONNECTOR_REQUEST_e _request, std::string _deviceId,
                                     TECHNOLOGY_e _technology, bool _needToCheckSkipPontiloOn1stRound,
                                     uint32_t _sequence)
    : QlmRequest(REQ_TYPE_RECONNECTOR, std::move(_deviceId), _technology, _request,
                 _needToCheckSkipPontiloOn1stRound),
      mReconnectorRequest(_request),
      mSequence(_sequence)
{
}

QlmReqController::QlmReqController(std::string _deviceId, TECHNOLOGY_e _technology, CONTROLLER_REQUEST_e _request)
    : QlmRequest(REQ_TYPE_CONTROLLER, std::move(_deviceId), _technology, _request, false),
      mControllerRequest(_request)
{
}
