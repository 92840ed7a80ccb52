// The service-registry client: starts each other service's client once the registry reports it.

#include "vynd/client/VynServiceManagementClient.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/client/DetachedTask.h"
#include "vynd/client/SBraxClientPermission.h"
#include "vynd/client/SClientDataCollection.h"
#include "vynd/client/VynCallservicesClient.h"
#include "vynd/client/VynFactoryResetClient.h"
#include "vynd/client/VynGuidanceClient.h"
#include "vynd/client/VynNotificationClient.h"
#include "vynd/client/VynSpeechClient.h"
#include "vynd/common/VynLog.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <exception>

namespace vyn::client {

const std::string VynServiceManagementClient::SERVICE_SPEECH_NAME = "speechactivationcontroller";
const std::string VynServiceManagementClient::SERVICE_GUIDANCE_NAME = "guidance";
const std::string VynServiceManagementClient::SERVICE_FACTORYRESET_NAME = "factoryresetcontroller";
const std::string VynServiceManagementClient::SERVICE_NOTIFICATION_NAME = "notificationmanager";
const std::string VynServiceManagementClient::SERVICE_CALLSERVICES_NAME = "callservices";
const std::string VynServiceManagementClient::SERVICE_DATACOLLECTION_NAME = "osdatacollection";
const std::string VynServiceManagementClient::SERVICE_PERMISSION_NAME = "PermissionManagement";

namespace {

const std::array<const std::string*, 7> kServiceNames{
    &VynServiceManagementClient::SERVICE_SPEECH_NAME,         &VynServiceManagementClient::SERVICE_GUIDANCE_NAME,
    &VynServiceManagementClient::SERVICE_FACTORYRESET_NAME,   &VynServiceManagementClient::SERVICE_NOTIFICATION_NAME,
    &VynServiceManagementClient::SERVICE_CALLSERVICES_NAME,   &VynServiceManagementClient::SERVICE_DATACOLLECTION_NAME,
    &VynServiceManagementClient::SERVICE_PERMISSION_NAME};

std::string entryText(const Poco::JSON::Object::Ptr& entry, const std::string& key)
{
    if (entry.isNull()) {
        throw Poco::NullPointerException("registry entry is not an object");
    }
    if (!entry->has(key)) {
        throw Poco::NullPointerException("registry entry without " + key);
    }
    const Poco::Dynamic::Var value = entry->get(key);
    return value.isString() ? value.extract<std::string>() : value.convert<std::string>();
}

} // namespace

VynServiceManagementClient& VynServiceManagementClient::getInstance()
{
    static VynServiceManagementClient instance;
    return instance;
}

VynServiceManagementClient::VynServiceManagementClient() : VynServiceManagementClient(processStarters()) {}

VynServiceManagementClient::VynServiceManagementClient(std::array<Starter, 7> starters)
    : mStarters(std::move(starters)), mQuery("/?name=")
{
    for (std::size_t index = 0; index < kServiceNames.size(); ++index) {
        mQuery += (index == 0 ? "" : ",") + *kServiceNames[index];
    }
}

VynServiceManagementClient::~VynServiceManagementClient()
{
    stopConnections();
}

std::array<VynServiceManagementClient::Starter, 7> VynServiceManagementClient::processStarters()
{
    // Each starter is made in its place in the array, none copied.
    return {
        // speech
        Starter([] {
            VynSpeechClient& client = VynSpeechClient::getInstance();
            client.startBaseClient();
            client.subscribeSpeechAssistantsElement();
            client.informSpeechControllerAvailable(true);
        }),
        // guidance
        Starter([] { VynGuidanceClient::getInstance().start(); }),
        // factory reset
        Starter([] { VynFactoryResetClient::getInstance().startFactoryReset(); }),
        // notifications
        Starter([] { VynNotificationClient::getInstance().start(); }),
        // call services
        Starter([] {
            VynCallservicesClient& client = VynCallservicesClient::getInstance();
            client.startBaseClient();
            client.subscribeServiceCallResource();
        }),
        // data collection
        Starter([] { SClientDataCollection::getInstance().start(); }),
        // The permission client waits for the diagnosis coding, so it starts on a thread of its own.
        Starter([] { startDetached("permission client start", [] { SBraxClientPermission::getInstance().start(); }); }),
    };
}

void VynServiceManagementClient::start()
{
    VYN_LOG(kLogVerbose, "[VYN][Client] Start service management client");
    startBraxClient(LOCAL_HOST, REGISTRY_PORT);
    startWsClientInstance(REGISTRY_PORT, LOCAL_HOST);
    subscribe(mQuery, new kelp::WsClientMessageCallback<VynServiceManagementClient>(
                          this, &VynServiceManagementClient::onData, &VynServiceManagementClient::onSuccess,
                          &VynServiceManagementClient::onFail));
}

void VynServiceManagementClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    try {
        handleEntries(message);
    } catch (...) {
        logCaughtClientFailure({kClientBraxFailure, kClientFailure, kClientFailure, kClientUnknownFailure});
    }
}

void VynServiceManagementClient::handleEntries(const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->isArray(FIELD_DATA)) {
        throw Poco::NullPointerException("registry answer without a data array");
    }
    const Poco::JSON::Array::Ptr entries = body->getArray(FIELD_DATA);
    for (std::size_t index = 0; index < entries->size(); ++index) {
        const Poco::JSON::Object::Ptr entry = entries->isObject(index) ? entries->getObject(index) : nullptr;
        const std::string name = entryText(entry, FIELD_NAME);
        const std::string uri = entryText(entry, FIELD_URI);
        VYN_LOG(kLogInfo, "[VYN][Client][managementClient] name service %s", name.c_str());
        if (uri.empty()) {
            VYN_LOG(kLogError, "[VYN][Client] Uri of %s service is not available", name.c_str());
            continue;
        }
        for (std::size_t service = 0; service < kServiceNames.size(); ++service) {
            if (name == *kServiceNames[service] && !mStarted[service]) {
                if (mStarters[service]) {
                    mStarters[service]();
                }
                mStarted[service] = true;
            }
        }
    }
    bool allStarted = true;
    for (bool started : mStarted) {
        allStarted = allStarted && started;
    }
    if (allStarted) {
        unsubscribe(mQuery);
    }
}

} // namespace vyn::client
