// The vehicle-data client: finds and starts the SOME/IP services and follows the time service.

#include "selkra/src/headunit/CarLifeSomeIPClient.h"

#include "platform/brax/client/WsClientMessageCallback.h"
#include "platform/someip/ara/log/Logging.h"
#include "selkra/src/headunit/CarLifeSomeIPClientCallback.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Lasting.h"
#include "selkra/src/utils/Log.h"

#include <exception>
#include <pthread.h>

namespace {
constexpr const char* kSomeIpLog = "selkra/src/headunit/CarLifeSomeIPClient";
const std::string& kTimeService = selkra::lasting<std::string>("Time");
const std::string& kTimeList = selkra::lasting<std::string>("/Time/times/");
const std::string& kTimeKeyDate = selkra::lasting<std::string>("date");
const std::string& kTimeKeyTime = selkra::lasting<std::string>("time");
const std::string& kTimeKeyUri = selkra::lasting<std::string>("uri");
const std::string& kUtc = selkra::lasting<std::string>("UTC");

#define VEHICLE_LOG(level, ...) CARLIFE_LOG(kSomeIpLog, level, __VA_ARGS__)

// Guards the single instance's creation and destruction: taken by GetInstance and Destroy.
std::mutex gClientMutex;

// Finds the activity's service and starts its subscriptions; false when it is not offered now.
// Throws what the runtime and the activity throw.
template <typename Activity>
bool findAndStart(Activity& activity)
{
    using Proxy = typename decltype(activity.getProxy())::element_type;
    const auto handles = Proxy::FindService(ara::com::InstanceIdentifier(CSomeIPClient::kInstance));
    if (handles.empty()) {
        return false;
    }
    if (!activity.getProxy()) {
        activity.setProxy(std::make_shared<Proxy>(handles.front()));
    }
    activity.start();
    return true;
}

// One service's step of a find pass; a failure ends that step only. A service that is not
// offered now stays unsubscribed until the next pass.
template <typename Activity>
void findStep(const std::shared_ptr<Activity>& activity, const char* otherFailure)
{
    if (!activity) {
        return;
    }
    try {
        findAndStart(*activity);
    } catch (const ara::com::Exception& error) {
        VEHICLE_LOG(plumex::kTraceError, "[CARLIFE] IamAccessDeniedException = %s\n", error.what());
    } catch (const std::exception&) {
        VEHICLE_LOG(plumex::kTraceError, "%s", otherFailure);
        activity->stop();
    }
}

template <typename Activity>
void stopStep(const std::shared_ptr<Activity>& activity, const char* failure)
{
    if (!activity) {
        return;
    }
    try {
        activity->stop();
    } catch (const std::exception&) {
        VEHICLE_LOG(plumex::kTraceError, "%s", failure);
    }
}

} // namespace

CSomeIPClient* CSomeIPClient::m_pInstance = nullptr;
CSomeIPClientCb* CSomeIPClient::m_pCb = nullptr;

CSomeIPClient* CSomeIPClient::GetInstance()
{
    std::lock_guard<std::mutex> hold(gClientMutex);
    if (m_pInstance != nullptr) {
        return m_pInstance;
    }
    m_pInstance = new CSomeIPClient();
    m_pCb = CSomeIPClientCb::GetInstance();
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] create a client (%p) for someip", static_cast<void*>(m_pInstance));
    try {
        CSomeIPClient* client = m_pInstance;
        client->mWorker = std::thread([client] { client->runWorker(); });
        client->mTimeThread = std::thread([client] { client->subscribeTime(); });
    } catch (const std::exception& error) {
        VEHICLE_LOG(plumex::kTraceError, "[CARLIFE] [exception] : %s\n", error.what());
    }
    return m_pInstance;
}

void CSomeIPClient::Destroy()
{
    std::lock_guard<std::mutex> hold(gClientMutex);
    if (m_pInstance == nullptr) {
        return;
    }
    m_pInstance->stopThreads();
    delete m_pCb;
    delete m_pInstance;
    m_pInstance = nullptr;
    m_pCb = nullptr;
    CSomeIPClientCb::m_pInstance = nullptr;
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] Destroy instance\n");
}

CSomeIPClient::~CSomeIPClient()
{
    stopThreads();
    const std::string uri = getTimeUri();
    if (!uri.empty()) {
        unsubscribe(uri);
    }
    // No message may reach this object once its destructor has run (the reader thread called
    // onData on a half-destroyed client, seen under the sanitizers).
    closeWebSocketClient();
}

void CSomeIPClient::stopThreads()
{
    {
        std::lock_guard<std::mutex> hold(mQueueMutex);
        mStopping = true;
    }
    mQueueChanged.notify_all();
    if (mWorker.joinable()) {
        mWorker.join();
    }
    if (mTimeThread.joinable()) {
        mTimeThread.join();
    }
}

void CSomeIPClient::setLocationInfoStatus(bool on)
{
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] %s Enter", "setLocationInfoStatus");
    mLocationInfoStatus = on;
    {
        std::lock_guard<std::mutex> hold(mQueueMutex);
        mStatusChanges.push_back(on);
    }
    mQueueChanged.notify_all();
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] %s Exit", "setLocationInfoStatus");
}

void CSomeIPClient::runWorker()
{
    pthread_setname_np(pthread_self(), "CarLife_SomeIP");
    initSomeIpClient();
    for (;;) {
        bool on = false;
        {
            std::unique_lock<std::mutex> hold(mQueueMutex);
            mQueueChanged.wait(hold, [this] { return mStopping || !mStatusChanges.empty(); });
            if (mStopping) {
                return;
            }
            on = mStatusChanges.front();
            mStatusChanges.pop_front();
        }
        serviceThread(on);
    }
}

void CSomeIPClient::initSomeIpClient()
{
    try {
        std::lock_guard<std::mutex> hold(mActivityMutex);
        if (!odometryProxy) {
            odometryProxy = std::make_shared<OdometryProxyActivity>(m_pCb);
            VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] set odometryProxy");
        }
        if (!gnssProxy) {
            gnssProxy = std::make_shared<GnssProxyActivity>(m_pCb);
            VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] set gnssProxy");
        }
        if (!powertrainProxy) {
            powertrainProxy = std::make_shared<PowertrainProxyActivity>(m_pCb);
            VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] set powertrainProxy");
        }
        ara::log::InitLogging("CarLife", "VYN-SOME/IP Client", ara::log::LogLevel::kInfo, ara::log::LogMode::kConsole,
                              "");
    } catch (const std::exception& error) {
        VEHICLE_LOG(plumex::kTraceError, "[CARLIFE] Exception = %s\n", error.what());
    }
}

void CSomeIPClient::subscribeTime()
{
    pthread_setname_np(pthread_self(), "CarLife_Time");
    int attempts = 0;
    while (!getWsClientInstance(kTimeService)) {
        ++attempts;
        VEHICLE_LOG(plumex::kTraceWarning, "[CARLIFE] Fail to resolve the service - try again (%d)!!\n", attempts);
        if (attempts >= kTimeServiceAttempts) {
            VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] Terminated subscribeTime!! isWsInstance %d\n", 0);
            return;
        }
        selkra::clock().sleepMs(kTimeServicePauseMs);
        std::lock_guard<std::mutex> hold(mQueueMutex);
        if (mStopping) {
            return;
        }
    }
    subscribe(kTimeList, new kelp::WsClientMessageCallback<CSomeIPClient>(this, &CSomeIPClient::onData,
                                                                          &CSomeIPClient::onSuccess,
                                                                          &CSomeIPClient::onFail));
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] Terminated subscribeTime!! isWsInstance %d\n", 1);
}

void CSomeIPClient::onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->isArray(kelp::WsClientMessage::FIELD_DATA)) {
        return;
    }
    const Poco::JSON::Array::Ptr elements = body->getArray(kelp::WsClientMessage::FIELD_DATA);
    for (std::size_t index = 0; index < elements->size(); ++index) {
        const Poco::JSON::Object::Ptr element = elements->getObject(static_cast<unsigned int>(index));
        if (element.isNull() || getStringValue(element, kelp::WsClientMessage::FIELD_TYPE) != kUtc) {
            continue;
        }
        const std::string uri = element->has(kTimeKeyUri) ? getStringValue(element, kTimeKeyUri) : std::string();
        {
            std::lock_guard<std::mutex> hold(mTimeMutex);
            mTimeUri = uri;
        }
        VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] UTC Time URI %s\n", uri.c_str());
        if (!uri.empty()) {
            unsubscribe(kTimeList);
        }
        return;
    }
}

void CSomeIPClient::onDataTime(kelp::WsSubscribeClient&, const kelp::WsClientMessage& message)
{
    const Poco::JSON::Object::Ptr body = message.getBody();
    if (body.isNull() || !body->isObject(kelp::WsClientMessage::FIELD_DATA)) {
        return;
    }
    const Poco::JSON::Object::Ptr data = body->getObject(kelp::WsClientMessage::FIELD_DATA);
    const std::string date = data->has(kTimeKeyDate) ? getStringValue(data, kTimeKeyDate) : std::string();
    const std::string time = data->has(kTimeKeyTime) ? getStringValue(data, kTimeKeyTime) : std::string();
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] UTC Date %s Time %s\n", date.c_str(), time.c_str());
    if (date.size() < 10 || time.size() < 11) {
        return;
    }
    const std::string second = time.substr(6, 2);
    {
        std::lock_guard<std::mutex> hold(mTimeMutex);
        // The time service reports more often than once a second; each second is taken once.
        if (second == mLastSecond) {
            return;
        }
        mLastSecond = second;
    }
    convertUTC(date, time);
}

void CSomeIPClient::convertUTC(const std::string& date, const std::string& time)
{
    // YYYY-MM-DD becomes DDMMYY, HH:MM:SS.ss becomes HHMMSS.ss; the callers checked the lengths.
    const std::string utcDate = {date[8], date[9], date[5], date[6], date[2], date[3]};
    const std::string utcTime = {time[0], time[1], time[3], time[4], time[6], time[7], '.', time[9], time[10]};
    std::lock_guard<std::mutex> hold(mTimeMutex);
    mUtcDate = utcDate;
    mUtcTime = utcTime;
}

void CSomeIPClient::serviceThread(bool on)
{
    CSomeIPClientCb* cache = m_pCb;
    const std::string uri = getTimeUri();
    if (on) {
        cache->setServiceStarted(true);
        startFindService();
        if (!uri.empty()) {
            subscribe(uri, new kelp::WsClientMessageCallback<CSomeIPClient>(this, &CSomeIPClient::onDataTime,
                                                                            &CSomeIPClient::onSuccess,
                                                                            &CSomeIPClient::onFail));
        }
    } else {
        if (!uri.empty()) {
            unsubscribe(uri);
        }
        stopFindService();
        cache->clearGNSSDRData();
        cache->clearGNSSData();
        cache->clearSensorSpeed();
        cache->setServiceStarted(false);
    }
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] SomeIP service is started [%d]\n", on ? 1 : 0);
}

void CSomeIPClient::startFindService()
{
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] startFindService with mutex lock");
    std::shared_ptr<OdometryProxyActivity> odometry;
    std::shared_ptr<GnssProxyActivity> gnss;
    std::shared_ptr<PowertrainProxyActivity> powertrain;
    {
        std::lock_guard<std::mutex> hold(mActivityMutex);
        odometry = odometryProxy;
        gnss = gnssProxy;
        powertrain = powertrainProxy;
    }
    {
        std::lock_guard<std::mutex> hold(mFindLock);
        findStep(odometry, "[CARLIFE] Exception occurred from odometry startFindService()\n");
    }
    findStep(gnss, "[CARLIFE] Exception occurred from gnssProxy startFindService()\n");
    findStep(powertrain, "[CARLIFE] Exception occurred from powertrainProxy startFindService()\n");
}

void CSomeIPClient::stopFindService()
{
    VEHICLE_LOG(plumex::kTraceInfo, "[CARLIFE] stopFindService\n");
    std::lock_guard<std::mutex> hold(mActivityMutex);
    stopStep(odometryProxy, "[CARLIFE] Exception occurred from odometry stopFindService()\n");
    stopStep(gnssProxy, "[CARLIFE] Exception occurred from gnssProxy stopFindService()\n");
    stopStep(powertrainProxy, "[CARLIFE] Exception occurred from powertrainProxy stopFindService()");
}

std::string CSomeIPClient::getUtcDate() const
{
    std::lock_guard<std::mutex> hold(mTimeMutex);
    return mUtcDate;
}

std::string CSomeIPClient::getUtcTime() const
{
    std::lock_guard<std::mutex> hold(mTimeMutex);
    return mUtcTime;
}

std::string CSomeIPClient::getTimeUri() const
{
    std::lock_guard<std::mutex> hold(mTimeMutex);
    return mTimeUri;
}

#undef VEHICLE_LOG
