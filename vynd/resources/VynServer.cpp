// The smartphone-integration server: sessions, telephony and the technologies' queued records.

#include "vynd/resources/VynServer.h"

#include "platform/brax/brax.h"
#include "platform/brax/client/BraxClientConnectOption.h"
#include "vynd/client/SBraxClientBase.h"
#include "vynd/client/SClientDataCollection.h"
#include "vynd/client/SClientDisplayManagement.h"
#include "vynd/client/VynGuidanceClient.h"
#include "vynd/client/VynInputClient.h"
#include "vynd/client/VynSpeechClient.h"
#include "vynd/common/QueueMsg.h"
#include "vynd/common/ServerFailure.h"
#include "vynd/common/VynLog.h"
#include "vynd/core/EventDispatch.h"
#include "vynd/elements/ElementModel.h"
#include "vynd/elements/VynElementTechParams.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/jorn/IpcFrame.h"
#include "vynd/jorn/IpcService.h"
#include "vynd/navigation/SimpleNavServer.h"
#include "vynd/navigation/VynNavService.h"
#include "vynd/phone/PcmServer.h"
#include "vynd/phone/VynPhoneElementService.h"
#include "vynd/resources/VynBraxService.h"
#include "vynd/resources/VynResKeyEvent.h"
#include "vynd/resources/VynResPlaybackItem.h"
#include "vynd/resources/VynResResolution.h"
#include "vynd/resources/VynResSession.h"
#include "vynd/resources/VynResTechParams.h"

#include <cstring>
#include <exception>
#include <mutex>

namespace vyn::core {

// Runs the projection server as one process-wide object and turns typed records into changes of
// sessions, technology parameters, resolutions and playback items. Records reach msgHandler from
// the queue or a phone-service hook, and a table of member pointers picks the handler, which
// unpacks the payload and updates a collection or asks a client for work. Phone connection states
// start and end sessions. A rendering surface needs two events, the session-start report and
// display management's answer; m_lock and the session's ready flag let the second of them send the
// surface identifier.
const std::string CVynServer::URI_SERVICE_NAME = "/phoneconnectionmanager/services/";

namespace {

const char* const kServerName = "smartphoneintegration_server";
const char* const kServerArguments[] = {"vyn_management", "-brax-log_level=DEBUG", "-brax-server.dump=true"};

// Connection states of a phone service.
constexpr uint8_t kConnecting = 0;
constexpr uint8_t kConnected = 1;
constexpr uint8_t kDisconnecting = 2;
constexpr uint8_t kDisconnected = 3;

// The length is bounded because a fixed field that is full has no terminating zero. A field of 4
// bytes holding "ab" and a zero gives "ab"; one filled with "abcd" gives all four characters and
// nothing beyond.
std::string textOf(const char* data, std::size_t size)
{
    return std::string(data, strnlen(data, size));
}

// Gives each projection technology its own element name, so that their resolutions are kept apart.
// Other values give null, which the caller must catch before the name is logged or used.
const char* resolutionName(eTechnology technology)
{
    switch (technology) {
    case androidAuto:
        return "availresAA";
    case appleCarPlay:
        return "availresCP";
    case mirrorlink:
        return "availresML";
    case baiduCarlife:
        return "availresCL";
    case huaweiHiCar:
        return "availresHC";
    default:
        return nullptr;
    }
}

} // namespace

// The first call builds the server and starts it listening; C++ lets other threads wait until that
// is done. The constructor must not come back here on its own thread, because re-entering the
// initialisation of a local static is undefined. The lambdas in installRoutes call this only when
// they run, not when they are stored.
CVynServer& CVynServer::getInstance()
{
    static CVynServer server;
    return server;
}

// Order matters here: the library is initialised before the server object, and both services are
// added before start(), so that the first request already finds them. The message table and the
// routes follow once the start has been tried.
CVynServer::CVynServer()
{
    brax_init(static_cast<int>(std::size(kServerArguments)), kServerArguments);
    m_server = std::make_unique<kelp::BraxServer>(kServerName, kPort);
    m_server->init(static_cast<int>(std::size(kServerArguments)), kServerArguments);
    m_server->getConfiguration().setBool(kelp::BraxServer::KEY_SERVER_WILDCARD, false);
    m_server->addService(VynBraxService::getInstance());
    m_server->addService(VynNavService::getInstance());
    // A failed start is logged and construction goes on, leaving an object that still handles
    // records. If the exception left the constructor, the static in getInstance() would stay
    // unbuilt and the next call would try everything again.
    try {
        m_server->start();
    } catch (...) {
        logCaughtServerFailure("[VYN][exception] : %s \n", "[VYN] Unknow excpetion occur!");
    }
    regCallackFunction();
    installRoutes();
}

// Hands other modules the functions through which they reach this server and its collections. The
// once_flag lets the routes be asked for repeatedly, also from several threads, while the hooks
// are stored a single time.
void CVynServer::installRoutes()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        // The returned reference is dropped on purpose: the call matters for building the server
        // if it does not exist yet.
        setProjectionServerMaker([] { CVynServer::getInstance(); });
        setElementServices(
            {[] { return VynResSession::getInstance().getTechnology(); },
             [](const std::vector<std::string>& uris) { VynResResolution::getInstance().clearElements(uris); },
             [](const kelp::BraxElementRef& reference, stResolution& record) {
                 return VynResResolution::getInstance().getResolutionByElementRef(reference, record);
             },
             [](const kelp::BraxElementRef& reference) { return VynResKeyEvent::getInstance().keyCodeOf(reference); }});
        setSessionHooks({[] { return VynResSession::getInstance().getTechnology(); },
                         [] { CVynServer::getInstance().updateSessionSwitching(); }});
        // This is the way back for the job that createNewRenderingSurface starts: the finished
        // surface arrives here with its location and identifier.
        client::SClientDisplayManagement::getInstance().setSink(
            [](const std::string& location, const stRenderingSurfaceID& id, const eTechnology& technology) {
                CVynServer::getInstance().saveNewRenderingSurface(location, id, technology);
            });
        // The subtype is cast without a check because msgHandler tests the range before it uses
        // the value as an index.
        setQueueHandler(kQueueProjectionServer,
                        [](int32_t subtype, const char* payload, const eTechnology& technology) {
                            CVynServer::getInstance().msgHandler(static_cast<eVynMsgType>(subtype), payload,
                                                                 technology);
                        });
        CPcmServer::getInstance().setProjectionSessions(
            {[](const std::string& serviceId) { CVynServer::getInstance().endSession(serviceId); },
             [](const std::vector<std::string>& serviceIds) {
                 // The address of the vector itself travels as the payload, not a packed record.
                 // That works because msgHandler calls the handler directly and returns before the
                 // vector can go away; updatePhoneServices casts it back.
                 CVynServer::getInstance().msgHandler(ePhoneServices, reinterpret_cast<const char*>(&serviceIds),
                                                      technologyNone);
             },
             [] { VynResSession::getInstance().setMergeDevice(true); },
             [] { return VynResTechParams::getInstance().isPhysicalTransportAvailable(); }});
        // The navigation records come from the phones' bridges whether or not the server is
        // listening yet.
        CSimpleNavServer::getInstance();
        installNotificationHooks();
    });
}

CVynServer::~CVynServer()
{
    // A surface still being made reports to this server when display management answers (or its
    // request times out): the server's lock and the clients it uses stay until then.
    m_clientWork.endAll();
    // The process is ending: nothing more will ask for the server to end, so it stops at once.
    try {
        // An exception that leaves a destructor ends the program through std::terminate, hence the
        // catch. When stop() throws, brax_done() is not reached.
        m_server->stop(true);
        brax_done(0);
    } catch (...) {
        logCaughtServerFailure("[VYN][exception] : %s \n", "[VYN] Unknow excpetion occur!");
    }
}

// Fills the table that msgHandler indexes by message type. A new type needs its line here, with a
// handler of the same signature; a type whose entry is null is dropped by msgHandler after its
// first log line.
void CVynServer::regCallackFunction()
{
    m_callbacks[eScreenOwnerType] = &CVynServer::updateScreenOwnerType;
    m_callbacks[eAvailableResolution] = &CVynServer::updateAvailableResolution;
    m_callbacks[eVideoAvailable] = &CVynServer::updateVideoAvailable;
    m_callbacks[ePlaybackMetaInfo] = &CVynServer::updateCurrentPlaybackMetaInfo;
    m_callbacks[ePlaybackCoverPath] = &CVynServer::updateCurrentPlaybackCoverPath;
    m_callbacks[ePlaybackState] = &CVynServer::updateCurrentPlaybackState;
    m_callbacks[eRouteGuidanceState] = &CVynServer::updateRouteGuidaceState;
    m_callbacks[eTechParamDiag] = &CVynServer::updateTechParamDiag;
    m_callbacks[eWifiSignalBad] = &CVynServer::updateWifiSignalBad;
    m_callbacks[eBatteryLevelLow] = &CVynServer::updateBatteryLevelLow;
    m_callbacks[eDeviceLocked] = &CVynServer::updateDeviceLocked;
    m_callbacks[eUpdateAppsList] = &CVynServer::updateUpdateAppsList;
    m_callbacks[eSpeechActive] = &CVynServer::updateSpeechActive;
    m_callbacks[eNotifications] = &CVynServer::updateNotifications;
    m_callbacks[eCallData] = &CVynServer::receiveCallData;
    m_callbacks[ePhoneData] = &CVynServer::receivePhoneData;
    m_callbacks[eBatteryLevel] = &CVynServer::updateBatteryLevel;
    m_callbacks[eGetClientCapabilities] = &CVynServer::getClientCapabilities;
    m_callbacks[eClientCapabilities] = &CVynServer::updateClientCapabilities;
    m_callbacks[eLaunchApp] = &CVynServer::updateLaunchApp;
    m_callbacks[eAppStatus] = &CVynServer::updateAppStatus;
    m_callbacks[eAccessMode] = &CVynServer::changeAccessMode;
    m_callbacks[eCertifyContent] = &CVynServer::changeCertifyContent;
    m_callbacks[eMediaAudioStartRequest] = &CVynServer::updateMediaAudioStartRequest;
    m_callbacks[eStartPreviousMediaSource] = &CVynServer::startPreviousMediaSource;
    m_callbacks[ePermissionRequest] = &CVynServer::handlePermissionRequest;
    m_callbacks[eSessionState] = &CVynServer::createNewRenderingSurfaceID;
    m_callbacks[eStopRequest] = &CVynServer::handleStopRequest;
    m_callbacks[eDtmfResponse] = &CVynServer::handleDTMFResponse;
    m_callbacks[eLastUseNav] = &CVynServer::updateLastUseNav;
    m_callbacks[ePhoneServices] = &CVynServer::updatePhoneServices;
    m_callbacks[eClientInputTechParams] = &CVynServer::handleClientInputUpdateTechParams;
    m_callbacks[eSasObject] = &CVynServer::updateSasObject;
    m_callbacks[eScreenRequest] = &CVynServer::tellScreenAgain;
}

// Runs the handler on the caller's thread and returns when it is done, so the payload only has to
// live for the length of the call. Unknown types and null payloads are dropped without an error to
// the caller.
void CVynServer::msgHandler(eVynMsgType type, const char* data, const eTechnology& technology)
{
    VYN_LOG(kLogVerbose, "[VYN][Server] eJORN_MSGTYPE = %d", static_cast<int>(type));
    // The type comes from a cast integer, so both ends are tested before it is used as an index:
    // -1 and eVynMsgTypeCount are both turned away.
    if (type < 0 || type >= eVynMsgTypeCount || m_callbacks[type] == nullptr) {
        return;
    }
    // Handlers such as updateVideoAvailable read data[0] without a test of their own.
    // tellScreenAgain and getClientCapabilities ignore the payload, yet their senders still have
    // to pass a pointer that is not null.
    if (data == nullptr) {
        return;
    }
    (this->*m_callbacks[type])(data, technology);
}

eTechnology CVynServer::getCurrentTechnology() const
{
    return VynResSession::getInstance().getTechnology();
}

void CVynServer::updateScreenOwnerType(const char* data, const eTechnology& technology)
{
    const auto record = queuedRecord<stScreenOwnerType>(data);
    VYN_LOG(kLogInfo, "[VYN][Server] NotifyScreenOwnerType: screenOwner =%d targetApp = %d tempOverlay = %d",
            record.screenOwner, record.targetApp, record.tempOverlay);
    VynResSession::getInstance().updateScreenOwnerType(record, technology);
    VYN_LOG(kLogInfo, "[VYN][Server] Update ScreenOwnerType successful");
    // Only CarPlay is told, and only when the native side owns the screen with the main entry as
    // target; other combinations end with the session update. The bridge can be absent, so both
    // the frame and the instance are tested.
    if (technology == appleCarPlay && record.screenOwner == screenOwnerNative &&
        record.targetApp == targetNativeMainEntry) {
        CIpcFrame* frame = CIpcFrame::instance();
        if (CIpcService* bridge = frame != nullptr ? frame->getJornInstance(technology) : nullptr) {
            bridge->sendScreenOwner(&record);
        }
    }
}

void CVynServer::updateAvailableResolution(const char* data, const eTechnology& technology)
{
    // The name is looked up before the record is unpacked, so an unsupported technology creates no
    // resolution element and leaves the sessions alone.
    const char* name = resolutionName(technology);
    if (name == nullptr) {
        VYN_LOG(kLogError, "[VYN][Service] Technology not supported. tech = %d", technology);
        return;
    }
    const auto record = queuedRecord<stResolution>(data);
    VYN_LOG(kLogInfo,
            "[VYN][Server][updateAvailableResolution] canvasHeightInMM:%d canvasWidthInMM:%d visibleWidth:%d "
            "visibleHeight:%d canvasOffsetX:%d canvasOffsetY:%d canvasWidthInPx:%d canvasHeightInPx:%d "
            "codecWidthInPx:%d codecHeightInPx:%d visibleOffsetX:%d visibleOffsetY:%d videostreamDPIAndroid:%d "
            "pname:%s",
            record.canvasHeightInMM, record.canvasWidthInMM, record.visibleWidth, record.visibleHeight,
            record.canvasOffsetX, record.canvasOffsetY, record.canvasWidthInPx, record.canvasHeightInPx,
            record.codecWidthInPx, record.codecHeightInPx, record.visibleOffsetX, record.visibleOffsetY,
            record.videostreamDPIAndroid, name);
    // The resolution element has to exist first, because the session stores only a reference to
    // it.
    const kelp::BraxElementRef reference = VynResResolution::getInstance().createElement(record, name);
    VynResSession::getInstance().updateAvailableResolution(reference, technology);
}

void CVynServer::tellScreenAgain(const char*, const eTechnology& technology)
{
    const kelp::BraxElementRef requested = VynResTechParams::getInstance().getElementRefByTechnology(technology);
    // An empty reference ends the test before tellDisplayRecord is called. The same log line
    // therefore covers a technology without an element, one without a requested resolution, and a
    // record that could not be told.
    if (requested.empty() || !VynElementTechParams::tellDisplayRecord(technology, requested)) {
        VYN_LOG(kLogInfo, "[VYN][Server] technology %d asks for its screen: the HMI has given none yet", technology);
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] technology %d asks for its screen: its display record told again", technology);
}

void CVynServer::updateVideoAvailable(const char* data, const eTechnology& technology)
{
    // A flag travels as one byte, and any value other than 0 counts as true, so 1 and 2 mean the
    // same here.
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] state: %d tech:%d", static_cast<int>(flag), technology);
    VynResSession::getInstance().updateVideoAvailable(flag, technology);
}

void CVynServer::updateCurrentPlaybackMetaInfo(const char* data, const eTechnology& technology)
{
    const auto record = queuedRecord<stPlaybackMetaInfo>(data);
    VYN_LOG(kLogInfo, "[VYN][Server] title:%s, artist:%s, cover_path:%s, album:%s, genre:%s, duration: %d",
            textOf(record.title, sizeof(record.title)).c_str(), textOf(record.artist, sizeof(record.artist)).c_str(),
            textOf(record.cover, sizeof(record.cover)).c_str(), textOf(record.album, sizeof(record.album)).c_str(),
            textOf(record.genre, sizeof(record.genre)).c_str(), record.duration);
    // The playback item belongs to the current session, so records of another technology stop
    // here. The test for technologyNone is needed as well: without it such a record would pass
    // whenever getCurrentTechnology() returns that value too.
    if (technology == technologyNone || technology != getCurrentTechnology()) {
        return;
    }
    VynResSession& sessions = VynResSession::getInstance();
    // The item is changed before the session is published, so a reader who follows the session's
    // reference after that publication finds the new title and artist.
    VynResPlaybackItem::getInstance().updatePlaybackMetainfo(sessions.getCurrentPlayback(), record, technology);
    sessions.publishElementIfExist();
    VYN_LOG(kLogInfo, "[VYN][Server] Update playback metaInfo successful");
}

void CVynServer::updateCurrentPlaybackCoverPath(const char* data, const eTechnology& technology)
{
    // The payload is bare text, not a record. It must end with a zero or fill a buffer of
    // kPacketBufferSize bytes, because up to that many are read.
    const std::string path = textOf(data, kPacketBufferSize);
    VYN_LOG(kLogInfo, "[VYN][Server] CoverPath: %s tech: %d", path.c_str(), technology);
    if (technology == technologyNone || technology != getCurrentTechnology()) {
        return;
    }
    VynResPlaybackItem::getInstance().updatePlaybackCoverpath(VynResSession::getInstance().getCurrentPlayback(), path);
    VYN_LOG(kLogInfo, "[VYN][Server] Update  Current Playback cover Path successful");
}

void CVynServer::updateCurrentPlaybackState(const char* data, const eTechnology& technology)
{
    const auto record = queuedRecord<stPlaybackState>(data);
    VYN_LOG(kLogInfo, "[VYN][Server][updateCurrentPlaybackState] position:%d, mode:%d, state:%d ", record.position,
            record.mode, record.state);
    VynResSession& sessions = VynResSession::getInstance();
    // The session of the record's own technology takes the state before the test below, while the
    // shared playback item changes only for the current technology. Moving this call under the
    // test would lose the state of the other sessions.
    sessions.updatePlaybackState(record, technology);
    if (technology == technologyNone || technology != getCurrentTechnology()) {
        return;
    }
    VynResPlaybackItem::getInstance().updatePlaybackState(sessions.getCurrentPlayback(), record);
    VYN_LOG(kLogInfo, "[VYN][Service] Update Current playback state successful");
}

void CVynServer::updateRouteGuidaceState(const char* data, const eTechnology& technology)
{
    // Only the value 1 means active here, unlike the other flags: a byte of 2 is logged but passed
    // on as inactive.
    const bool active = data[0] == 1;
    VYN_LOG(kLogInfo, "[VYN][Service] guidanceStatus: %d, tech: %d", static_cast<int>(data[0]), technology);
    VynResSession::getInstance().updateGuidance(active, technology);
    VYN_LOG(kLogInfo, "[VYN][Service] Update Element Guidance successful");
    // Native guidance is stopped when the phone starts guiding. The opposite change only updates
    // the session; nothing here starts native guidance again.
    if (active) {
        VYN_LOG(kLogInfo, "[VYN][Server] Stop NaviteGuidance");
        client::VynGuidanceClient::getInstance().stopNativeGuidance();
    }
}

// The message's technology is ignored because the record carries one byte for each of four
// technologies, and updateElement compares them all in one go.
void CVynServer::updateTechParamDiag(const char* data, const eTechnology&)
{
    VynResTechParams::getInstance().updateElement(queuedRecord<qlm::QlmBraxDiag>(data));
}

void CVynServer::updateWifiSignalBad(const char* data, const eTechnology& technology)
{
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] isWifiBad: %d tech:%d", static_cast<int>(flag), technology);
    VynResSession::getInstance().updateWifiSignalBad(flag, technology);
}

void CVynServer::updateBatteryLevelLow(const char* data, const eTechnology& technology)
{
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] isBatteryLower: %d tech:%d", static_cast<int>(flag), technology);
    VynResSession::getInstance().updateBatteryLowLevel(flag, technology);
}

void CVynServer::updateDeviceLocked(const char* data, const eTechnology& technology)
{
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] bDeviceLocked: %d", static_cast<int>(flag));
    VynResSession::getInstance().updateDeviceLocked(flag, technology);
    VYN_LOG(kLogInfo, "[VYN][Service] Update DeviceLocked successful");
}

void CVynServer::updateSpeechActive(const char* data, const eTechnology& technology)
{
    VYN_LOG(kLogInfo, "[VYN][Server] isActive:%d tech:%d", static_cast<int>(data[0] != 0), technology);
    // The speech client runs the request on its own worker.
    client::VynSpeechClient::getInstance().sendIsActiveToSas(data[0] != 0);
}

void CVynServer::getClientCapabilities(const char*, const eTechnology& technology)
{
    if (technology != mirrorlink) {
        VYN_LOG(kLogInfo, "[VYN][Server] This function does not support other techs than ML - tech: %d", technology);
        return;
    }
    stMlReqClientCapabilities record{};
    // When the technology has no parameter element the conversion returns false, and nothing is
    // sent instead of an all-zero record.
    if (VynResTechParams::getInstance().convertToJornData(technology, record)) {
        CHandlerHmi::getInstance().msgHandler(eHmiClientCapabilities, &record, technology);
    }
}

void CVynServer::updateClientCapabilities(const char* data, const eTechnology& technology)
{
    VynResSession::getInstance().updateClientCapabilities(queuedRecord<stMlResClientCapabilities>(data), technology);
}

void CVynServer::changeAccessMode(const char* data, const eTechnology&)
{
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] eAccessMode: %d", static_cast<int>(flag));
    VynResSession::getInstance().changeAccessMode(flag);
}

void CVynServer::changeCertifyContent(const char* data, const eTechnology&)
{
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] isUncertifiedContent: %d", static_cast<int>(flag));
    VynResSession::getInstance().changeCertifyContent(flag);
}

void CVynServer::updateMediaAudioStartRequest(const char* data, const eTechnology& technology)
{
    // The prefix vyn:: is needed: the plain name is the message type that regCallackFunction uses
    // as an index, while the qualified one is the type of the value. The byte is cast as it
    // stands, without a range test.
    const auto value = static_cast<vyn::eMediaAudioStartRequest>(data[0]);
    VYN_LOG(kLogInfo, "[VYN][Server] mediaAudioStartRequest: %d tech: %d", value, technology);
    VynResSession::getInstance().updateMediaAudioStartRequest(value, technology);
}

void CVynServer::startPreviousMediaSource(const char* data, const eTechnology& technology)
{
    const auto value = static_cast<vyn::eStartPreviousMediaSource>(data[0]);
    VYN_LOG(kLogInfo, "[VYN][Server] StartPreviousMediaSource: %d tech: %d", value, technology);
    VynResSession::getInstance().startPreviousMediaSource(value, technology);
}

void CVynServer::handlePermissionRequest(const char* data, const eTechnology&)
{
    const int32_t permission = queuedRecord<stAsrGrantEvent>(data).permission;
    VYN_LOG(kLogInfo, "[VYN][Server] permission: %d", permission);
    // Only the value 0 leads to a request to the speech client; other values end with the log
    // line.
    if (permission == 0) {
        client::VynSpeechClient::getInstance().sendRequestPermissionToSas();
    }
}

void CVynServer::handleStopRequest(const char* data, const eTechnology&)
{
    VYN_LOG(kLogInfo, "[VYN][Server] stop request %d", static_cast<int>(data[0]));
    client::VynSpeechClient::getInstance().sendRequestStopToSas(data[0] != 0);
}

void CVynServer::updateLastUseNav(const char* data, const eTechnology& technology)
{
    const bool flag = data[0] != 0;
    VYN_LOG(kLogInfo, "[VYN][Server] LastUsedNavDevType: %d tech:%d", static_cast<int>(flag), technology);
    VynResSession::getInstance().updateLastUseNavType(flag, technology);
}

void CVynServer::updatePhoneServices(const char* data, const eTechnology&)
{
    // Undoes the cast made in installRoutes. Only a pointer to a living std::vector<std::string>
    // may arrive under this type; the bytes of a packed record would be undefined behaviour here.
    const auto& services = *reinterpret_cast<const std::vector<std::string>*>(data);
    // Services are handled in list order, so when one list holds both a service that ends and one
    // that starts, their places decide which session change comes first.
    for (std::size_t i = 0; i < services.size(); ++i) {
        const eTechnology technology = CPcmServer::getInstance().getTechByService(services[i]);
        VYN_LOG(kLogInfo, "[VYN][Server] Update service %s:%lu tech:%d", services[i].c_str(),
                static_cast<unsigned long>(i), technology);
        updateElementPhoneService(services[i], technology);
    }
}

void CVynServer::handleClientInputUpdateTechParams(const char* data, const eTechnology&)
{
    try {
        // The payload holds two text fields of kUriFieldSize bytes back to back, touch at offset 0
        // and the button at offset kUriFieldSize. Both references are built before either is
        // stored, so an exception while making the second leaves the elements unchanged.
        const kelp::BraxElementRemoteRef touch(textOf(data, client::VynInputClient::kUriFieldSize),
                                               client::VynInputClient::INPUT_PORT_NUM, client::SBraxClientBase::LOCAL_HOST,
                                               kelp::BraxClientConnectOption::DEFAULT_USER);
        const kelp::BraxElementRemoteRef ptt(
            textOf(data + client::VynInputClient::kUriFieldSize, client::VynInputClient::kUriFieldSize),
            client::VynInputClient::INPUT_PORT_NUM, client::SBraxClientBase::LOCAL_HOST,
            kelp::BraxClientConnectOption::DEFAULT_USER);
        VynResTechParams::getInstance().updateElementInputTarget(touch, ptt);
    } catch (...) {
        logCaughtServerFailure();
    }
}

void CVynServer::updateSasObject(const char* data, const eTechnology&)
{
    VynResSession::getInstance().updateSpeechAssistant(textOf(data, kPacketBufferSize), 49670,
                                                       client::SBraxClientBase::LOCAL_HOST);
}

// Session life cycle.

void CVynServer::updateElementPhoneService(const std::string& serviceUuid, eTechnology technology)
{
    const CPcmServer& phones = CPcmServer::getInstance();
    // Index 0 is the current state and index 1 the one before it. The first pair follows this
    // service alone, the second pair the services of the same technology.
    const uint8_t lastServiceState = phones.getConnStateWithCache(serviceUuid, 1);
    const uint8_t currentServiceState = phones.getConnStateWithCache(serviceUuid, 0);
    const uint8_t lastTechState = phones.getConnStateOnSameTech(serviceUuid, 1);
    const uint8_t currentTechState = phones.getConnStateOnSameTech(serviceUuid, 0);
    VYN_LOG(kLogInfo,
            "[VYN][Server] Connection state of service: %s, lastServiceState: %d, currentServiceState: %d, "
            "lastTechState: %d, currentTechState: %d",
            serviceUuid.c_str(), lastServiceState, currentServiceState, lastTechState, currentTechState);
    // Values outside androidAuto to huaweiHiCar have no session to start or end, so they leave
    // after the log line.
    if (technology > huaweiHiCar || technology < androidAuto) {
        return;
    }
    VynResSession& sessions = VynResSession::getInstance();
    if (currentServiceState == kConnecting) {
        // A session starts only when the technology was disconnected before: last 3 and current 0
        // starts one, while last 1 and current 0 does not. Either way a connecting service returns
        // below, so it never reaches the end of a session or the move to another service.
        if (lastTechState == kDisconnected) {
            // The lock covers both the session and the order for its surface, so a surface answer
            // or a session-start report cannot fall between the two.
            const kelp::Util::ScopedWriteLock writing(m_lock);
            startSession(serviceUuid);
            if (!sessions.checkRenderingExist(technology)) {
                createNewRenderingSurface(technology);
            }
        }
        return;
    }
    // Ends a session once per disconnect. With technology state 1 to 2 and last service state 1
    // all three conditions hold. On the following step from 2 to 3 the last service state is 2, so
    // the end is not run a second time.
    if (lastTechState != currentTechState &&
        (currentTechState == kDisconnecting || currentTechState == kDisconnected) &&
        (lastServiceState == kConnecting || lastServiceState == kConnected)) {
        endSession(serviceUuid);
        // The report runs as client work and may outlast this call, so the technology is captured
        // by value.
        m_clientWork.start("session end report",
                           [technology] { client::SClientDataCollection::getInstance().sendDataExitToDCU(technology); });
        // The flag set by updateSessionSwitching covers one session end: it is cleared here, and
        // the next end stops the speech client again.
        if (sessions.isSwitching()) {
            sessions.setIsSwitching(false);
        } else {
            // During a switch the next session's start withdraws the phone's assistant.
            client::VynSpeechClient::getInstance().stopSpeechClientInSession();
        }
    }
    // Reached for any connected service, also when no technology state changed, so that an
    // existing session can move to the service that now carries the phone. A false result needs no
    // action.
    if (currentServiceState == kConnected) {
        sessions.updateElement(technology, serviceUuid);
    }
}

// The caller holds m_lock. The prefix already ends with a slash, so service "ab12" gives
// "/phoneconnectionmanager/services/ab12". The session is created before the phone instance is
// updated, because a phone instance can only be stored in a session that exists.
void CVynServer::startSession(const std::string& serviceUuid)
{
    VYN_LOG(kLogInfo, "[VYN][Server] Start new Session for service: %s", serviceUuid.c_str());
    const eTechnology technology = CPcmServer::getInstance().getTechByService(serviceUuid);
    VynResSession::getInstance().createElement(technology, serviceUuid, URI_SERVICE_NAME + serviceUuid);
    updateElementPhoneInstance(serviceUuid);
}

void CVynServer::endSession(const std::string& serviceUuid)
{
    VYN_LOG(kLogInfo, "[VYN][Server] end Session of service: %s", serviceUuid.c_str());
    // An empty id means that no session belonged to the service. Returning here keeps the
    // playback, navigation and telephony elements of a session on another service, and makes a
    // second call for the same service harmless to them.
    if (VynResSession::getInstance().endSessionWithServiceUuid(serviceUuid).empty()) {
        VYN_LOG(kLogInfo, "[VYN][Server][VYN] No session associated to service: %s", serviceUuid.c_str());
        return;
    }
    // What belonged to the ended session goes with it, each collection's emptied list published.
    VynResPlaybackItem::getInstance().clearElements();
    CSimpleNavServer::getInstance().clearSessionElements();
    endTelephony();
}

void CVynServer::updateSessionSwitching()
{
    VynResSession& sessions = VynResSession::getInstance();
    const std::size_t count = sessions.getNumberOfSessions();
    VYN_LOG(kLogInfo, "number of session: %d", static_cast<int>(count));
    // Without a session there is nothing to switch from. A flag set anyway would stay until the
    // next session end and make that one leave the speech client running.
    if (count > 0) {
        sessions.setIsSwitching(true);
    }
}

// Orders a surface of the requested size and returns without waiting for it. Both callers hold
// m_lock, which saveNewRenderingSurface also takes, so the answer cannot be handled before the
// caller has finished its own step.
void CVynServer::createNewRenderingSurface(eTechnology technology)
{
    VynResSession& sessions = VynResSession::getInstance();
    if (sessions.checkRenderingExist(technology)) {
        return;
    }
    // A ready flag left over from an earlier surface would make the next event send at once, with
    // an identifier that does not belong to this surface. It is cleared before the job starts.
    sessions.setRenderingReady(false);
    const kelp::BraxElementRef requested = VynResTechParams::getInstance().getElementRefByTechnology(technology);
    // This return and the next come before setRenderingSurfaceExist, so the surface still counts
    // as not made and a later session-start report tries again.
    if (requested.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] DisplayManager Error:  HMI doesn't send requestedResolutions");
        return;
    }
    stResolution resolution{};
    if (!VynResResolution::getInstance().getResolutionByElementRef(requested, resolution)) {
        VYN_LOG(kLogError, "[VYN][Server] Can not found resolution element by tech %d", technology);
        return;
    }
    // The surface takes the canvas size, not the visible or the codec size: a canvas of 1280 by
    // 720 with a visible area of 1200 by 700 gives a surface of 1280 by 720.
    const int width = resolution.canvasWidthInPx;
    const int height = resolution.canvasHeightInPx;
    m_clientWork.start("rendering surface", [width, height, technology] {
        client::SClientDisplayManagement::getInstance().createElementRenderingSurface(width, height, technology);
    });
    m_clientWork.start("session start report",
                       [technology] { client::SClientDataCollection::getInstance().sendDataToDCU(technology); });
    // Set as soon as the work is started, not when the answer arrives. A second call in the
    // meantime therefore returns at the top instead of ordering another surface.
    sessions.setRenderingSurfaceExist(technology);
}

void CVynServer::createNewRenderingSurfaceID(const char* data, const eTechnology&)
{
    // Service type and state are read from bytes 5 and 6, so the payload must be at least seven
    // bytes long. Only state 0 leads on to the surface and the speech session.
    const uint8_t serviceType = static_cast<uint8_t>(data[5]);
    const uint8_t state = static_cast<uint8_t>(data[6]);
    if (state != 0) {
        return;
    }
    const eTechnology technology = technologyOfServiceType(serviceType);
    if (technology == technologyNone) {
        return;
    }
    VynResSession& sessions = VynResSession::getInstance();
    const kelp::Util::ScopedWriteLock writing(m_lock);
    // Usually the connecting service has ordered the surface already and this returns at once. It
    // makes up for an order that failed then, for example because no requested resolution was
    // known.
    createNewRenderingSurface(technology);
    // The ready flag means that the other event came first. If the surface is already there, its
    // identifier is stored and goes out now; if not, the flag is set and saveNewRenderingSurface
    // sends it on arrival. Testing and setting under m_lock keeps both sides from believing they
    // were first.
    if (sessions.isRenderingReady()) {
        sendRenderingSurfaceId(technology, VynResTechParams::getInstance().getRenderingSurfaceId(technology));
    } else {
        sessions.setRenderingReady(true);
    }
    // These take no lock of the server and never wait for a request: the session start runs on
    // the speech client's worker, after any stop asked before it.
    client::VynSpeechClient& speech = client::VynSpeechClient::getInstance();
    speech.startSpeechClientInSession(technology);
    speech.updateSpeechSttTechnologies(technology);
    client::VynGuidanceClient::getInstance().updateGuidanceState(technology);
}

void CVynServer::saveNewRenderingSurface(const std::string& location, const stRenderingSurfaceID& id,
                                         const eTechnology& technology)
{
    // Without a location there is no surface to refer to: nothing is stored, and the ready flag
    // stays as it was.
    if (location.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] location is empty!");
        return;
    }
    try {
        const kelp::Util::ScopedWriteLock writing(m_lock);
        VynResSession& sessions = VynResSession::getInstance();
        // The identifier is stored before it may be sent, so that a session-start report that
        // comes later reads this surface.
        VynResTechParams::getInstance().updateElementRenderingSurface(
            technology,
            kelp::BraxElementRemoteRef(location, client::SClientDisplayManagement::DISPLAY_PORT_NUM,
                                       client::SBraxClientBase::LOCAL_HOST,
                                       kelp::BraxClientConnectOption::DEFAULT_USER),
            id);
        // The counterpart of the test in createNewRenderingSurfaceID. With the report first, the
        // flag is true and the identifier is sent here; with the surface first, the flag becomes
        // true and the report sends it later.
        if (sessions.isRenderingReady()) {
            sendRenderingSurfaceId(technology, id);
        } else {
            sessions.setRenderingReady(true);
        }
    } catch (...) {
        logCaughtServerFailure("[VYN][Server] Update rendering surface failed! %s");
    }
}

// Called by both events with m_lock held. Without a bridge for the technology nothing is sent and
// the ready flag is left alone.
void CVynServer::sendRenderingSurfaceId(eTechnology technology, const stRenderingSurfaceID& id)
{
    CIpcFrame* frame = CIpcFrame::instance();
    CIpcService* bridge = frame != nullptr ? frame->getJornInstance(technology) : nullptr;
    if (bridge == nullptr) {
        return;
    }
    bridge->sendRenderingSurfaceId(id);
    // The pair of events is used up, so the flag goes back to false and the next surface starts
    // its own round.
    VynResSession::getInstance().setRenderingReady(false);
}

} // namespace vyn::core
