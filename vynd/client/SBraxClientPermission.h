#pragma once

// The client of the head unit's permission management ("::1", port 49706): registers the
// projection technologies that the diagnosis coding enables as applications, reports the
// user's location and microphone permissions to the connection manager and to each registered
// technology, follows their changes, and carries the connection manager's apply requests.

#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/ServiceReturn.h"

#include "common/VynPackets.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vyn::client {

// The peers the client reports to: the connection manager's bridge and the technologies'.
struct PermissionPeers {
    std::function<bool(uint8_t service)> isEnabled;  // services 1 to 3
    std::function<void(const qlm::QlmBraxUpdatePermission&)> initToDaemon;
    std::function<void(const qlm::QlmBraxUpdatePermission&)> updateToDaemon;
    std::function<void(const qlm::QlmBraxApplyPermission&)> applyToDaemon;
    std::function<void(uint8_t service, const qlm::QlmBraxUpdatePermission&)> initToTechnology;
    std::function<void(uint8_t service, const qlm::QlmBraxUpdatePermission&)> updateToTechnology;
};

class SBraxClientPermission : public SBraxClientBase {
public:
    static constexpr uint16_t PERMISSION_PORT_NUM = 49706;
    static const std::string PERMISSION_SERVICE_RESOURCE_PATH;  // "/PermissionManagement/permissions/"
    static constexpr std::size_t kServices = 4;  // Bluetooth, CarPlay, CarLife, HiCar
    // How long start-up waits for the diagnosis coding before it registers with what it has.
    static constexpr std::chrono::milliseconds kDiagWait{5000};
    // How long a pop-up asked and not answered is taken as shown: the connection manager's
    // pop-up time-out, after which its connect has ended and a pop-up asked anew serves no one.
    static constexpr std::chrono::milliseconds kPopupWait{60000};

    static SBraxClientPermission& getInstance();
    // `brandIdFile`: the brand identifier's file (VYND_BRAND_ID_FILE for the process's client).
    SBraxClientPermission(PermissionPeers peers, const std::string& brandIdFile,
                          std::chrono::milliseconds diagWait = kDiagWait,
                          std::chrono::milliseconds returnPause = ServiceReturn::kPause,
                          std::chrono::milliseconds popupWait = kPopupWait);
    ~SBraxClientPermission() override;

    void start();
    void notifySignalDiag();
    // The connection manager asks for the user's answer. When the service cannot take the
    // request (its element gone with a restart of the service), the client registers and reads
    // again and asks once more, on its worker; a request that still cannot be made is answered
    // to the connection manager as not granted (result 4), so that its connect ends. A request
    // the service took and had not answered when it went away is asked anew once it is back.
    void postApplyPermission(uint8_t service, uint8_t type);
    void displayLocationIcon(uint8_t service, bool show);
    // The daemon came back on the bus: it is told the permissions again, once they were read.
    void tellDaemonAgain();

    void onData(kelp::WsSubscribeClient&, const kelp::WsClientMessage&) override {}
    void onBtData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onCpData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onClData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    void onHcData(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);
    // A subscription that ended with the service's connection starts the wait for its return.
    void onSubscriptionFail(kelp::WsSubscribeClient& client, const kelp::WsClientMessage& message);

    static std::string getBrandID(const std::string& path);
    bool brandTZQ() const { return m_brandTZQ; }

private:
    using Handler = void (SBraxClientPermission::*)(kelp::WsSubscribeClient&, const kelp::WsClientMessage&);

    void handlesDiagCoding();
    // A coding that came after start-up went on without it: the technologies it enables are
    // registered then, the permissions read and reported again and the new elements followed.
    void registerLateCoding();
    void postRegisterPermission(const std::string& name);
    void postUnregisterPermission(const std::string& name);
    // The registration state does not depend on the answer: it is only logged. True for 200.
    bool postRegistration(const std::string& name, const Poco::JSON::Object& body);
    // True when the list was read (and reported).
    bool getPermissionResource();
    // The apply request itself; true when the service took it.
    bool requestApply(uint8_t service, uint8_t type);
    void retryApply(uint8_t service, uint8_t type);
    // After the service was away: registers the registered technologies it no longer lists,
    // reads the list again (new element URIs, the permissions reported) and subscribes anew.
    // False when the service does not answer.
    bool announceAgain();
    void parsePermissionResource(const Poco::JSON::Array::Ptr& list);
    void subscribeDataPermissionResource(uint8_t service);
    void onTechnologyData(uint8_t service, const kelp::WsClientMessage& message, const char* unknownAction);
    // The caller holds mStateMutex.
    void fillMasterPermission(qlm::QlmBraxUpdatePermission& record, uint8_t service) const;
    qlm::QlmBraxUpdatePermission initialRecord_l() const;
    int compareAndSavePermission(uint8_t service, const Poco::JSON::Object::Ptr& data);
    void checkApplyPermission(uint8_t service, const Poco::JSON::Object::Ptr& data);
    std::string elementUri(uint8_t service) const;

    PermissionPeers mPeers;
    const std::chrono::milliseconds mDiagWait;
    const std::chrono::milliseconds mPopupWait;
    const bool m_brandTZQ;

    // Guards the state below; never held across a request or a call to a peer. Taken by the thread
    // that runs start(), the WebSocket client reader threads and the manager thread's diagnosis
    // notice, which wakes start()'s wait through mDiagSignal.
    mutable std::mutex mStateMutex;
    std::condition_variable mDiagSignal;
    bool m_diagSignalled = false;
    // Start-up's wait ended without the coding; start-up is done; the late coding was taken.
    bool mWentOnWithoutDiag = false;
    bool mStarted = false;
    bool mLateCodingTaken = false;
    // The permission management was read and the daemon told its record.
    bool mPermissionsRead = false;
    // Registers a coding that comes once start-up is done (joined by the destructor).
    std::thread mLateCoding;
    // When the service last took an apply request still unanswered, per technology and type: a
    // service that comes back is asked it anew.
    std::array<std::array<std::optional<std::chrono::steady_clock::time_point>, 2>, kServices> mAsked{};
    std::array<std::string, kServices> m_elementUri;
    std::array<std::array<bool, 2>, kServices> m_permission{};
    std::array<bool, kServices> m_isRegistered{true, false, false, false};
    // Both master switches are on until the service reports them; a brand that does not follow
    // the microphone switch keeps it on for good.
    std::array<bool, kServices> m_locationService{true, true, true, true};
    std::array<bool, kServices> m_micService{true, true, true, true};
    int m_numberTechSp = 1;
    const std::map<std::string, uint8_t> m_appNameToService{
        {"bt", 0}, {"Carplay", 1}, {"BaiduCarlife", 2}, {"HUAWEI HiCar", 3}};
    // Follows the service's return and runs the retried apply requests, in order, off the
    // manager thread and the subscription threads.
    ServiceReturn mReturn;
};

} // namespace vyn::client
