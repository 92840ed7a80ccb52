#include "platform/brax/core/Addressing.h"

#include "common/Settings.h"
#include "platform/brax/util/StringUtil.h"

#include <Poco/NumberParser.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace kelp::detail {

namespace {

// A port number of a map entry; false for anything else.
bool parsePort(const std::string& text, unsigned short& port)
{
    unsigned value = 0;
    if (!Poco::NumberParser::tryParseUnsigned(text, value) || value == 0 || value > 65535) {
        return false;
    }
    port = static_cast<unsigned short>(value);
    return true;
}

} // namespace

unsigned short mappedPort(unsigned short port)
{
    if (port == 0) {
        return port;
    }
    std::vector<std::string> entries;
    Util::StringUtil::split(zorv::setting("BRAX_PORT_MAP", ""), ',', entries, true);
    for (const std::string& entry : entries) {
        const std::string::size_type equals = entry.find('=');
        unsigned short from = 0;
        unsigned short to = 0;
        if (equals != std::string::npos && parsePort(Util::StringUtil::trim(entry.substr(0, equals)), from) &&
            parsePort(Util::StringUtil::trim(entry.substr(equals + 1)), to) && from == port) {
            return to;
        }
    }
    return port;
}

bool hasIpv6Loopback()
{
    static const bool available = [] {
        const int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            return false;
        }
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_loopback;
        const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
        ::close(fd);
        return bound;
    }();
    return available;
}

std::string connectHost(const std::string& host)
{
    if ((host == "::1" || host == "[::1]") && !hasIpv6Loopback()) {
        return "127.0.0.1";
    }
    return host;
}

} // namespace kelp::detail
