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

// The answer of a record its item did not take because the item is gone (the service restarted:
// 404) or the service did not answer (0).
bool itemGone(int32_t answer)
{
    return answer == 404 || answer == 0;
}

} // namespace

SClientDataCollection& SClientDataCollection::getInstance()
{
    static SClientDataCollection instance;
    return instance;
}

SClientDataCollection::SClientDataCollection(std::chrono::milliseconds returnPause)
    : mReturn("DataCollection", "data-collection", [this] { return findItemAgain(); }, returnPause)
{
}

SClientDataCollection::~SClientDataCollection()
{
    mReturn.stop();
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
                                            &SClientDataCollection::onSubscriptionFail));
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
    takeItem(message.getBody());
}

void SClientDataCollection::takeItem(const Poco::JSON::Object::Ptr& body)
{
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
}

void SClientDataCollection::onSubscriptionFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message)
{
    // A service that comes back holds its item at a new URI.
    if (!mReturn.lostWith(message)) {
        onFail(client, message);
    }
}

bool SClientDataCollection::findItemAgain()
{
    try {
        Poco::JSON::Object::Ptr response;
        if (sendGet(VYN_DCT_RES_PATH, response) != 200 || response.isNull()) {
            return false;
        }
        VYN_LOG(kLogInfo, "[VYN][Client][DataCollection] the data-collection service answers: finding and following the item anew");
        takeItem(response);
    } catch (...) {
        return false;
    }
    subscribeDataCollectionResource();
    return true;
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
    if (!itemGone(postRecord(uri, body))) {
        return;
    }
    // The record goes once more, after the records before it, to the item found anew: by the
    // wait for the service's return meanwhile, or by reading the list now.
    mReturn.post("usage record", [this, uri, body] {
        const std::string again = dcuUri();
        if (again != uri && !itemGone(postRecord(again, body))) {
            return;
        }
        if (mReturn.announceNow()) {
            postRecord(dcuUri(), body);
        }
    });
}

int32_t SClientDataCollection::postRecord(const std::string& uri, const Poco::JSON::Object& body)
{
    try {
        std::string location;
        const int32_t answer = sendPost(uri, body, location);
        if (answer == 200 || answer == 201) {
            VYN_LOG(kLogInfo, "[VYN][Client][DataCollection] Created sendDataToDCU at response: %s", location.c_str());
        } else {
            VYN_LOG(kLogError, "[VYN][Client][DataCollection] sendDataToDCU failed - error %d", answer);
        }
        return answer;
    } catch (...) {
        logCaught({failureOf<std::exception>("[VYN][Client][DataCollection][exception] : %s ")});
        return 0;
    }
}

std::string SClientDataCollection::dcuUri() const
{
    std::lock_guard<std::mutex> guard(mUriMutex);
    return m_dcuURI;
}

} // namespace vyn::client
