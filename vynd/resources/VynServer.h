#pragma once

// The smartphone-integration server.

#include "vynd/client/DetachedTask.h"
#include "vynd/common/QueueSubtypes.h"
#include "common/VynTechnologyPackets.h"
#include "platform/brax/server/BraxServer.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vyn::core {

// The smartphone-integration server: the REST and WebSocket server
// "smartphoneintegration_server" (port 49533) with the service "smartphoneintegration", the
// handler of the records queued for it, and the projection session life cycle with its
// rendering-surface handshake. Its handlers run on the manager thread.
class CVynServer {
public:
    static constexpr unsigned short kPort = 49533;
    static const std::string URI_SERVICE_NAME;  // "/phoneconnectionmanager/services/"

    static CVynServer& getInstance();
    // Installs what reaches the server from the queue, the phone-connection server, the
    // elements, the user interface and the display client, without making it: the first of
    // them that needs it makes it, and with it its listening port. Once per process; the
    // server's construction calls it too.
    static void installRoutes();
    ~CVynServer();
    CVynServer(const CVynServer&) = delete;
    CVynServer& operator=(const CVynServer&) = delete;

    void msgHandler(eVynMsgType type, const char* data, const eTechnology& technology);
    eTechnology getCurrentTechnology() const;

    void updateElementPhoneService(const std::string& serviceUuid, eTechnology technology);
    void startSession(const std::string& serviceUuid);
    void endSession(const std::string& serviceUuid);
    void updateSessionSwitching();
    void createNewRenderingSurface(eTechnology technology);
    void saveNewRenderingSurface(const std::string& location, const stRenderingSurfaceID& id,
                                 const eTechnology& technology);
    void sendRenderingSurfaceId(eTechnology technology, const stRenderingSurfaceID& id);

private:
    using Handler = void (CVynServer::*)(const char*, const eTechnology&);

    CVynServer();
    void regCallackFunction();

    void updateScreenOwnerType(const char* data, const eTechnology& technology);
    void updateAvailableResolution(const char* data, const eTechnology& technology);
    // A technology process that started asks for its screen: the display record the HMI gave
    // goes to it again.
    void tellScreenAgain(const char* data, const eTechnology& technology);
    void updateVideoAvailable(const char* data, const eTechnology& technology);
    void updateCurrentPlaybackMetaInfo(const char* data, const eTechnology& technology);
    void updateCurrentPlaybackCoverPath(const char* data, const eTechnology& technology);
    void updateCurrentPlaybackState(const char* data, const eTechnology& technology);
    void updateRouteGuidaceState(const char* data, const eTechnology& technology);
    void updateTechParamDiag(const char* data, const eTechnology& technology);
    void updateWifiSignalBad(const char* data, const eTechnology& technology);
    void updateBatteryLevelLow(const char* data, const eTechnology& technology);
    void updateDeviceLocked(const char* data, const eTechnology& technology);
    void updateSpeechActive(const char* data, const eTechnology& technology);
    void getClientCapabilities(const char* data, const eTechnology& technology);
    void updateClientCapabilities(const char* data, const eTechnology& technology);
    void changeAccessMode(const char* data, const eTechnology& technology);
    void changeCertifyContent(const char* data, const eTechnology& technology);
    void updateMediaAudioStartRequest(const char* data, const eTechnology& technology);
    void startPreviousMediaSource(const char* data, const eTechnology& technology);
    void handlePermissionRequest(const char* data, const eTechnology& technology);
    void createNewRenderingSurfaceID(const char* data, const eTechnology& technology);
    void handleStopRequest(const char* data, const eTechnology& technology);
    void updateLastUseNav(const char* data, const eTechnology& technology);
    void updatePhoneServices(const char* data, const eTechnology& technology);
    void handleClientInputUpdateTechParams(const char* data, const eTechnology& technology);
    void updateSasObject(const char* data, const eTechnology& technology);
    // The telephony of the projected phone: its applications, notifications, calls, phone
    // instance and DTMF answers.
    void updateUpdateAppsList(const char* data, const eTechnology& technology);
    void updateNotifications(const char* data, const eTechnology& technology);
    void receiveCallData(const char* data, const eTechnology& technology);
    void receivePhoneData(const char* data, const eTechnology& technology);
    void updateBatteryLevel(const char* data, const eTechnology& technology);
    void updateLaunchApp(const char* data, const eTechnology& technology);
    void updateAppStatus(const char* data, const eTechnology& technology);
    void handleDTMFResponse(const char* data, const eTechnology& technology);
    void updateElementPhoneInstance(const std::string& serviceUuid);
    // Empties the telephony collections of a session that ended.
    void endTelephony();
    static void installNotificationHooks();

    // Orders the session starts and the rendering-surface changes: taken (write) by the manager
    // thread's connection handlers and by the display client's thread that reports a new surface.
    mutable kelp::Util::TimedReadWriteLock m_lock;
    std::unique_ptr<kelp::BraxServer> m_server;
    Handler m_callbacks[eVynMsgTypeCount] = {};
    // The client work that the session life cycle starts: the rendering surface, which comes
    // back to this server under m_lock, and the session reports to data collection. The server
    // waits for it at its end, before its lock and the clients go.
    client::OwnedWork m_clientWork;
};

} // namespace vyn::core
