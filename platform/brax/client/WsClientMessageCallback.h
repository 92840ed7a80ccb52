#pragma once

#include "platform/brax/client/WsClientMessage.h"

namespace kelp {

class WsSubscribeClient;

// Receives the messages of one subscription on the subscription client's thread.
class AbsWsSubscribeMessageCallback {
public:
    virtual ~AbsWsSubscribeMessageCallback() = default;
    virtual void onMessage(WsSubscribeClient& client, const WsClientMessage& message) = 0;
};

// Passes data messages to `onData`, errors and failed answers to `onFail`, successful answers
// to `onSuccess`; each handler is a member function of one object and may be null.
template <typename T>
class WsClientMessageCallback : public AbsWsSubscribeMessageCallback {
public:
    using Handler = void (T::*)(WsSubscribeClient&, const WsClientMessage&);

    WsClientMessageCallback(T* object, Handler onData, Handler onSuccess, Handler onFail)
        : mObject(object), mOnData(onData), mOnSuccess(onSuccess), mOnFail(onFail)
    {
    }

    void onMessage(WsSubscribeClient& client, const WsClientMessage& message) override
    {
        Handler handler = nullptr;
        const Poco::JSON::Object::Ptr body = message.getBody();
        if (message.getType() == WsClientMessage::TYPE_DATA) {
            handler = mOnData;
        } else if (message.getType() == WsClientMessage::TYPE_ERROR) {
            handler = mOnFail;
        } else if (!body.isNull() && body->has(WsClientMessage::FIELD_STATUS)) {
            const std::string status = body->optValue<std::string>(WsClientMessage::FIELD_STATUS, "");
            if (status == WsClientMessage::STATUS_OK) {
                handler = mOnSuccess;
            } else if (status == WsClientMessage::STATUS_ERR) {
                handler = mOnFail;
            }
        }
        if (mObject != nullptr && handler != nullptr) {
            (mObject->*handler)(client, message);
        }
    }

private:
    T* mObject;
    Handler mOnData;
    Handler mOnSuccess;
    Handler mOnFail;
};

} // namespace kelp
