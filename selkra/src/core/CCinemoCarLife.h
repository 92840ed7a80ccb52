#pragma once

// The engine wrapper: the CarLife engine and player of one session, wired or over an iPhone.

#include "platform/mediasdk/carlife/CinemoCarLife.h"
#include "platform/mediasdk/iap/CinemoIAP.h"
#include "selkra/src/core/CarLifeEngineOwner.h"
#include "selkra/src/utils/Sema_iAP.h"

// One identification item of an iPhone connection: an item of the iAP engine's metapool.
struct MetaEntry {
    const char* name;
    uint32_t type;
    union {
        const void* pointer;  // texts (type 1) and bytes (type 6)
        int64_t integer;      // integers (types 2 and 3)
    } value;
    uint64_t size;
    uint32_t instance;
};

// The media SDK's objects of one CarLife connection: the engine, the playlist and player that
// show the phone's video, the metapool that describes the vehicle and, for an iPhone, the iAP
// engine, its file-system view and the native accessory session. Made, used and shut down on
// the session core's thread; one per connection.
class CCinemoCarLife {
public:
    // The CarLife application's bundle identifier and accessory protocol name
    // (SELKRA_CARLIFE_BUNDLE_ID, SELKRA_CARLIFE_PROTOCOL), read once per process.
    static const std::string& bundleId();
    static const std::string& accessoryProtocol();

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
    // Identifies the head unit to the iPhone, has it launch CarLife and waits for CarLife's native
    // accessory session; 0 when its path is known, else the failing SDK code.
    CinemoError setupAppleDevice(const char* url, unsigned char otgPort);
    static void add_to_metapool(const CinemoAutoPtr<ICinemoMetapool>& pool, const MetaEntry* entries,
                                unsigned long count);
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
    // Reads the listing of `root` for CarLife's native session: 0 with its path stored, 13 for
    // a session in an unexpected state, -1 when none is up yet.
    CinemoError findNativeSession(ICinemoVFSItem& root);

    CinemoAutoPtr<ICinemoPlaylist> mPlaylist;
    CinemoAutoPtr<ICinemoPlayer> mPlayer;
    CinemoAutoPtr<ICinemoMetapool> mMetapool;
    CinemoAutoPtr<ICinemoIAP> mIap;
    CinemoAutoPtr<ICinemoVFS> mVfs;
    CinemoAutoPtr<ICinemoString> mNativeSession;
    CarLifeEngineOwner* mOwner;
    bool mApple = false;
    char mUsbOptions[128] = {};
    // The iAP link lock shared with the Bluetooth application's iAP2 library: taken around an Apple
    // device's set-up by the thread that connects the phone.
    IAP2::CSema_iAP mIapLock;
};
