/*
 * Carries one parsed request to the hooks; its own members stay as constructed except the
 * completed flag, which BraxResponse sets as a friend.
 */
#include "platform/brax/server/BraxRequest.h"

namespace kelp {

BraxRequest::BraxRequest(const std::string& method, const std::string& uri, const BraxQueryOption& option,
                         Poco::JSON::Object::Ptr body)
    : mMethod(method), mUri(uri), mOption(option), mBody(std::move(body))
{
}

const std::string& BraxRequest::getMethod() const
{
    return mMethod;
}

const std::string& BraxRequest::getURI() const
{
    return mUri;
}

const BraxQueryOption& BraxRequest::getQueryOption() const
{
    return mOption;
}

Poco::JSON::Object::Ptr BraxRequest::getBodyAsJSON() const
{
    // The pointer is shared, so a change made through it is seen by later readers.
    return mBody;
}

bool BraxRequest::completed() const
{
    return mCompleted;
}

} // namespace kelp
