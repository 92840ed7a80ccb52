#pragma once
// Uevent datagrams as the kernel sends them.

#include <string>
#include <utility>
#include <vector>

namespace qlm::usb::test {

// A uevent datagram as the kernel sends it: "action@devpath", ACTION, DEVPATH, the records in
// order, each ended by a zero byte.
inline std::string uevent(const std::string& action, const std::string& devpath,
                          const std::vector<std::pair<std::string, std::string>>& records)
{
    std::string bytes = action + "@" + devpath;
    bytes.push_back('\0');
    for (const auto& record : std::vector<std::pair<std::string, std::string>>{{"ACTION", action}, {"DEVPATH", devpath}}) {
        bytes += record.first + "=" + record.second;
        bytes.push_back('\0');
    }
    for (const auto& record : records) {
        bytes += record.first + "=" + record.second;
        bytes.push_back('\0');
    }
    return bytes;
}

} // namespace qlm::usb::test
