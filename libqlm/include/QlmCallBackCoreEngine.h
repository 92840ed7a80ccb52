#pragma once
// What the daemon asks of a projection core engine, and its answers to the core's requests.
// A core subclasses this, overrides what it serves and hands the object to
// QlmComProxyCoreEngine::getInstance; the facade never owns it. Every operation is called on
// the library's main-loop thread, one at a time; an operation that is not overridden writes one
// warning line.

#include "QlmExport.h"

#include <list>
#include <memory>
#include <string>

#include "common/ClientRequests.h"
#include "common/Technology.h"
#include "common/VoskResult.h"
#include "common/WifiCredentials.h"
#include "QlmCallBackAgent.h"
#include "QlmCoreEngineTypes.h"

class QLM_EXPORT QlmCallBackCoreEngine : public QlmCallBackAgent {
public:
    QlmCallBackCoreEngine();
    ~QlmCallBackCoreEngine() override;
    QlmCallBackCoreEngine(const QlmCallBackCoreEngine&) = delete;
    QlmCallBackCoreEngine& operator=(const QlmCallBackCoreEngine&) = delete;

    // Find the technology of a USB device.
    virtual void onRcvFindTechnology(const unsigned& vendorId, const unsigned& productId, const unsigned& portNum,
                                     const std::string& serial, const std::string& devNode);
    // Start a session over USB.
    virtual void onRcvReqConnect(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                 const unsigned& vendorId, const unsigned& productId, const unsigned& portNum,
                                 const std::string& serial, const std::string& devNode,
                                 const std::string& macAddress, const CONNECT_CONDITION_e& cond);
    // Start a session over the air.
    virtual void onRcvReqConnectWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                         const std::string& devicePath, const std::string& macAddress,
                                         const CONNECT_CONDITION_e& cond);
    // End a session over USB.
    virtual void onRcvReqDisconnect(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                    const unsigned& vendorId, const unsigned& productId, const unsigned& portNum,
                                    const std::string& serial, const std::string& devNode,
                                    const VOSK_DISCONN_REASON_e& reason);
    // End a session over the air; `address` is the device path for wireless Android Auto and
    // the Bluetooth MAC address otherwise.
    virtual void onRcvReqDisconnectWireless(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                            const std::string& address, const VOSK_DISCONN_REASON_e& reason);
    // The outcome of an earlier request of this core.
    virtual void onRcvReqDone(const CORE_REQUEST_e& request, const VOSK_RESULT_e& result,
                              const std::string& information);
    // Check a USB phone's capability.
    virtual void onRcvReqCheckCapability(const TECHNOLOGY_e& technology, const std::string& deviceId,
                                         const unsigned& vendorId, const unsigned& productId);
    // Check a wireless phone's capability, with the head unit's first Wi-Fi credential record...
    virtual void onRcvReqCheckCapabilityWireless(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                                 const std::string& devicePath, const std::string& macAddress,
                                                 const WIFI_CREDENTIALS_s& credentials);
    // ...or with all of them; both are offered for every check.
    virtual void onRcvReqCheckCapabilityWirelessEx(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                                   const std::string& devicePath, const std::string& macAddress,
                                                   const std::list<WIFI_CREDENTIALS_s>& credentialsList);
    // The Wi-Fi link of a wireless session was lost.
    virtual void onRcvInfoLinkLoss(const std::string& information);
    // Not called by this library.
    virtual void onRcvInfoLinkLossIP(const std::string& ip);
    // The daemon merged two records of one phone: the first id is gone, the second remains.
    virtual void onRcvChangedDeviceID(const std::string& removedDeviceId, const std::string& remainingDeviceId);
    // Not called by this library.
    virtual void onRcvOriginalDeviceInfo(const std::string& deviceId, const TECHNOLOGY_e& technology,
                                         const unsigned& vendorId, const unsigned& productId);
    virtual void onRcvDeviceStatusChanged(const DEVICE_STATE_e& state, const std::string& deviceId);
    virtual void onRcvNotice(const VOSK_NOTICE_e& notice, const std::string& information,
                             const TECHNOLOGY_e& technology, const std::string& additionalInformation);

private:
    class ImplQlmCallBackCoreEngine;
    std::unique_ptr<ImplQlmCallBackCoreEngine> mImplQlmCallBackCoreEngine;
};
