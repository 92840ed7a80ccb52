#include "platform/brax/client/BraxClientConnectOption.h"

#include "platform/brax/core/BraxException.h"

namespace kelp {

const std::string BraxClientConnectOption::DEFAULT_HOST = "::1";
const unsigned short BraxClientConnectOption::DEFAULT_PORT = 80;
const std::string BraxClientConnectOption::DEFAULT_USER;

BraxClientConnectOption::BraxClientConnectOption()
    : BraxClientConnectOption(DEFAULT_PORT, DEFAULT_HOST, false, false, DEFAULT_USER, true)
{
}

BraxClientConnectOption::BraxClientConnectOption(unsigned short port, const std::string& host, bool secure,
                                                 bool debug, const std::string& user, bool keepAlive)
    : mPendingHost(host),
      mPendingPort(port),
      mPort(port),
      mSecure(secure),
      mDebug(debug),
      mUser(user),
      mKeepAlive(keepAlive)
{
    updateConfig();
}

void BraxClientConnectOption::setHost(const std::string& host)
{
    mPendingHost = host;
}

void BraxClientConnectOption::setPort(unsigned short port)
{
    mPendingPort = port;
}

void BraxClientConnectOption::updateConfig()
{
    if (mPendingHost.empty()) {
        throw BraxClientException("connect option without host");
    }
    mHost = mPendingHost;
    mPort = mPendingPort;
}

const std::string& BraxClientConnectOption::getHost() const
{
    return mHost;
}

unsigned short BraxClientConnectOption::getPort() const
{
    return mPort;
}

bool BraxClientConnectOption::isSecure() const
{
    return mSecure;
}

bool BraxClientConnectOption::isDebug() const
{
    return mDebug;
}

const std::string& BraxClientConnectOption::getUser() const
{
    return mUser;
}

bool BraxClientConnectOption::isKeepAlive() const
{
    return mKeepAlive;
}

} // namespace kelp
