// Reads the DHCP server's leases file for the hardware address and host name of an address.

#include "selkra/src/core/DhcpLeases.h"

#include "selkra/src/core/PhoneName.h"

#include <cctype>

namespace selkra {
namespace {

constexpr const char* kHardware = "hardware ethernet";
constexpr const char* kHostName = "client-hostname";

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the block of `ip` that begins at or after `from` starts, or npos.
std::size_t nextLease(const std::string& leases, const std::string& ip, std::size_t from)
{
    const std::string head = "lease " + ip + " {";
    for (std::size_t at = leases.find(head, from); at != std::string::npos; at = leases.find(head, at + 1)) {
        // A word of its own: at the start of the text or after a blank.
        if (at == 0 || isBlank(leases[at - 1])) {
            return at;
        }
    }
    return std::string::npos;
}

// The field's value inside the block (left as it is when the block lacks the field), or false when the field is there but malformed.
bool hardwareOf(const std::string& block, std::string& mac)
{
    const std::size_t at = block.find(kHardware);
    if (at == std::string::npos) {
        return true;
    }
    std::size_t start = at + std::char_traits<char>::length(kHardware);
    while (start < block.size() && isBlank(block[start])) {
        ++start;
    }
    const std::size_t end = block.find(';', start);
    if (end == std::string::npos) {
        return false;
    }
    std::string value;
    for (std::size_t i = start; i < end; ++i) {
        if (std::isgraph(static_cast<unsigned char>(block[i])) != 0) {
            value.push_back(block[i]);
        }
    }
    mac = phoneNameText(value);
    return true;
}

bool hostNameOf(const std::string& block, std::string& name)
{
    const std::size_t at = block.find(kHostName);
    if (at == std::string::npos) {
        return true;
    }
    const std::size_t open = block.find('"', at);
    const std::size_t close = open == std::string::npos ? open : block.find('"', open + 1);
    if (close == std::string::npos) {
        return false;
    }
    name = phoneNameText(block.substr(open + 1, close - open - 1));
    return true;
}

} // namespace

LeaseInfo findLease(const std::string& leases, const std::string& ip)
{
    LeaseInfo found;
    if (ip.empty()) {
        return found;
    }
    std::size_t from = 0;
    while (found.mac.empty() || found.name.empty()) {
        const std::size_t lease = nextLease(leases, ip, from);
        if (lease == std::string::npos) {
            break;
        }
        const std::size_t begin = leases.find('{', lease) + 1;
        const std::size_t end = leases.find('}', begin);
        if (end == std::string::npos) {
            break;
        }
        const std::string block = leases.substr(begin, end - begin);
        std::string mac;
        std::string name;
        // A block that opens another before it closes has lost its end.
        if (block.find('{') != std::string::npos || !hardwareOf(block, mac) || !hostNameOf(block, name)) {
            break;
        }
        // A later lease's values replace the earlier ones: the first lease with both wins.
        if (!mac.empty()) {
            found.mac = mac;
        }
        if (!name.empty()) {
            found.name = name;
        }
        from = end + 1;
    }
    return found;
}

} // namespace selkra
