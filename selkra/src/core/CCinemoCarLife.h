#pragma once

#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "selkra/src/core/CarLifeEngineOwner.h"
#include "selkra/src/utils/Sema_iAP.h"

// The media SDK's objects of one CarLife connection: the engine, the playlist and player that
// show the phone's video and the metapool that describes the vehicle. Made, used and shut down
// on the session core's thread; one per connection.
class CCinemoCarLife {
public:
    // The CarLife channel identifier and default CUID (SELKRA_CARLIFE_CHANNEL, SELKRA_CARLIFE_CUID).
    static std::string channelId();
    static std::string defaultCuid();

    explicit CCinemoCarLife(CarLifeEngineOwner* owner);
    ~CCinemoCarLife();
    CCinemoCarLife(const CCinemoCarLife&) = delete;
    CCinemoCarLife& operator=(const CCinemoCarLife&) = delete;

    bool initCinemoCarLife(bool apple, unsigned char otgPort);
    // False when any step fails, a window parameter included: a player that was never opened
    // shows nothing.
    bool initCinemoPlayer(int appId, int width, int height, ICinemoEventQueue* queue);
    void makeVehicleMetaPool();
    void makeCapabilityMetaPool();
    CinemoError setupAppleDevice(const char* url, unsigned char otgPort);
    CinemoError sendLaunchCommand(CINEMO_CARLIFE_LAUNCH_MODE mode);
    void sendModuleStatus(CINEMO_CARLIFE_MODULE_ID id, int status);
    void SetVideoEncoderStatus(bool start);
    void onSendGoToForeground();
    void CheckRendererQuality();
    void shutdown();

    // Filled by the session core with CinemoCreateCarLife right after construction.
    CinemoAutoPtr<ICinemoCarLife> mEngine;

private:
    void setAudioDevices();

    CinemoAutoPtr<ICinemoPlaylist> mPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoMetapool> mMetapool;
    CarLifeEngineOwner* mOwner;
    bool mApple = false;
    IAP2::CSema_iAP mIapLock;
};
