// The phone-connection server: its queued records into the phone-connection resources.

#include "vynd/phone/PcmServer.h"

#include "platform/brax/brax.h"
#include "vynd/common/QueueMsg.h"
#include "vynd/common/ServerFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/jorn/Pontilo.h"
#include "vynd/phone/VynBraxPhoneService.h"
#include "vynd/phone/VynPhoneResBtAuthen.h"
#include "vynd/phone/VynPhoneResConnNoti.h"
#include "vynd/phone/VynPhoneResConnection.h"
#include "vynd/phone/VynPhoneResDevRemoval.h"
#include "vynd/phone/VynPhoneResDiscovery.h"
#include "vynd/phone/VynPhoneResProperty.h"

#include <exception>
#include <utility>

namespace vyn::core {

namespace {

const char* const kServerName = "phoneconnectionmanager_server";
const char* const kServerArguments[] = {"vyn_management", "-brax-log_level=DEBUG", "-brax-server.dump=true"};

// The Bluetooth start state that stops the server when no physical transport is there.
constexpr uint32_t kStateDiagnosisNotAllowed = 7;
constexpr uint32_t kStateOn = 1;

} // namespace

CPcmServer& CPcmServer::getInstance()
{
    static CPcmServer server;
    return server;
}

CPcmServer::CPcmServer() : m_server(makeServer())
{
    regCallackFunction();
    setQueueHandler(kQueuePhoneConnectionServer, [](int32_t subtype, const char* payload, const eTechnology& technology) {
        CPcmServer::getInstance().msgHandler(static_cast<ePcmMsgType>(subtype), payload, technology);
    });
}

CPcmServer::~CPcmServer() = default;

std::unique_ptr<kelp::BraxServer> CPcmServer::makeServer()
{
    auto server = std::make_unique<kelp::BraxServer>(kServerName, kPort);
    server->init(static_cast<int>(std::size(kServerArguments)), kServerArguments);
    server->getConfiguration().setBool(kelp::BraxServer::KEY_SERVER_WILDCARD, false);
    server->addService(VynBraxPhoneService::getInstance());
    return server;
}

void CPcmServer::regCallackFunction()
{
    m_callbacks[eDiscovery] = &CPcmServer::updateDiscovery;
    m_callbacks[eConnection] = &CPcmServer::updateConnection;
    m_callbacks[eConnectionNotification] = &CPcmServer::updateConnNoti;
    m_callbacks[eDeviceRemoval] = &CPcmServer::updateDevRemoval;
    m_callbacks[eBtProperty] = &CPcmServer::updateProperty;
    m_callbacks[eBtAuthentication] = &CPcmServer::updateBtAuthen;
    m_callbacks[eKnownDevices] = &CPcmServer::parseKnownDevices;
    m_callbacks[eDiscoveredDevices] = &CPcmServer::parseDiscoveredDevices;
    m_callbacks[eQlmDiag] = &CPcmServer::updateQlmDiag;
    m_callbacks[eReconnectStatus] = &CPcmServer::updateReconnectStatus;
    m_callbacks[eFriendlyName] = &CPcmServer::updateFriendName;
    m_callbacks[eStartState] = &CPcmServer::updateStartState;
    m_callbacks[eResponseName] = &CPcmServer::updateResponseName;
    m_callbacks[eResponseState] = &CPcmServer::updateResponseState;
    m_callbacks[eResponseVisible] = &CPcmServer::updateResponseVisible;
    m_callbacks[eServiceType] = &CPcmServer::updateServiceType;
    m_callbacks[eOobPairingRequest] = &CPcmServer::updateBtStateOobPairingRequest;
    m_callbacks[eStatePtt] = &CPcmServer::updateStatePtt;
    m_callbacks[eVisibilityDiag] = &CPcmServer::updateVisibilityDiag;
    m_callbacks[eMergeDeviceId] = &CPcmServer::updateMergeDeviceId;
    m_callbacks[eDaemonBack] = &CPcmServer::askDaemonAgain;
    m_callbacks[eDaemonGone] = &CPcmServer::answerForGoneDaemon;
    m_callbacks[eRequestNotSent] = &CPcmServer::answerNotSent;
    m_callbacks[eAskPeers] = &CPcmServer::askPeers;
}

void CPcmServer::startServer()
{
    if (m_isStarted) {
        return;
    }
    try {
        if (m_serverStopped) {
            m_server = makeServer();
            m_serverStopped = false;
        }
        m_server->start();
        CPontilo::getInstance()->sendKnownDeviceList();
        m_isStarted = true;
        VYN_LOG(kLogInfo, "[VYN][PCM] PCM started\n");
    } catch (...) {
        logCaughtServerFailure("[VYN][PCM][exception] : %s \n", "[VYN][PCM] Unknow excpetion occur!");
    }
}

void CPcmServer::stopServer()
{
    if (!m_isStarted) {
        return;
    }
    try {
        // The server's own threads end here; the manager thread waits for nothing else.
        m_server->stop(true);
        m_serverStopped = true;
        brax_done(0);
        m_isStarted = false;
        VYN_LOG(kLogInfo, "[VYN][PCM] PCM stoped\n");
    } catch (...) {
        logCaughtServerFailure("[VYN][PCM][exception] : %s \n", "[VYN][PCM] Unknow excpetion occur!");
    }
}

void CPcmServer::msgHandler(ePcmMsgType subtype, const char* payload, const eTechnology& technology)
{
    if (subtype < 0 || subtype >= ePcmMsgTypeCount) {
        return;
    }
    if (!m_isStarted && !isTakenBeforeStart(subtype)) {
        // The daemon's lists that come before the Bluetooth application's start state: the
        // server asks for the known list again once it starts.
        VYN_LOG(kLogInfo, "[VYN][Pcm] ignored handle request %d", subtype);
        return;
    }
    VYN_LOG(kLogVerbose, "[VYN][Server] eJORN_MSGTYPE = %d", subtype);
    const Handler handler = m_callbacks[subtype];
    if (handler == nullptr) {
        VYN_LOG(kLogVerbose, "[VYN][Pcm] no handler for request %d", subtype);
        return;
    }
    (this->*handler)(payload, technology);
}

bool CPcmServer::isTakenBeforeStart(ePcmMsgType subtype) const
{
    // What starts the server, and the asking for it: the Bluetooth state (told at the
    // application's start, or answered when this service asked) and the questions to the peers.
    return subtype == eStartState || subtype == eAskPeers || subtype == eDaemonBack ||
           (subtype == eResponseState && m_stateAsked);
}

void CPcmServer::setProjectionSessions(ProjectionSessions sessions)
{
    m_sessions = std::move(sessions);
}

bool CPcmServer::isPhysicalTransportAvailable() const
{
    return m_sessions.isPhysicalTransportAvailable && m_sessions.isPhysicalTransportAvailable();
}

void CPcmServer::updateDiscovery(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto discovery = queuedRecord<qlm::QlmBraxDiscovery>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] errorCode:%d infiniteIterations:%d remainingIterations:%d state:%d mStateConfig:%d",
            discovery.mErrorCode, discovery.mInfiniteIterations & 0x01,
            static_cast<int>(discovery.mRemainingIterations), discovery.mState, discovery.mStateConfig);
    VynPhoneResDiscovery::getInstance().updateElement(discovery, "");
}

void CPcmServer::updateProperty(const char*, const eTechnology&) {}

void CPcmServer::updateBtAuthen(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        VynPhoneResBtAuthen::getInstance().handlePhoneBtAuthen(queuedRecord<vynbtapp::authentication_>(payload));
    }
}

void CPcmServer::updateConnection(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto connection = queuedRecord<qlm::QlmBraxConnection>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] uniqueDeviceID:%s replaceUniqueDeviceID:%s serviceType:%d errorCode:%d type:%d",
            wire::textOf(connection.mDeviceId).c_str(), wire::textOf(connection.mReplaceDeviceId).c_str(),
            connection.mServiceType, connection.mErrorCode, connection.mType);
    VynPhoneResConnection::getInstance().updateElement(connection);
}

void CPcmServer::updateConnNoti(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto notification = queuedRecord<qlm::QlmBraxConnectionNotification>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] uniqueDeviceID:%s serviceType:%d type:%d",
            wire::textOf(notification.mDeviceId).c_str(),
            notification.mServiceType, notification.mType);
    VynPhoneResConnNoti::getInstance().updateElement(notification);
}

void CPcmServer::updateDevRemoval(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto removal = queuedRecord<qlm::QlmBraxDeviceRemoval>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] uniqueDeviceID:%s errorCode:%d",
            wire::textOf(removal.mDeviceId).c_str(),
            removal.mErrorCode);
    VynPhoneResDevRemoval::getInstance().updateElement(removal);
}

void CPcmServer::updateQlmDiag(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        VynPhoneResProperty::getInstance().handleQlmDiag(queuedRecord<qlm::QlmBraxDiag>(payload));
    }
}

void CPcmServer::updateReconnectStatus(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto status = queuedRecord<qlm::QlmBraxAutomaticReconnectStatus>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] mReconnectStatus:%d, mIsResponse:%d", status.mReconnectStatus, status.mFromHmi);
    VynPhoneResProperty::getInstance().handleAutoReconnectStatus(status);
}

void CPcmServer::updateFriendName(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        VynPhoneResProperty::getInstance().handleFriendlyName(queuedRecord<vynbtapp::FriendlyNameBluetooth_>(payload));
    }
}

void CPcmServer::updateStartState(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    // A told start state answers the question of this service's start as well.
    m_stateAsked = false;
    takeBluetoothState(queuedRecord<vynbtapp::StateBluetooth>(payload));
}

void CPcmServer::takeBluetoothState(const vynbtapp::StateBluetooth& record)
{
    const auto state = static_cast<uint32_t>(record.mBtState);
    VYN_LOG(kLogInfo, "[VYN][pnto] Receive BT state %d", static_cast<int>(state));
    if (state == kStateDiagnosisNotAllowed && !isPhysicalTransportAvailable()) {
        stopServer();
        return;
    }
    if (state != kStateOn) {
        startServer();
    }
    const bool publish = m_isStarted;
    VynPhoneResProperty::getInstance().handleBtState(record, publish);
}

void CPcmServer::updateResponseName(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto name = queuedRecord<vynbtapp::FriendlyNameBluetooth_>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] nameFriend: %s",
            wire::textOf(name.mFriendlyName).c_str());
    VynPhoneResProperty::getInstance().handleFriendlyNameReponse(name);
}

void CPcmServer::updateResponseState(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto state = queuedRecord<vynbtapp::StateBluetooth>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] StateBluetooth: %d", state.mBtState);
    if (m_stateAsked) {
        // The answer to the question of this service's start: the state the application would
        // have told a service that was there when it started.
        m_stateAsked = false;
        takeBluetoothState(state);
        return;
    }
    VynPhoneResProperty::getInstance().handleStateReponse(state);
}

void CPcmServer::updateResponseVisible(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto mode = queuedRecord<vynbtapp::DiscoveryModeBluetooth>(payload);
    VYN_LOG(kLogInfo, "[VYN][Pcm] discovery accessMode: %d", mode.mAccessMode);
    VynPhoneResProperty::getInstance().handleChangeVisibleReponse(mode);
}

void CPcmServer::updateServiceType(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        VynPhoneResProperty::getInstance().handleUpdateServiceType(queuedRecord<vynbtapp::btSupportedServices_>(payload));
    }
}

void CPcmServer::updateBtStateOobPairingRequest(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        const bool publish = m_isStarted;
        VynPhoneResProperty::getInstance().handleBtStateOobPairingRequest(queuedRecord<vynbtapp::StateBluetooth>(payload),
                                                                          publish);
    }
}

void CPcmServer::updateStatePtt(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        VynPhoneResProperty::getInstance().handleStatePtt();
    }
}

void CPcmServer::askPeers(const char*, const eTechnology&)
{
    // Peers that were running before this service tell it nothing by themselves: the Bluetooth
    // application tells its state when it starts, the daemon its coding when the coding comes.
    // A service started again beside them asks the application for its state and the daemon
    // for its known list, which the daemon answers with the car's coding first; either answer
    // starts the server. A peer not running yet tells it all when it starts.
    VYN_LOG(kLogInfo, "[VYN][PCM] started: the Bluetooth state and the known devices asked");
    m_stateAsked = true;
    CPontilo::getInstance()->sendRequestGetState(vynbtapp::StateBluetooth{});
    CPontilo::getInstance()->sendKnownDeviceList();
}

void CPcmServer::askDaemonAgain(const char*, const eTechnology&)
{
    // A daemon that was restarted forwards its known list, and every change of it, only after it
    // has been asked; the list this server holds is the old daemon's. The daemon answers with
    // the car's coding first, which starts a server that is not started yet.
    VYN_LOG(kLogInfo, "[VYN][PCM] the daemon is back: known devices asked again");
    CPontilo::getInstance()->sendKnownDeviceList();
}

void CPcmServer::answerForGoneDaemon(const char*, const eTechnology&)
{
    // A daemon that went away answers nothing it was asked, and one that comes back knows
    // nothing of it. Whether the request was carried out in part nobody can tell; sending it
    // again could do twice what was done once (a connect that replaces a session).
    const std::string why = "the connection manager stopped before it answered; the request may not have been carried out";
    VynPhoneResConnection::getInstance().answerUnanswered(why);
    VynPhoneResDevRemoval::getInstance().answerUnanswered(why);
}

void CPcmServer::answerNotSent(const char* payload, const eTechnology&)
{
    if (payload == nullptr) {
        return;
    }
    const auto packetId = queuedRecord<int32_t>(payload);
    const std::string why = "the connection manager is not running; the request was not sent";
    if (packetId == qlm::E_CONNECTION) {
        VynPhoneResConnection::getInstance().answerUnanswered(why);
    } else if (packetId == qlm::E_DEVICE_REMOVAL) {
        VynPhoneResDevRemoval::getInstance().answerUnanswered(why);
    }
}

void CPcmServer::updateVisibilityDiag(const char* payload, const eTechnology&)
{
    if (payload != nullptr) {
        VynPhoneResProperty::getInstance().handleChangeVisibleReponse(
            queuedRecord<vynbtapp::DiscoveryModeBluetooth>(payload));
    }
}

} // namespace vyn::core
