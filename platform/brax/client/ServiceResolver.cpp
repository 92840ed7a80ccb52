#include "platform/brax/client/ServiceResolver.h"

#include "common/Settings.h"
#include "platform/brax/client/BraxClient.h"
#include "platform/brax/client/BraxClientRequest.h"
#include "platform/brax/core/BraxException.h"
#include "platform/brax/util/StringUtil.h"
#include "platform/brax/wire/WireNames.h"

#include <Poco/JSON/Array.h>
#include <Poco/NumberParser.h>
#include <Poco/URI.h>

#include <vector>

namespace kelp::detail {

namespace {

std::string trimSlashes(const std::string& text)
{
    std::string::size_type first = text.find_first_not_of('/');
    std::string::size_type last = text.find_last_not_of('/');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

// "host:port" or "[v6 address]:port".
bool parseHostPort(const std::string& text, ServiceAddress& address)
{
    const std::string::size_type colon = text.rfind(':');
    unsigned port = 0;
    if (colon == std::string::npos || !Poco::NumberParser::tryParseUnsigned(text.substr(colon + 1), port) ||
        port == 0 || port > 65535) {
        return false;
    }
    std::string host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host.empty()) {
        return false;
    }
    address.host = host;
    address.port = static_cast<unsigned short>(port);
    return true;
}

bool fromUrl(const std::string& text, ServiceAddress& address)
{
    try {
        const Poco::URI uri(text);
        if (uri.getHost().empty()) {
            return false;
        }
        address.host = uri.getHost();
        address.port = uri.getPort();
        return address.port != 0;
    } catch (const Poco::Exception&) {
        return false;
    }
}

bool fromSettings(const std::string& name, ServiceAddress& address)
{
    std::vector<std::string> entries;
    Util::StringUtil::split(zorv::setting("BRAX_SERVICE_MAP", ""), ',', entries, true);
    for (const std::string& entry : entries) {
        const std::string::size_type equals = entry.find('=');
        if (equals != std::string::npos && trimSlashes(Util::StringUtil::trim(entry.substr(0, equals))) == name) {
            return parseHostPort(Util::StringUtil::trim(entry.substr(equals + 1)), address);
        }
    }
    return false;
}

bool fromRegistry(const std::string& name, ServiceAddress& address)
{
    unsigned port = 0;
    if (!Poco::NumberParser::tryParseUnsigned(zorv::setting("BRAX_REGISTRY_PORT", "80"), port) || port == 0 ||
        port > 65535) {
        throw BraxClientException("BRAX_REGISTRY_PORT is not a port");
    }
    BraxClient registry(zorv::setting("BRAX_REGISTRY_HOST", "::1"), static_cast<unsigned short>(port), false, false,
                        "", false);
    Poco::URI query("/");
    query.addQueryParameter("name", name);
    BraxClientGetRequest request(query.toString());
    BraxServerResponse response(request);
    registry.send(request, response);
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
        return false;
    }
    const Poco::JSON::Array::Ptr entries = response.getBodyAsJSON()->getArray(wire::FIELD_DATA);
    for (std::size_t i = 0; !entries.isNull() && i < entries->size(); ++i) {
        const Poco::JSON::Object::Ptr entry = entries->getObject(static_cast<unsigned>(i));
        if (!entry.isNull() && entry->optValue<std::string>("name", "") == name) {
            return fromUrl(entry->optValue<std::string>(wire::FIELD_URI, ""), address);
        }
    }
    return false;
}

} // namespace

ServiceAddress resolveService(const std::string& nameOrUrl)
{
    ServiceAddress address;
    if (nameOrUrl.find("://") != std::string::npos) {
        if (fromUrl(nameOrUrl, address)) {
            return address;
        }
        throw BraxClientException("no host and port in " + nameOrUrl);
    }
    const std::string name = trimSlashes(nameOrUrl);
    if (name.empty()) {
        throw BraxClientException("no service name");
    }
    if (fromSettings(name, address) || fromRegistry(name, address)) {
        return address;
    }
    throw BraxClientException("service " + name + " not found");
}

} // namespace kelp::detail
