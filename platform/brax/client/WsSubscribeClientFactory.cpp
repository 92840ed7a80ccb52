#include "platform/brax/client/WsSubscribeClientFactory.h"

#include "platform/brax/client/ServiceResolver.h"
#include "platform/brax/client/WsSubscribeClient.h"

namespace kelp {

WsSubscribeClientFactory& WsSubscribeClientFactory::instance()
{
    static WsSubscribeClientFactory factory;
    return factory;
}

Poco::SharedPtr<WsSubscribeClient> WsSubscribeClientFactory::get(const BraxClientConnectOption& option)
{
    return get(option.getPort(), option.getHost(), option.isSecure(), option.getUser());
}

Poco::SharedPtr<WsSubscribeClient> WsSubscribeClientFactory::get(unsigned short port, const std::string& host,
                                                                 bool secure, const std::string& user)
{
    return new WsSubscribeClient(host, port, secure, user);
}

Poco::SharedPtr<WsSubscribeClient> WsSubscribeClientFactory::get(const std::string& nameOrUrl, bool secure,
                                                                 const std::string& user)
{
    const detail::ServiceAddress address = detail::resolveService(nameOrUrl);
    return get(address.port, address.host, secure, user);
}

} // namespace kelp
