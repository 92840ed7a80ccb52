#pragma once

#include <Poco/JSON/Object.h>

#include <string>

namespace kelp {

// A message that a subscription client received: an answer to subscribe or unsubscribe, a
// data message, or an error (WireFormat.md, "WebSocket messages").
class WsClientMessage {
public:
    static const std::string TYPE_SUBSCRIBE;    // "subscribe"
    static const std::string TYPE_UNSUBSCRIBE;  // "unsubscribe"
    static const std::string TYPE_DATA;         // "data"
    static const std::string TYPE_ERROR;        // "error"
    static const std::string FIELD_TYPE;        // "type"
    static const std::string FIELD_URI;         // "uri"
    static const std::string FIELD_DATA;        // "data"
    static const std::string FIELD_STATUS;      // "status"
    static const std::string FIELD_ERR_CODE;    // "errCode"
    static const std::string FIELD_ERR_MSG;     // "errMsg"
    static const std::string STATUS_OK;         // "ok"
    static const std::string STATUS_ERR;        // "error"

    explicit WsClientMessage(Poco::JSON::Object::Ptr body);

    // The "type" member; empty when there is none.
    const std::string& getType() const;
    // The subscribed URI that the message concerns.
    const std::string& getURI() const;
    // The whole message as JSON; null when there is none.
    Poco::JSON::Object::Ptr getBody() const;

private:
    Poco::JSON::Object::Ptr mBody;
    std::string mType;
    std::string mUri;
};

} // namespace kelp
