// One iAP2 session with a phone over Bluetooth.
#include "libsolvay/thread/BluetoothIAP.h"

#include "common/IapSemaphore.h"
#include "libsolvay/thread/EapAnnounce.h"
#include "libsolvay/thread/Identification.h"
#include "libsolvay/util/LogModules.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace wcp {
namespace {

constexpr uint32_t kOpenFlagsCarplay = 0x2E;
constexpr uint32_t kOpenFlagsPlain = 0x26;
constexpr std::size_t kAppleNameSize = 512;

ICinemoIAP* createEngine()
{
    ICinemoIAP* engine = nullptr;
    if (CinemoCreateIAP(&engine) != CinemoNoError) {
        return nullptr;
    }
    return engine;
}

std::string field(const char* text, std::size_t size)
{
    return std::string(text, strnlen(text, size));
}

// A view of the session's device item: the VFS and the opened item, released together.
struct SessionView {
    ICinemoVFS* vfs = nullptr;
    ICinemoVFSItem* item = nullptr;

    // Opens the session's item; a failure is logged for `function` with its own wording.
    bool open(const std::string& url, const char* function, const char* createError)
    {
        CinemoError result = CinemoCreateVFS(&vfs);
        if (result != CinemoNoError || vfs == nullptr) {
            SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "%s : %s ", createError,
                          CinemoErrorToString(result));
            return false;
        }
        CinemoVFSAttributes attributes{};
        result = vfs->Open(url.c_str(), 0, &attributes, &item);
        if (result != CinemoNoError || item == nullptr) {
            SOLVAY_LOG_AS(SOLVAY_LOG_SPP, kSolvayLevelInfo, function, "Open VFS Error : %s ",
                          CinemoErrorToString(result));
            return false;
        }
        return true;
    }
    ~SessionView()
    {
        if (item != nullptr) {
            item->Release();
        }
        if (vfs != nullptr) {
            vfs->Close();
            vfs->Release();
        }
    }
};

} // namespace

BluetoothIAP::BluetoothIAP(const char* url, bool wireless_event, const std::string& ssid,
                           const std::string& passphrase, uint8_t security_type, uint8_t channel,
                           const st_iap2work_param* param)
    : mEngine(createEngine()),
      mUrl(url == nullptr ? "" : url),
      mWifi(mEngine, wireless_event, ssid, passphrase, security_type, channel),
      mSemaphore(nullptr),
      mWcpSupport(kWcpSupportUnknown),
      mAnnounce(nullptr)
{
    SPP_LOG("begin[%s][%s][%s][%s][%s][%s][%s][%s][%s]", field(param->accessoryName, 44).c_str(),
            field(param->modelIdentifier, 11).c_str(), field(param->furtherText, 64).c_str(),
            field(param->firmwareVersion, 64).c_str(), field(param->hardwareVersion, 64).c_str(),
            field(param->serialNumber, 21).c_str(),
            field(reinterpret_cast<const char*>(param->productPlanUuid), 18).c_str(),
            field(param->currentLanguage, 16).c_str(), field(param->supportedLanguages, 201).c_str());
    const int key = zorv::iap::semaphoreKey();
    mSemaphore = new IAP2::CSema_iAP();
    mSemaphore->createSemaphore(key);

    CinemoIAPOpenParams openParams{};
    ICinemoMetapool*& identification = solvay_identification_metapool();
    if (identification != nullptr) {
        identification->Release();
        identification = nullptr;
    }
    create_identification_settings(&identification, param);
    openParams.identification = identification;
    openParams.wifiSharing = &mWifi;
    mAnnounce = solvay_get_eapannounce(mEngine);
    openParams.eapAnnounce = mAnnounce;

    if (mEngine != nullptr) {
        mSemaphore->lockSemaphore(key);
        uint32_t flags = kOpenFlagsPlain;
        if ((btsett_get_carplay_state() & 0xFF) != 0) {
            SPP_LOG("Activated carplay_state");
            flags = kOpenFlagsCarplay;
        } else {
            SPP_LOG("Deactivated carplay_state");
        }
        ICinemoObject* unused = nullptr;
        mEngine->Open(mUrl.c_str(), flags, &openParams, &unused);
        if (unused != nullptr) {
            unused->Release();
        }
        mSemaphore->unlockSemaphore(key);
    }
    SPP_LOG("end");
}

BluetoothIAP::~BluetoothIAP()
{
    SPP_LOG("start");
    delete mSemaphore;
    SPP_LOG("end");
    delete mAnnounce;
    if (mEngine != nullptr) {
        mEngine->Release();
    }
}

void BluetoothIAP::SetWIFIValue(const std::string& ssid, const std::string& passphrase, uint8_t security_type,
                                uint8_t channel)
{
    mWifi.set_wifi_info(ssid, passphrase, security_type, channel);
}

void BluetoothIAP::RequestCarPlayWiressSupport()
{
    SPP_LOG("begin");
    SessionView view;
    if (!view.open(mUrl, __func__, "Create VFS Error")) {
        return;
    }
    int32_t support = 0;
    if (view.item->GetMetaInteger(CINEMO_METANAME_VFS_IAP2_WIRELESS_CARPLAY_STATUS, -1, -1, &support) ==
        CinemoNoError) {
        SetWCPSupport(static_cast<uint32_t>(support));
        SPP_LOG("support=%d", support);
    } else {
        SPP_LOG("get carplay wireless support Error");
    }
}

void BluetoothIAP::GetAppleDeviceName(char* name)
{
    SPP_LOG("start");
    SessionView view;
    if (!view.open(mUrl, __func__, "[BT][APPLE] Create VFS Error")) {
        return;
    }
    ICinemoString* text = nullptr;
    const CinemoError result = view.item->GetMetaValue(CINEMO_METANAME_VFS_NAME, 0, 0, 0, &text);
    if (result != CinemoNoError || text == nullptr) {
        SPP_LOG("GetText Error : %s ", CinemoErrorToString(result));
        return;
    }
    std::snprintf(name, kAppleNameSize, "%s", text->Text());
    SPP_LOG("GetText success = %s", name);
    text->Release();
}

} // namespace wcp
