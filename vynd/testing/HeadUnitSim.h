#pragma once

// The head unit's services that vynd uses as a client, simulated on loopback: the service
// registry, input, permission management, display management and data collection. Each keeps
// its fixed port (moved through BRAX_PORT_MAP like every brax server) unless the caller asks for
// free ports, writes every request it receives to one request log, and lets a plain PUT change
// any of its elements, which is then published to the element's subscribers.

#include "vynd/testing/RequestLog.h"
#include "vynd/testing/SimResource.h"

#include "platform/brax/server/BraxServer.h"
#include "platform/brax/server/WsService.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace vyn::testing {

// The fixed ports of the simulated services.
struct SimPorts {
    static constexpr unsigned short REGISTRY = 80;
    static constexpr unsigned short INPUT = 49611;
    static constexpr unsigned short PERMISSION = 49706;
    static constexpr unsigned short DISPLAY = 49600;
    static constexpr unsigned short DATA_COLLECTION = 30001;
};

// The registry: one element per service, its id the service's name, its "uri" where the service
// is reached ("" while it is not available). Answers GET "/?name=a,b" and subscriptions of it.
class SimRegistry : public SimResource {
public:
    explicit SimRegistry(RequestLog& log) : SimResource("", log) {}

    void setService(const std::string& name, const std::string& url);

protected:
    void create(const Poco::JSON::Object& body, kelp::BraxResponse& response) override;
};

// Input targets: a new target gets an input-state element of its own, named in the target's
// "inputStateClass" {"uri": ...}.
class SimInputTargets : public SimResource {
public:
    SimInputTargets(RequestLog& log, SimResource& states) : SimResource("inputTargets", log), mStates(states) {}

protected:
    void create(const Poco::JSON::Object& body, kelp::BraxResponse& response) override;

private:
    SimResource& mStates;
};

// Permissions: one element per application; "registerPermission" adds (or replaces) the
// application's element, "unregisterPermission" removes it. The Bluetooth application "bt" is
// always there. An action on an element ("applyPermission", "startUseLocation") is answered 200.
class SimPermissions : public SimResource {
public:
    explicit SimPermissions(RequestLog& log);

protected:
    void create(const Poco::JSON::Object& body, kelp::BraxResponse& response) override;
    void createAt(const std::string& id, const Poco::JSON::Object& body, kelp::BraxResponse& response) override;
};

// Rendering surfaces: each new surface gets the next "internalIdentifier", from 1.
class SimRenderingSurfaces : public SimResource {
public:
    explicit SimRenderingSurfaces(RequestLog& log) : SimResource("renderingSurfaces", log) {}

protected:
    void create(const Poco::JSON::Object& body, kelp::BraxResponse& response) override;

private:
    int mNextIdentifier = 1;
};

class HeadUnitSim {
public:
    // `freePorts`: every service on a free port (tests), see portMap(). `echo`: where the
    // request lines are also written.
    explicit HeadUnitSim(bool freePorts = false, std::ostream* echo = nullptr);
    ~HeadUnitSim();
    HeadUnitSim(const HeadUnitSim&) = delete;
    HeadUnitSim& operator=(const HeadUnitSim&) = delete;

    // The BRAX_PORT_MAP text that moves the fixed ports to the ones in use.
    std::string portMap() const;
    // The URL the registry gives for a service of this simulation.
    std::string urlOf(unsigned short fixedPort) const;
    // Lists every service that vynd asks for in the registry: the five simulated ones at
    // their addresses, the others unavailable.
    void listAll();

    RequestLog log;  // first: the resources below write to it
    SimRegistry registry{log};
    SimResource inputStates{"inputStates", log};
    SimInputTargets inputTargets{log, inputStates};
    SimPermissions permissions{log};
    SimRenderingSurfaces renderingSurfaces{log};
    SimResource collectionItems{"collectionItems", log};

private:
    struct Server;
    void addServer(const std::string& name, unsigned short fixedPort, bool freePort,
                   const std::vector<SimResource*>& resources);

    std::vector<std::unique_ptr<Server>> mServers;
};

} // namespace vyn::testing
