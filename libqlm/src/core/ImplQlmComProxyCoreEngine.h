#pragma once
// The state of one core-engine facade behind its public class, and the operations that the
// public reports, queries and signal handler rest on.

#include <gio/gio.h>

#include <array>
#include <atomic>
#include <list>
#include <string>

#include "libqlm/src/core/CoreSignalDecoding.h"
#include "QlmComProxyCoreEngine.h"

class QLM_HIDDEN QlmComProxyCoreEngine::ImplQlmComProxyCoreEngine {
public:
    static const std::string IMPL_CLASS_NAME;

    ImplQlmComProxyCoreEngine(QlmComProxyCoreEngine* owner, const CLIENT_TYPE_e& clientType,
                              const std::string& clientName, QlmCallBackCoreEngine* callback);
    virtual ~ImplQlmComProxyCoreEngine();
    ImplQlmComProxyCoreEngine(const ImplQlmComProxyCoreEngine&) = delete;
    ImplQlmComProxyCoreEngine& operator=(const ImplQlmComProxyCoreEngine&) = delete;

    // Subscribes the six signals on this connection unless they are subscribed on it already;
    // subscriptions on an earlier connection are given up first.
    void subscribeOn(GDBusConnection* connection, const char* busName, const char* objectPath);
    void unsubscribe();

    bool isDeviceIdValid(std::string deviceId);
    bool sendInformFromCore(CORE_INFO_e coreInfo, VOSK_REQUEST_e request, VOSK_RESULT_e result,
                            const std::string& deviceId, TECHNOLOGY_e technology, const std::string& strInfo1,
                            bool boolInfo, const std::string& strInfo2);
    bool sendActionFromCore(CLIENT_TYPE_e clientType, CORE_REQUEST_e request, const std::string& coreInfo,
                            bool boolInfo, const std::string& strInfo);
    bool sendActionFromCoreSync(CLIENT_TYPE_e clientType, const CORE_REQUEST_e& request, const std::string& coreInfo,
                                std::string& information, std::list<WIFI_CREDENTIALS_s>& wifiCredentialsList,
                                const bool& boolInfo, const std::string& strInfo);

    // One signal from the bus, already known to come from the daemon.
    void dispatch(const char* signalName, GVariant* parameters);

    void receiveActionToCore(VOSK_REQUEST_e const& action, TECHNOLOGY_e const& technology,
                             std::string const& deviceId, unsigned const& vendorId, unsigned const& productId,
                             unsigned const& portNum, std::string const& serial, std::string const& devNode,
                             std::string const& macAddress, CONNECT_CONDITION_e const& cond,
                             VOSK_DISCONN_REASON_e const& reason);
    void receiveActionToCoreWireless(VOSK_REQUEST_e const& action, TECHNOLOGY_e const& technology,
                                     std::string const& deviceId, std::string const& information,
                                     std::string const& macAddress, CONNECT_CONDITION_e const& cond,
                                     VOSK_DISCONN_REASON_e const& reason);
    void receiveCheckCapability(std::string const& deviceId, TECHNOLOGY_e const& technology,
                                std::string const& deviceSppNodePath, std::string const& BTMacAddress,
                                std::list<WIFI_CREDENTIALS_s> const& wifiCredentialsList);
    void receiveCoreRequestDone(CORE_REQUEST_e const& coreRequest, VOSK_RESULT_e const& result,
                                std::string const& coreInfo);
    void receiveNoticeToCoreLinkLoss(std::string const& information);
    void receiveNoticeToCore(VOSK_NOTICE_e notice, std::string const& information1, std::string const& information2);

    // Notes a request of this facade whose "coreRequestDone" is to come.
    void awaitRequestDone(CORE_REQUEST_e request);

    // Writes each record, counting from 0, with its password masked.
    void logCredentials(const char* function, const std::list<WIFI_CREDENTIALS_s>& credentials) const;

    QlmComProxyCoreEngine* mpOwner;
    std::string mClientName;
    QlmCallBackCoreEngine* mpCoreCB;
    unsigned mSubIdActionToCore = 0;
    unsigned mSubIdActionToCoreWireless = 0;
    unsigned mSubIdCheckCapability = 0;
    unsigned mSubIdCoreRequestDone = 0;
    unsigned mSubIdNoticeToCoreLinkLoss = 0;
    unsigned mSubIdNoticeToCore = 0;

private:
    // Whether a callback object is there to hear a signal; logs its absence.
    bool hasCallback(const char* function) const;
    // Whether a signal of this technology is for this facade's core.
    bool isMine(const char* function, TECHNOLOGY_e technology) const;
    unsigned* subscriptionIdOf(qlm::core::CoreSignal signal);

    // The type this facade was created with: it decides which technologies' signals it takes.
    const CLIENT_TYPE_e mClientType;
    // The connection the subscriptions were made on (one reference held), null before.
    GDBusConnection* mSubscribedConnection = nullptr;
    // Requests of this facade that await their "coreRequestDone", by CORE_REQUEST_e: the
    // answer goes to the facade that asked, not to every core of the process.
    std::array<std::atomic<unsigned>, COREREQ_MAX> mPendingRequests{};
};
