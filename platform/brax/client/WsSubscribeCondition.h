#pragma once

#include <string>

namespace kelp {

// What a subscription asks for (WireFormat.md, "subscribe").
class WsSubscribeCondition {
public:
    static const std::string NO_AUTH_TOKEN;  // ""

    // `uri`: element or resource, with query options. `interval`: milliseconds between
    // periodic deliveries, 0 for deliveries on change. `depth`: how deep referenced elements
    // are written, 0 for the server's default. `authToken`: passed to the server as it is.
    // `noInitialData`: no delivery of the current state right after the subscription.
    WsSubscribeCondition(const std::string& uri, int interval = 0, int depth = 0,
                         const std::string& authToken = NO_AUTH_TOKEN, bool noInitialData = false);

    const std::string& getURI() const;
    int getInterval() const;
    int getDepth() const;
    const std::string& getAuthToken() const;
    bool isNoInitialData() const;

private:
    std::string mUri;
    int mInterval;
    int mDepth;
    std::string mAuthToken;
    bool mNoInitialData;
};

} // namespace kelp
