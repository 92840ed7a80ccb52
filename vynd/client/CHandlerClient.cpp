// Carries out the queued client tasks: server and client starts, factory resets and diagnosis.

#include "vynd/client/CHandlerClient.h"

#include "vynd/client/DetachedTask.h"
#include "vynd/client/SBraxClientPermission.h"
#include "vynd/client/SClientDisplayManagement.h"
#include "vynd/client/VynFactoryResetClient.h"
#include "vynd/client/VynNotificationClient.h"
#include "vynd/client/VynInputClient.h"
#include "vynd/client/VynSpeechClient.h"
#include "vynd/common/DiagnosisStatus.h"
#include "vynd/common/Queue.h"
#include "vynd/common/QueueMsg.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/phone/PcmServer.h"

#include <string>

namespace vyn::client {

// The first call builds the handler around the real clients and registers it for the client task
// queue; later calls only return it. A handler made directly through the constructor is not
// registered and gets only the messages its owner passes to msgHandler.
CHandlerClient& CHandlerClient::getInstance()
{
    static CHandlerClient instance(processActions());
    // The static flag makes the registration run once per process. It is initialised after the
    // instance, so a message that arrives right after registration finds the handler table filled.
    static const bool installed =
        core::setQueueHandler(kQueueClientTask, [](int32_t subtype, const char* payload, const eTechnology& technology) {
            instance.msgHandler(static_cast<core::eClientMsgType>(subtype), payload, technology);
        });
    (void)installed;
    return instance;
}

// Each action looks up its client's singleton only when it runs, so filling this structure
// constructs none of the clients.
ClientActions CHandlerClient::processActions()
{
    ClientActions actions;
    actions.startServers = [] {
        core::makeProjectionServer();
        core::CPcmServer::getInstance().startServer();
    };
    actions.startDisplayAndInput = [] {
        SClientDisplayManagement::getInstance().startBraxClient(SBraxClientBase::LOCAL_HOST,
                                                                SClientDisplayManagement::DISPLAY_PORT_NUM);
        VynInputClient& input = VynInputClient::getInstance();
        input.startBaseClient();
        input.init();
    };
    actions.notifySignalDiag = [] { SBraxClientPermission::getInstance().notifySignalDiag(); };
    actions.informSpeechController = [] { VynSpeechClient::getInstance().informNewlyEnabledTechnologies(); };
    actions.applyPermission = [](uint8_t service, uint8_t type) {
        SBraxClientPermission::getInstance().postApplyPermission(service, type);
    };
    actions.displayLocationIcon = [](uint8_t service, bool show) {
        SBraxClientPermission::getInstance().displayLocationIcon(service, show);
    };
    actions.collectFactoryReset = [](bool isFactoryDefault) {
        VynFactoryResetClient::getInstance().handleCollectFactoryReset(isFactoryDefault);
    };
    actions.factoryResetState = [](qlm::E_FACTORYRESET_STATE_TAG state, bool isFactoryDefault) {
        VynFactoryResetClient::getInstance().postStateToResettableObject(state, isFactoryDefault);
    };
    actions.wlanNotification = [](const qlm::QlmBraxNotifications& notification) {
        VynNotificationClient::getInstance().hanldeJronUpdateWlanNoti(notification);
    };
    return actions;
}

// Actions may be left empty: each handler tests its function before it calls it or starts a thread
// for it.
CHandlerClient::CHandlerClient(ClientActions actions) : mActions(std::move(actions))
{
    regCallbackFunction();
}

CHandlerClient::~CHandlerClient() = default;

void CHandlerClient::regCallbackFunction()
{
    // The position in this table is the numeric message type, so the order must match
    // eClientMsgType: type 0 reaches CollectFactoryReset and type 5 handleDisplayLocationIcon.
    // Swapping two entries would still compile but send payloads to the wrong reader.
    mHandlers = {&CHandlerClient::CollectFactoryReset, &CHandlerClient::FactoryReset,
                 &CHandlerClient::HandleDiag,          &CHandlerClient::WlanNotification,
                 &CHandlerClient::handleApplyPermission, &CHandlerClient::handleDisplayLocationIcon};
}

void CHandlerClient::msgHandler(const vyn::core::eClientMsgType& type, const char* payload, const eTechnology&)
{
    VYN_LOG(kLogVerbose, "[VYN][CHandlerClient] Jorn receive message: %d", static_cast<int>(type));
    // With six handlers, types 0 to 5 pass; a negative type or 6 and above is logged and dropped
    // before it can index past the table.
    if (type < 0 || static_cast<std::size_t>(type) >= mHandlers.size()) {
        return;
    }
    (this->*mHandlers[static_cast<std::size_t>(type)])(payload);
}

// The payload must hold at least 19 bytes. Only the lowest bit of the state byte counts: 0x03
// gives true, 0x02 gives false.
void CHandlerClient::CollectFactoryReset(const char* payload)
{
    // The connection manager's collected reply: byte 18, low bit, is the factory-default state.
    const bool factoryDefault = (static_cast<uint8_t>(payload[18]) & 1U) != 0;
    VYN_LOG(kLogInfo, "[VYN][CHandlerClient] Responsed mIsFactoryDefault: %d", factoryDefault ? 1 : 0);
    if (mActions.collectFactoryReset) {
        // The closure holds copies of the action and the flag, so the thread needs neither the
        // payload nor this handler once the method has returned.
        startDetached("factory reset collect answer",
                      [collect = mActions.collectFactoryReset, factoryDefault] { collect(factoryDefault); });
    }
}

void CHandlerClient::FactoryReset(const char* payload)
{
    // The state is the first byte, read as unsigned so that values from 128 up do not turn
    // negative.
    const auto state = static_cast<qlm::E_FACTORYRESET_STATE_TAG>(static_cast<uint8_t>(payload[0]));
    VYN_LOG(kLogInfo, "[VYN][CHandlerClient] qlm::E_FACTORYRESET_STATE e_state: %d", static_cast<int>(state));
    if (mActions.factoryResetState) {
        // Only a reset that ended well leaves the data in its factory-default state.
        startDetached("factory reset state", [post = mActions.factoryResetState, state] {
            post(state, state == qlm::E_FACTORYRESET_STATE_DONE);
        });
    }
}

// Spreads a new coding record: servers start first on the calling thread, clients on a detached
// one, then the record is queued to the servers and the remaining clients are told.
void CHandlerClient::HandleDiag(const char* payload)
{
    const auto diag = queuedRecord<qlm::QlmBraxDiag>(payload);
    const int32_t length = sizeof(diag);
    // MirrorLink has no session of its own here: its flag starts nothing.
    const bool projectionEnabled = isTechnologyEnabled(diag.mAA) || isTechnologyEnabled(diag.mCP) ||
                                   isTechnologyEnabled(diag.mCL) || isTechnologyEnabled(diag.mHC);
    // One enabled technology is enough: with only mCL on, servers and clients start and two
    // messages are queued; with all four off, nothing starts and one is queued.
    if (projectionEnabled) {
        if (mActions.startServers) {
            mActions.startServers();
        }
        if (mActions.startDisplayAndInput) {
            startDetached("display and input client start",
                          [startClients = mActions.startDisplayAndInput, mutex = mClientStartMutex] {
                              // The closure shares ownership of the mutex, so it stays valid for a
                              // thread still waiting here even if the handler is destroyed
                              // meanwhile.
                              std::lock_guard<std::mutex> guard(*mutex);
                              startClients();
                          });
        }
        // Queued only after startServers has returned; the client start on its own thread may
        // still be under way.
        QUEUE()->QueueAdd(0, kQueueProjectionServer, core::eTechParamDiag, &diag, length, technologyNone);
        QUEUE()->QueueAdd(0, kQueuePhoneConnectionServer, core::eQlmDiag, &diag, length, technologyNone);
    } else {
        // The projection server learns of the coding even when everything is off; the phone
        // connection server gets no message in that case.
        QUEUE()->QueueAdd(0, kQueueProjectionServer, core::eTechParamDiag, &diag, length, technologyNone);
    }
    // This step and the next run for either outcome, on the calling thread, so a coding that
    // switches everything off is reported too.
    if (mActions.notifySignalDiag) {
        mActions.notifySignalDiag();
    }
    if (mActions.informSpeechController) {
        mActions.informSpeechController();
    }
}

void CHandlerClient::WlanNotification(const char* payload)
{
    const auto notification = queuedRecord<qlm::QlmBraxNotifications>(payload);
    VYN_LOG(kLogInfo, "[VYN][CHandlerClient] Name:%s, dismissed:%d headline:%s iconId:%d, priority:%d, textID:%d",
            wire::textOf(notification.mName).c_str(), notification.mDismissed,
            wire::textOf(notification.mHeadline).c_str(), notification.mIconRefId,
            notification.mPriority, notification.mTextIdHmi);
    if (mActions.wlanNotification) {
        // The record is captured by value because the thread may run after the queue's payload is
        // gone.
        startDetached("wlan notification",
                      [notify = mActions.wlanNotification, notification] { notify(notification); });
    }
}

// Needs two bytes, the service and then the type; the action runs on the calling thread.
void CHandlerClient::handleApplyPermission(const char* payload)
{
    if (payload == nullptr) {
        VYN_LOG(kLogError, "[VYN][CHandlerClient] Data is null");
        return;
    }
    const auto service = static_cast<uint8_t>(payload[0]);
    const auto type = static_cast<uint8_t>(payload[1]);
    VYN_LOG(kLogInfo, "[VYN][CHandlerClient] handle ApplyPermission service:%d, type:%d", service, type);
    // A request for this service ends here, logged but not applied, whatever its type.
    if (service == qlm::kPermServiceOther) {
        return;
    }
    if (mActions.applyPermission) {
        mActions.applyPermission(service, type);
    }
}

void CHandlerClient::handleDisplayLocationIcon(const char* payload)
{
    if (payload == nullptr) {
        VYN_LOG(kLogError, "[VYN][CHandlerClient] Data is null");
        return;
    }
    // The flag comes first and the service second, the reverse of the action's parameters: bytes
    // 1, 3 become displayLocationIcon(3, true). A nonzero flag of whatever value means show.
    const bool show = payload[0] != 0;
    const auto service = static_cast<uint8_t>(payload[1]);
    VYN_LOG(kLogInfo, "[VYN][CHandlerClient] isStarted:%d tech:%d", show ? 1 : 0, service);
    if (mActions.displayLocationIcon) {
        mActions.displayLocationIcon(service, show);
    }
}

} // namespace vyn::client
