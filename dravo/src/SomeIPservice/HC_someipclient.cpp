// The HiCar service's client of the vehicle's SOME/IP services.
#include "dravo/src/SomeIPservice/HC_someipclient.h"

#include "dravo/src/DetachedThread.h"
#include "dravo/src/DravoClock.h"
#include "dravo/src/DravoLog.h"
#include "dravo/src/SomeIPservice/HC_someipPositioningCB.h"
#include "platform/someip/ara/log/Logging.h"

#include <chrono>
#include <cstring>
#include <exception>
#include <netinet/in.h>
#include <string>

namespace {

constexpr std::chrono::milliseconds kFindPeriod{1000};
const char* const kInstance = "SOME/IP:1";

// Guards m_pInstance and m_pCb while GetInstance() makes the client, on any thread that asks
// for it.
std::mutex gSomeIpClientMutex;

// Whether two instance addresses are one: the family, the port and the address.
bool sameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b)
{
    if (a.ss_family != b.ss_family) {
        return false;
    }
    if (a.ss_family == AF_INET) {
        const auto& x = reinterpret_cast<const sockaddr_in&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in&>(b);
        return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
    }
    if (a.ss_family == AF_INET6) {
        const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
        const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
        return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
    }
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

HCSomeIPClient* HCSomeIPClient::m_pInstance = nullptr;
CSomeipPositioningCB* HCSomeIPClient::m_pCb = nullptr;

HCSomeIPClient::HCSomeIPClient()
{
    HC_LOG(plumex::kTraceInfo, "[%s] called \n", "HCSomeIPClient");
}

HCSomeIPClient::~HCSomeIPClient()
{
    HC_LOG(plumex::kTraceInfo, "[%s] called \n", "~HCSomeIPClient");
}

HCSomeIPClient* HCSomeIPClient::GetInstance()
{
    std::lock_guard<std::mutex> lock(gSomeIpClientMutex);
    if (m_pInstance != nullptr) {
        return m_pInstance;
    }
    HC_LOG(plumex::kTraceInfo, "new CSomeIPClient\n");
    m_pInstance = new HCSomeIPClient();
    m_pCb = CSomeipPositioningCB::GetInstance();
    HCSomeIPClient* client = m_pInstance;
    std::string error;
    if (!dravo::startDetachedThread([client] { initSomeIpClient(client); }, error)) {
        // Without the activities the find loop finds nothing; the service runs on without
        // vehicle data.
        HC_LOG(plumex::kTraceError, "[exception] : %s\n", error.c_str());
    }
    return m_pInstance;
}

void* HCSomeIPClient::initSomeIpClient(void* instance)
{
    auto* client = static_cast<HCSomeIPClient*>(instance);
    try {
        {
            std::lock_guard<std::mutex> lock(client->mActivitiesMutex);
            if (!client->odometryProxy) {
                client->odometryProxy = std::make_shared<OdometryProxyActivity>(m_pCb);
            }
            if (!client->gnssProxy) {
                client->gnssProxy = std::make_shared<GnssProxyActivity>(m_pCb);
            }
            if (!client->powertrainProxy) {
                client->powertrainProxy = std::make_shared<PowertrainProxyActivity>(m_pCb);
            }
        }
        client->mIsSomeipReady = true;
        ara::log::InitLogging("HiCar", "VYN-SOME/IP Client", ara::log::LogLevel::kInfo, ara::log::LogMode::kConsole,
                              "");
    } catch (const std::exception& e) {
        HC_LOG(plumex::kTraceError, "Exception = %s\n", e.what());
        client->mIsSomeipReady = false;
    }
    HC_LOG(plumex::kTraceInfo, "[%s] - isReady : %d\n", "initSomeIpClient", client->mIsSomeipReady.load());
    return nullptr;
}

HCSomeIPClient::Activities HCSomeIPClient::activities() const
{
    std::lock_guard<std::mutex> lock(mActivitiesMutex);
    return {odometryProxy, powertrainProxy, gnssProxy};
}

template <typename Activity>
bool HCSomeIPClient::findService(const std::shared_ptr<Activity>& activity)
{
    using Proxy = typename Activity::ProxyType;
    if (!activity) {
        return false;  // not made yet: the next pass looks again
    }
    const auto handles = Proxy::FindService(ara::com::InstanceIdentifier(kInstance));
    if (handles.empty()) {
        return false;
    }
    // A proxy is kept for the instance it was made for; an instance found at another address
    // (its service offered anew elsewhere) gets a new one, as the kept one would still talk to
    // the address that no longer serves.
    const auto kept = activity->getProxy();
    if (!kept || !sameEndpoint(kept->GetHandle().endpoint, handles.front().endpoint)) {
        if (kept) {
            activity->stop();
        }
        activity->setProxy(std::make_shared<Proxy>(handles.front()));
    }
    activity->start();
    return true;
}

template <typename Activity>
void HCSomeIPClient::stopActivity(const std::shared_ptr<Activity>& activity, const char* failure)
{
    if (!activity) {
        return;
    }
    try {
        activity->stop();
    } catch (const std::exception&) {
        HC_LOG(plumex::kTraceError, "%s", failure);
    }
}

void HCSomeIPClient::startFindService()
{
    if (mStopFinding) {
        return;
    }
    bool isfindGnss = false;
    bool isfindPowerTrain = false;
    bool isfindOdometry = false;
    // One find step: the runtime's refusal is logged with its text, any other failure also
    // stops the activity; either way the service counts as not found in this pass.
    const auto step = [this](bool& found, auto activity, const char* denied, const char* failure) {
        if (found) {
            return;
        }
        try {
            found = findService(activity);
        } catch (const ara::com::Exception& e) {
            HC_LOG(plumex::kTraceWarning, denied, e.what());
        } catch (const std::exception&) {
            HC_LOG(plumex::kTraceError, "%s", failure);
            stopActivity(activity, failure);
        }
    };
    for (;;) {
        const Activities made = activities();
        step(isfindOdometry, made.odometry, "IamAccessDeniedException = %s\n",
             "Exception occurred from odometry startFindService()\n");
        step(isfindPowerTrain, made.powertrain, "IamAccessDeniedException = %s\n",
             "Exception occurred from powertrainProxy startFindService()\n");
        step(isfindGnss, made.gnss, "IamAccessDeniedException gnssProxy = %s\n",
             "Exception occurred from gnssProxy startFindService()\n");
        {
            std::unique_lock<std::mutex> lock(mFindMutex);
            dravo::clock()->waitFor(mFindCond, lock, kFindPeriod, [this] { return mStopFinding.load(); });
        }
        HC_LOG(plumex::kTraceInfo, "isfindGnss:%d, isfindPowerTrain:%d isfindOdometry:%d mIsSomeipReady:%d\n",
               isfindGnss, isfindPowerTrain, isfindOdometry, mIsSomeipReady.load());
        if (isfindGnss && isfindOdometry) {
            // The powertrain is not searched on its own: without it the gear stays unknown.
            HC_LOG(plumex::kTraceInfo, "setStopFinding: %d", 1);
            mStopFinding = true;
            return;
        }
        if (mStopFinding) {
            return;
        }
    }
}

void HCSomeIPClient::stopFindService()
{
    HC_LOG(plumex::kTraceInfo, "stopFindService called\n");
    const Activities made = activities();
    stopActivity(made.gnss, "Exception occurred from gnssProxy stopFindService()\n");
    stopActivity(made.powertrain, "Exception occurred from powertrainProxy stopFindService()\n");
    stopActivity(made.odometry, "Exception occurred from odometryProxy stopFindService()\n");
    HC_LOG(plumex::kTraceInfo, "stopFindService has been done\n");
}

void HCSomeIPClient::setStopFinding(bool stop)
{
    HC_LOG(plumex::kTraceInfo, "setStopFinding: %d", stop);
    {
        std::lock_guard<std::mutex> lock(mFindMutex);
        mStopFinding = stop;
    }
    // A stop ends the find loop's pause at once.
    mFindCond.notify_all();
}

bool HCSomeIPClient::getStopFinding() const
{
    return mStopFinding;
}

bool HCSomeIPClient::isSomeipReady() const
{
    return mIsSomeipReady;
}
