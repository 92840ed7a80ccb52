// The simulated head-unit services on loopback, with their registry.

#include "vynd/testing/HeadUnitSim.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/BraxQueryOption.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResponse.h"

namespace vyn::testing {

namespace {

const std::string kAction = "action";
const std::string kTargetApplication = "targetApplicationName";
const std::string kStateKey = "speechAssistantState";

} // namespace

void SimRegistry::setService(const std::string& name, const std::string& url)
{
    if (!update(name, kelp::BraxObject::KEY_URI, url)) {
        Poco::JSON::Object attributes;
        attributes.set(kelp::BraxObject::KEY_URI, url);
        add(name, attributes, name);
    }
}

void SimRegistry::create(const Poco::JSON::Object&, kelp::BraxResponse& response)
{
    // Services enter the registry themselves; a shell changes an entry with PUT /<name>.
    response.sendError(403, "entries are not created over REST");
}

void SimInputTargets::create(const Poco::JSON::Object& body, kelp::BraxResponse& response)
{
    const std::string name =
        body.has(kelp::BraxObject::KEY_NAME) ? body.get(kelp::BraxObject::KEY_NAME).convert<std::string>() : "";
    const SimElement* state = mStates.add(name, Poco::JSON::Object());
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* target = addLocked(name, body, "");
    Poco::JSON::Object::Ptr stateClass = new Poco::JSON::Object();
    stateClass->set(kelp::BraxObject::KEY_URI, state->getURI());
    target->attributes().set("inputStateClass", stateClass);
    response.sendCreated(target);
}

SimPermissions::SimPermissions(RequestLog& log) : SimResource("permissions", log)
{
    Poco::JSON::Object bt;
    bt.set("locationService", true);
    bt.set("micService", true);
    bt.set("locationPermission", true);
    bt.set("micPermission", true);
    add("bt", bt);
}

void SimPermissions::create(const Poco::JSON::Object& body, kelp::BraxResponse& response)
{
    const std::string action = body.has(kAction) ? body.get(kAction).convert<std::string>() : "";
    const std::string application =
        body.has(kTargetApplication) ? body.get(kTargetApplication).convert<std::string>() : "";
    if (application.empty() || (action != "registerPermission" && action != "unregisterPermission")) {
        response.sendError(400, "expected registerPermission or unregisterPermission with targetApplicationName");
        return;
    }
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const std::string existing = findByNameLocked(application);
    if (!existing.empty()) {
        removeLocked(existing);
    }
    if (action == "unregisterPermission") {
        response.sendOk();
        return;
    }
    Poco::JSON::Object attributes;
    attributes.set("locationService", true);
    attributes.set("micService", true);
    for (const char* key : {"locationPermission", "micPermission", "mobileDataPermission"}) {
        if (body.has(key)) {
            attributes.set(key, body.get(key).convert<std::string>() == "true");
        }
    }
    addLocked(application, attributes, "");
    // The permission service answers a registration with 200, as it answers an update.
    response.sendOk();
}

void SimPermissions::createAt(const std::string& id, const Poco::JSON::Object&, kelp::BraxResponse& response)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    const SimElement* element = findLocked(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    response.sendOk(element);
}

void SimRenderingSurfaces::create(const Poco::JSON::Object& body, kelp::BraxResponse& response)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* surface = addLocked(
        body.has(kelp::BraxObject::KEY_NAME) ? body.get(kelp::BraxObject::KEY_NAME).convert<std::string>() : "",
        body, "");
    surface->attributes().set("internalIdentifier", mNextIdentifier++);
    response.sendCreated(surface);
}

void SimStateElements::createAt(const std::string& id, const Poco::JSON::Object& body, kelp::BraxResponse& response)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* element = findLocked(id);
    if (element == nullptr) {
        throw kelp::BraxNotFoundException();
    }
    element->fromJSON(&body);
    response.sendOk(element);
    publishElement(element);
    publishList();
}

SimSpeechAssistants::SimSpeechAssistants(RequestLog& log, SimResource& states)
    : SimResource("speechAssistants", log), mStates(states)
{
}

std::string SimSpeechAssistants::stateOf(const std::string& assistantId) const
{
    const Poco::JSON::Object::Ptr assistant = snapshot(assistantId);
    if (assistant.isNull() || !assistant->isObject(kStateKey)) {
        return "";
    }
    const std::string uri = assistant->getObject(kStateKey)->getValue<std::string>(kelp::BraxObject::KEY_URI);
    return uri.substr(uri.rfind('/') + 1);
}

void SimSpeechAssistants::create(const Poco::JSON::Object& body, kelp::BraxResponse& response)
{
    const std::string name =
        body.has(kelp::BraxObject::KEY_NAME) ? body.get(kelp::BraxObject::KEY_NAME).convert<std::string>() : "";
    response.sendCreated(addAssistant(name, body));
}

void SimSpeechAssistants::onDeleteElement(const std::string& id, kelp::BraxRequest& request,
                                          kelp::BraxResponse& response)
{
    const std::string state = stateOf(id);
    SimResource::onDeleteElement(id, request, response);
    if (!state.empty() && request.getQueryOption().getFields().empty()) {
        mStates.remove(state);
    }
}

SimElement* SimSpeechAssistants::addAssistant(const std::string& name, const Poco::JSON::Object& attributes)
{
    Poco::JSON::Object initial;
    initial.set("activationState", std::string("notActive"));
    const SimElement* state = mStates.add(name, initial);
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    SimElement* assistant = addLocked(name, attributes, "");
    Poco::JSON::Object::Ptr stateClass = new Poco::JSON::Object();
    stateClass->set(kelp::BraxObject::KEY_URI, state->getURI());
    assistant->attributes().set(kStateKey, stateClass);
    return assistant;
}

struct HeadUnitSim::Server {
    Server(const std::string& serviceName, unsigned short port) : service(serviceName), server(serviceName, port) {}

    kelp::WsService service;
    kelp::BraxServer server;
    unsigned short fixedPort = 0;
};

HeadUnitSim::HeadUnitSim(bool freePorts, std::ostream* echo) : log(echo)
{
    Poco::JSON::Object online;
    online.set("description", "projection use");
    collectionItems.add("datacollection_online", online);

    addServer("", SimPorts::REGISTRY, freePorts, {&registry});
    addServer("input", SimPorts::INPUT, freePorts, {&inputTargets, &inputStates});
    addServer("PermissionManagement", SimPorts::PERMISSION, freePorts, {&permissions});
    addServer("displaymanagement", SimPorts::DISPLAY, freePorts, {&renderingSurfaces});
    addServer("osdatacollection", SimPorts::DATA_COLLECTION, freePorts, {&collectionItems});

    drivingContexts.add("drivingContext", Poco::JSON::Object());
    Poco::JSON::Object idle;
    idle.set("serviceType", std::string("idle"));
    calls.add("call", idle);
    addServer("speechactivationcontroller", SimPorts::SPEECH, freePorts,
              {&speechAssistants, &speechAssistantStates, &speechEvents});
    addServer("guidance", SimPorts::GUIDANCE, freePorts, {&drivingContexts});
    addServer("callservices", SimPorts::CALL_SERVICES, freePorts, {&calls});
    addServer("factoryresetcontroller", SimPorts::FACTORY_RESET, freePorts, {&resettables});
    addServer("notificationmanager", SimPorts::NOTIFICATION, freePorts, {&notifications});
    // The head unit's own assistants; made once their service is served, so that the URIs of
    // their states are whole.
    for (const char* type : {"native", "webapp"}) {
        Poco::JSON::Object attributes;
        attributes.set("type", std::string(type));
        attributes.set("isClientReady", std::string("true"));
        speechAssistants.addAssistant(type, attributes);
    }
}

HeadUnitSim::~HeadUnitSim()
{
    for (auto& server : mServers) {
        server->server.stop(true);
    }
}

void HeadUnitSim::addServer(const std::string& name, unsigned short fixedPort, bool freePort,
                            const std::vector<SimResource*>& resources)
{
    auto server = std::make_unique<Server>(name, freePort ? 0 : fixedPort);
    server->fixedPort = fixedPort;
    const char* argv[] = {"headunit-sim"};
    server->server.init(1, argv);
    for (SimResource* resource : resources) {
        server->service.addResource(resource);
    }
    server->server.addService(server->service);
    server->server.start();
    mServers.push_back(std::move(server));
}

std::string HeadUnitSim::portMap() const
{
    std::string map;
    for (const auto& server : mServers) {
        map += (map.empty() ? "" : ",") + std::to_string(server->fixedPort) + "=" +
               std::to_string(server->server.getPort());
    }
    return map;
}

std::string HeadUnitSim::urlOf(unsigned short fixedPort) const
{
    for (const auto& server : mServers) {
        if (server->fixedPort == fixedPort) {
            const std::string host = server->server.getHost();
            const std::string shown = host.find(':') != std::string::npos ? "[" + host + "]" : host;
            return "http://" + shown + ":" + std::to_string(server->server.getPort()) + "/" +
                   server->service.getName();
        }
    }
    return "";
}

void HeadUnitSim::listAll()
{
    registry.setService("speechactivationcontroller", urlOf(SimPorts::SPEECH));
    registry.setService("guidance", urlOf(SimPorts::GUIDANCE));
    registry.setService("factoryresetcontroller", urlOf(SimPorts::FACTORY_RESET));
    registry.setService("notificationmanager", urlOf(SimPorts::NOTIFICATION));
    registry.setService("callservices", urlOf(SimPorts::CALL_SERVICES));
    registry.setService("osdatacollection", urlOf(SimPorts::DATA_COLLECTION));
    registry.setService("PermissionManagement", urlOf(SimPorts::PERMISSION));
}

} // namespace vyn::testing
