#include "platform/brax/client/WsSubscribeCondition.h"

namespace kelp {

const std::string WsSubscribeCondition::NO_AUTH_TOKEN;

WsSubscribeCondition::WsSubscribeCondition(const std::string& uri, int interval, int depth,
                                           const std::string& authToken, bool noInitialData)
    : mUri(uri), mInterval(interval), mDepth(depth), mAuthToken(authToken), mNoInitialData(noInitialData)
{
}

const std::string& WsSubscribeCondition::getURI() const
{
    return mUri;
}

int WsSubscribeCondition::getInterval() const
{
    return mInterval;
}

int WsSubscribeCondition::getDepth() const
{
    return mDepth;
}

const std::string& WsSubscribeCondition::getAuthToken() const
{
    return mAuthToken;
}

bool WsSubscribeCondition::isNoInitialData() const
{
    return mNoInitialData;
}

} // namespace kelp
