// The data-collection client: finds its item and sends each technology's usage record.

#include "vynd/client/SClientDataCollection.h"

#include "vynd/client/ClientFailure.h"
#include "vynd/common/VynLog.h"

#include "platform/brax/core/BraxException.h"

#include <Poco/Exception.h>
#include <Poco/JSON/Array.h>

#include <chrono>
#include <exception>
#include <random>

namespace vyn::client {

const std::string SClientDataCollection::VYN_DCT_RES_PATH = "/osdatacollection/collectionItems/";

namespace {

const char* const kOnlineItem = "datacollection_online";

// The page of a technology's usage record; null for a technology without one.
const char* pageOf(eTechnology technology)
{
    switch (technology) {
    case appleCarPlay:
        return "Carplay";
    case baiduCarlife:
        return "carlife";
    case huaweiHiCar:
        return "hiCar";
    default:
        return nullptr;
    }
}

} // namespace

SClientDataCollection& SClientDataCollection::getInstance()
{
    static SClientDataCollection instance;
    return instance;
}

SClientDataCollection::~SClientDataCollection()
{
    stopConnections();
}

void SClientDataCollection::start()
{
    VYN_LOG(kLogVerbose, "[VYN][Client] Start service collection client");
    startBraxClient(LOCAL_HOST, DATA_COLLECTION_PORT_NUM);
    startWsClientInstance(DATA_COLLECTION_PORT_NUM, LOCAL_HOST);
    subscribeDataCollectionResource();
}

void SClientDataCollection::subscribeDataCollectionResource()
{
    try {
        const bool subscribed =
            subscribe(VYN_DCT_RES_PATH, new kelp::WsClientMessageCallback<SClientDataCollection>(
                                            this, &SClientDataCollection::onData, &SClientDataCollection::onSuccess,
                                            &SClientDataCollection::onFail));
        VYN_LOG(kLogVerbose, "[VYN][Client] DataCollection resource isSubscribed = %d", subscribed ? 1 : 0);
    } catch (...) {
        logCaughtClientFailure({"[VYN][Client] DataCollection [BraxClientException] : %s",
                                "[VYN][Client] DataCollection [Poco Exception] : %s",
                                "[VYN][Client] DataCollection [exception] : %s ", kClientUnknownFailure});
    }
}

void SClientDataCollection::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    VYN_LOG(kLogInfo, "[VYN][Client] SClientDataCollection::onDataSaveUri");
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->has(FIELD_DATA)) {
        VYN_LOG(kLogError, "No data object in response");
        return;
    }
    std::string uri = dcuUri();
    if (body->isArray(FIELD_DATA)) {
        const Poco::JSON::Array::Ptr items = body->getArray(FIELD_DATA);
        for (std::size_t index = 0; index < items->size(); ++index) {
            const Poco::JSON::Object::Ptr item = items->getObject(static_cast<unsigned>(index));
            if (!item.isNull() && textOf(item->get(FIELD_NAME)) == kOnlineItem) {
                uri = textOf(item->get(FIELD_URI));
            }
        }
    } else if (body->isObject(FIELD_DATA)) {
        const Poco::JSON::Object::Ptr item = body->getObject(FIELD_DATA);
        if ((item->has(FIELD_NAME) ? textOf(item->get(FIELD_NAME)) : "") == kOnlineItem) {
            uri = item->has(FIELD_URI) ? textOf(item->get(FIELD_URI)) : "";
        }
    } else {
        VYN_LOG(kLogError, "Format unknown");
    }
    {
        std::lock_guard<std::mutex> guard(mUriMutex);
        m_dcuURI = uri;
    }
    VYN_LOG(kLogInfo, "[VYN][Client][DataCollection] Get m_dcuURI: %s", uri.c_str());
    if (!uri.empty()) {
        unsubscribe(VYN_DCT_RES_PATH);
    }
}

std::string SClientDataCollection::generalID(int length)
{
    static const char digits[] = "0123456789abcdef";
    std::random_device device("default");
    const unsigned long seed = device() % 2147483647UL;
    std::minstd_rand0 generator(seed == 0 ? 1 : seed);
    std::uniform_int_distribution<int> distribution(0, 15);
    std::string id;
    for (int index = 0; index < length; ++index) {
        id += digits[distribution(generator)];
    }
    return id;
}

void SClientDataCollection::sendStatusToDCU(bool status, eTechnology technology)
{
    const std::string uri = dcuUri();
    if (uri.size() <= 10) {
        return;
    }
    const std::string messageId =
        generalID(8) + "-" + generalID(4) + "-" + generalID(4) + "-" + generalID(4) + "-" + generalID(12);
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const unsigned long long collectTime = static_cast<unsigned long long>(seconds) * 1000ULL;
    const char* page = pageOf(technology);
    if (page == nullptr) {
        return;
    }
    const std::string content = std::string("{\"msgId\":\"") + messageId +
                                "\",\"eventId\":\"3rdPlatUseEvent\",\"appId\":\"LinuxThirdPlatUse\",\"collectTime\":" +
                                std::to_string(collectTime) + ",\"data\":{\"status\":\"" + (status ? "1" : "2") +
                                "\",\"page\":\"" + page + "\"}}";
    Poco::JSON::Object body;
    body.set("dataType", "others");
    body.set("dataLength", static_cast<Poco::UInt64>(content.size()));
    body.set("dataContent", content);
    try {
        std::string location;
        const int32_t answer = sendPost(uri, body, location);
        if (answer == 200 || answer == 201) {
            VYN_LOG(kLogInfo, "[VYN][Client][DataCollection] Created sendDataToDCU at response: %s", location.c_str());
        } else {
            VYN_LOG(kLogError, "[VYN][Client][DataCollection] sendDataToDCU failed - error %d", answer);
        }
    } catch (...) {
        logCaught({failureOf<std::exception>("[VYN][Client][DataCollection][exception] : %s ")});
    }
}

std::string SClientDataCollection::dcuUri() const
{
    std::lock_guard<std::mutex> guard(mUriMutex);
    return m_dcuURI;
}

} // namespace vyn::client
