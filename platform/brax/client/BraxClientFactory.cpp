#include "platform/brax/client/BraxClientFactory.h"

#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/ServiceResolver.h"

namespace kelp {

BraxClientFactory& BraxClientFactory::instance()
{
    static BraxClientFactory factory;
    return factory;
}

Poco::SharedPtr<BraxClient> BraxClientFactory::get(const BraxClientConnectOption& option)
{
    return new BraxClient(option);
}

Poco::SharedPtr<BraxClient> BraxClientFactory::get(const std::string& nameOrUrl, unsigned short port,
                                                   const std::string& host, bool secure, const std::string& user)
{
    if (port != 0) {
        return new BraxClient(host, port, secure, false, user, true);
    }
    const detail::ServiceAddress address = detail::resolveService(nameOrUrl);
    return new BraxClient(address.host, address.port, secure, false, user, true);
}

} // namespace kelp
