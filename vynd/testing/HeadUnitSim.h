#pragma once

// The head unit's services that vynd uses as a client, simulated on loopback: the service
// registry, input, permission management, display management, data collection, speech
// activation, guidance, call services, the factory-reset controller and the notification
// manager. Each keeps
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
    static constexpr unsigned short SPEECH = 49670;
    static constexpr unsigned short GUIDANCE = 49501;
    static constexpr unsigned short CALL_SERVICES = 49521;
    static constexpr unsigned short NOTIFICATION = 49550;
    // The controller is reached by its name through the registry; this is only where the
    // simulation serves it.
    static constexpr unsigned short FACTORY_RESET = 49580;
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

// Elements whose state a client sets with a POST on the element ({"state": ...} on a
// resettable, {"activationState": ...} on a speech assistant's state): the body is applied,
// published and answered 200.
class SimStateElements : public SimResource {
public:
    using SimResource::SimResource;

protected:
    void createAt(const std::string& id, const Poco::JSON::Object& body, kelp::BraxResponse& response) override;
};

// Speech assistants: the head unit's own two ("native" and "webapp") and those that clients
// register. Each has a state element of its own, named in its "speechAssistantState"
// {"uri": ...}; deleting an assistant deletes its state.
class SimSpeechAssistants : public SimResource {
public:
    SimSpeechAssistants(RequestLog& log, SimResource& states);

    // Adds an assistant with a new state element ("activationState" "notActive").
    SimElement* addAssistant(const std::string& name, const Poco::JSON::Object& attributes);
    // The id of an assistant's state element, or "".
    std::string stateOf(const std::string& assistantId) const;

    void onDeleteElement(const std::string& id, kelp::BraxRequest& request, kelp::BraxResponse& response) override;

protected:
    void create(const Poco::JSON::Object& body, kelp::BraxResponse& response) override;

private:
    SimResource& mStates;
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
    // Lists every service that vynd asks for in the registry at its address.
    void listAll();

    RequestLog log;  // first: the resources below write to it
    SimRegistry registry{log};
    SimResource inputStates{"inputStates", log};
    SimInputTargets inputTargets{log, inputStates};
    SimPermissions permissions{log};
    SimRenderingSurfaces renderingSurfaces{log};
    SimResource collectionItems{"collectionItems", log};
    SimStateElements speechAssistantStates{"speechAssistantStates", log};
    SimSpeechAssistants speechAssistants{log, speechAssistantStates};
    SimResource speechEvents{"speechEvents", log};
    SimResource drivingContexts{"drivingContexts", log};
    SimResource calls{"calls", log};
    SimStateElements resettables{"resettables", log};
    SimResource notifications{"notifications", log};

private:
    struct Server;
    void addServer(const std::string& name, unsigned short fixedPort, bool freePort,
                   const std::vector<SimResource*>& resources);

    std::vector<std::unique_ptr<Server>> mServers;
};

} // namespace vyn::testing
