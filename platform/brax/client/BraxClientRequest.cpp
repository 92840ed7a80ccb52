#include "platform/brax/client/BraxClientRequest.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/wire/WireNames.h"

#include <Poco/Net/HTTPRequest.h>

namespace kelp {

const std::string BraxClientRequest::METHOD_GET = Poco::Net::HTTPRequest::HTTP_GET;
const std::string BraxClientRequest::METHOD_POST = Poco::Net::HTTPRequest::HTTP_POST;
const std::string BraxClientRequest::METHOD_PUT = Poco::Net::HTTPRequest::HTTP_PUT;
const std::string BraxClientRequest::METHOD_DELETE = Poco::Net::HTTPRequest::HTTP_DELETE;

BraxClientRequest::BraxClientRequest(const std::string& method, const std::string& uri) : mMethod(method), mUri(uri) {}

BraxClientRequest::~BraxClientRequest() = default;

void BraxClientRequest::setBody(const Poco::JSON::Object& body)
{
    mBody = detail::toJSONText(body);
}

const std::string& BraxClientRequest::getMethod() const
{
    return mMethod;
}

const std::string& BraxClientRequest::getURI() const
{
    return mUri;
}

const std::string& BraxClientRequest::getBody() const
{
    return mBody;
}

BraxClientGetRequest::BraxClientGetRequest(const std::string& uri) : BraxClientRequest(METHOD_GET, uri) {}

BraxClientPostRequest::BraxClientPostRequest(const std::string& uri) : BraxClientRequest(METHOD_POST, uri) {}

BraxClientPutRequest::BraxClientPutRequest(const std::string& uri) : BraxClientRequest(METHOD_PUT, uri) {}

BraxClientDeleteRequest::BraxClientDeleteRequest(const std::string& uri) : BraxClientRequest(METHOD_DELETE, uri) {}

const std::string BraxServerResponse::HTTP_HEADER_LOCATION = wire::HEADER_LOCATION;

BraxServerResponse::BraxServerResponse(const BraxClientRequest& /*request*/) {}

const std::string& BraxServerResponse::getBody() const
{
    return mBody;
}

void BraxServerResponse::setBody(const std::string& body)
{
    mBody = body;
}

Poco::JSON::Object::Ptr BraxServerResponse::getBodyAsJSON() const
{
    if (mBody.empty()) {
        return new Poco::JSON::Object();
    }
    try {
        return detail::parseJSONObject(mBody, "answer body");
    } catch (const BraxBadRequestException& e) {
        throw BraxClientException(e.message());
    }
}

std::string BraxServerResponse::getHeader(const std::string& name) const
{
    return get(name, "");
}

} // namespace kelp
