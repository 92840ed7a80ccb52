#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <sys/socket.h>
#include <vector>

// The parts of the AUTOSAR adaptive communication API that service code meets: the instance
// identifier of a service, the handle a find gives, and the exception of the runtime.
namespace ara::com {

// "SOME/IP:<instance>", as the service's deployment names it.
class InstanceIdentifier {
public:
    explicit InstanceIdentifier(std::string text) : mText(std::move(text)) {}
    const std::string& ToString() const { return mText; }

private:
    std::string mText;
};

// One offered instance of a service, and where its events are subscribed.
struct HandleType {
    std::uint16_t serviceId = 0;
    std::uint16_t instanceId = 0;
    sockaddr_storage endpoint{};
};

template <typename Handle>
using ServiceHandleContainer = std::vector<Handle>;

// Raised by the runtime when the vehicle refuses a request (access denied) or the binding
// cannot do what was asked.
class Exception : public std::exception {
public:
    explicit Exception(std::string what) : mWhat(std::move(what)) {}
    const char* what() const noexcept override { return mWhat.c_str(); }

private:
    std::string mWhat;
};

} // namespace ara::com
