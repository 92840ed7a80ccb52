#pragma once
// A plain connection of the test's own to a bus, to look at and to take bus names.

#include <gio/gio.h>

#include <sys/types.h>

#include <string>
#include <vector>

namespace tarq::test {

class BusClient {
public:
    explicit BusClient(const std::string& address);
    ~BusClient();
    BusClient(const BusClient&) = delete;
    BusClient& operator=(const BusClient&) = delete;

    bool nameHasOwner(const std::string& name);
    // Takes the name without queueing; true when this connection is its primary owner.
    bool requestName(const std::string& name);
    void releaseName(const std::string& name);
    // The primary owner and every connection queued for the name.
    size_t queuedOwnerCount(const std::string& name);
    // The unique names of the connections of the given process.
    std::vector<std::string> connectionsOfProcess(pid_t pid);
    std::string nameOwner(const std::string& name);

private:
    GVariant* callBus(const char* method, GVariant* parameters, const GVariantType* replyType);

    GDBusConnection* mConnection = nullptr;
};

} // namespace tarq::test
