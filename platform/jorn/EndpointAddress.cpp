#include "platform/jorn/EndpointAddress.h"

#include "common/Settings.h"

#include <charconv>
#include <cstddef>
#include <cstring>

namespace jorn {

namespace {

constexpr std::size_t kPathOffset = offsetof(sockaddr_un, sun_path);

std::string nameOf(const std::string& nameSpace, unsigned short id)
{
    return nameSpace + "/" + std::to_string(id);
}

} // namespace

std::string endpointNamespace()
{
    return zorv::setting("JORN_NS", "jorn");
}

std::optional<EndpointAddress> endpointAddress(const std::string& nameSpace, unsigned short id)
{
    // Written straight into the address, as nameOf spells it: every packet sent works its
    // receiver's address out, and a string of the name would cost allocations each time.
    char digits[5];
    const std::size_t idLength =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, id).ptr - digits);
    const std::size_t nameLength = nameSpace.size() + 1 + idLength;
    EndpointAddress result;
    // The leading zero byte of sun_path makes the name abstract.
    if (nameLength + 1 > sizeof(result.address.sun_path)) {
        return std::nullopt;
    }
    result.address.sun_family = AF_UNIX;
    char* at = result.address.sun_path + 1;
    std::memcpy(at, nameSpace.data(), nameSpace.size());
    at[nameSpace.size()] = '/';
    std::memcpy(at + nameSpace.size() + 1, digits, idLength);
    result.length = static_cast<socklen_t>(kPathOffset + 1 + nameLength);
    return result;
}

std::optional<unsigned short> endpointId(const std::string& nameSpace, const sockaddr_un& address,
                                         socklen_t length)
{
    if (address.sun_family != AF_UNIX || length <= kPathOffset + 1 || length > sizeof(sockaddr_un) ||
        address.sun_path[0] != '\0') {
        return std::nullopt;
    }
    const std::string name(address.sun_path + 1, length - kPathOffset - 1);
    const std::string prefix = nameSpace + "/";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) {
        return std::nullopt;
    }
    const std::string digits = name.substr(prefix.size());
    if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const unsigned long value = std::stoul(digits);
    if (value > 0xFFFF) {
        return std::nullopt;
    }
    const auto id = static_cast<unsigned short>(value);
    // Only the one spelling that endpointAddress makes: "007" is not id 7.
    if (name != nameOf(nameSpace, id)) {
        return std::nullopt;
    }
    return id;
}

} // namespace jorn
