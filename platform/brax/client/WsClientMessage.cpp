#include "platform/brax/client/WsClientMessage.h"

#include "platform/brax/wire/WireNames.h"

namespace kelp {

const std::string WsClientMessage::TYPE_SUBSCRIBE = wire::TYPE_SUBSCRIBE;
const std::string WsClientMessage::TYPE_UNSUBSCRIBE = wire::TYPE_UNSUBSCRIBE;
const std::string WsClientMessage::TYPE_DATA = wire::TYPE_DATA;
const std::string WsClientMessage::TYPE_ERROR = wire::TYPE_ERROR;
const std::string WsClientMessage::FIELD_TYPE = wire::FIELD_TYPE;
const std::string WsClientMessage::FIELD_URI = wire::FIELD_URI;
const std::string WsClientMessage::FIELD_DATA = wire::FIELD_DATA;
const std::string WsClientMessage::FIELD_STATUS = wire::FIELD_STATUS;
const std::string WsClientMessage::FIELD_ERR_CODE = wire::FIELD_ERR_CODE;
const std::string WsClientMessage::FIELD_ERR_MSG = wire::FIELD_ERR_MSG;
const std::string WsClientMessage::STATUS_OK = wire::STATUS_OK;
const std::string WsClientMessage::STATUS_ERR = wire::STATUS_ERR;

WsClientMessage::WsClientMessage(Poco::JSON::Object::Ptr body) : mBody(std::move(body))
{
    if (!mBody.isNull()) {
        mType = mBody->optValue<std::string>(wire::FIELD_TYPE, "");
        mUri = mBody->optValue<std::string>(wire::FIELD_URI, "");
    }
}

const std::string& WsClientMessage::getType() const
{
    return mType;
}

const std::string& WsClientMessage::getURI() const
{
    return mUri;
}

Poco::JSON::Object::Ptr WsClientMessage::getBody() const
{
    return mBody;
}

} // namespace kelp
