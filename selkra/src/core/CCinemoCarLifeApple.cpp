// CarLife on an iPhone: the iAP2 identification, the launch and the wait for the native session.

#include "selkra/src/core/CCinemoCarLife.h"

#include "common/Settings.h"
#include "selkra/src/headunit/CHeadUnit.h"
#include "selkra/src/utils/Clock.h"
#include "selkra/src/utils/Lasting.h"
#include "selkra/src/utils/Log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// CarLife on an iPhone: the head unit identifies itself as an iAP2 accessory, has the phone
// launch CarLife and waits until CarLife opens its native accessory session, to which the
// engine then connects.

namespace {

constexpr const char* kAppleLog = "selkra/src/core/CCinemoCarLifeApple";

#define APPLE_LOG(level, ...) CARLIFE_LOG(kAppleLog, level, __VA_ARGS__)

constexpr uint32_t kOpenFlags = 39;
constexpr uint32_t kUsbComponent = 480;
constexpr int32_t kSessionConnected = 1;
constexpr int32_t kSessionUnexpected = 2;
constexpr CinemoError kUnexpectedSessionState = 13;
constexpr CinemoError kNoSessionYet = -1;
constexpr unsigned int kNativeSessionWatchMs = 10000;
constexpr uint8_t kLinkSwitches[] = {0, 2, 4, 5, 10, 11, 12};
constexpr uint16_t kLinkValue = 90;

MetaEntry text(const char* name, uint32_t type, const std::string& value, uint32_t instance = 0)
{
    MetaEntry entry{};
    entry.name = name;
    entry.type = type;
    entry.value.pointer = value.c_str();
    entry.size = value.size();
    entry.instance = instance;
    return entry;
}

MetaEntry integer(const char* name, uint32_t type, int32_t value, uint32_t instance = 0)
{
    MetaEntry entry{};
    entry.name = name;
    entry.type = type;
    entry.value.integer = value;
    entry.size = sizeof(int32_t);
    entry.instance = instance;
    return entry;
}

// The identification of the head unit, made at the first iPhone connection and kept for the
// process: the entries point into texts owned here, so later connections send the same values.
struct Identification {
    Identification()
        : friendlyName(CHeadUnit::get_instance()->getCalFriendlyName()),
          modelIdentifier(CHeadUnit::get_instance()->getModelIdentifier()),
          manufacturer(CHeadUnit::get_instance()->getManufacturer()),
          serialNumber(CHeadUnit::get_instance()->getMORLANNumber()),
          boardId(CHeadUnit::get_instance()->getBoardId())
    {
        tables = {
            {
                text(CINEMO_METANAME_IAP_ACCESSORY_NAME, CINEMO_METATYPE_OF_IAP_ACCESSORY_NAME, friendlyName),
                text(CINEMO_METANAME_IAP_MODEL_IDENTIFIER, CINEMO_METATYPE_OF_IAP_MODEL_IDENTIFIER, modelIdentifier),
                text(CINEMO_METANAME_IAP_MANUFACTURER, CINEMO_METATYPE_OF_IAP_MANUFACTURER, manufacturer),
                text(CINEMO_METANAME_IAP_SERIAL_NO, CINEMO_METATYPE_OF_IAP_SERIAL_NO, serialNumber),
            },
            {
                text(CINEMO_METANAME_IAP_IAP2_FIRMWARE_VERSION, CINEMO_METATYPE_OF_IAP_IAP2_FIRMWARE_VERSION,
                     firmwareVersion),
                text(CINEMO_METANAME_IAP_IAP2_HARDWARE_VERSION, CINEMO_METATYPE_OF_IAP_IAP2_HARDWARE_VERSION, boardId),
                text(CINEMO_METANAME_IAP_CURRENT_LANGUAGE, CINEMO_METATYPE_OF_IAP_CURRENT_LANGUAGE, chinese),
                text(CINEMO_METANAME_IAP_SUPPORTED_LANGUAGES, CINEMO_METATYPE_OF_IAP_SUPPORTED_LANGUAGES, chinese),
                text(CINEMO_METANAME_IAP_SUPPORTED_LANGUAGES, CINEMO_METATYPE_OF_IAP_SUPPORTED_LANGUAGES, english, 1),
                // The phone is asked to launch an application.
                integer(CINEMO_METANAME_IAP_SEND_MSGS, CINEMO_METATYPE_OF_IAP_SEND_MSGS, 0xEA02, 59),
                text(CINEMO_METANAME_IAP_TRANSPORT_COMPONENT_NAME, CINEMO_METATYPE_OF_IAP_TRANSPORT_COMPONENT_NAME,
                     componentName, kUsbComponent),
                integer(CINEMO_METANAME_IAP_SUPPORTS_IAP2_CONNECTION, CINEMO_METATYPE_OF_IAP_SUPPORTS_IAP2_CONNECTION,
                        1, kUsbComponent),
                integer(CINEMO_METANAME_IAP_TRANSPORT_TYPE, CINEMO_METATYPE_OF_IAP_TRANSPORT_TYPE, 1, kUsbComponent),
            },
            {
                integer(CINEMO_METANAME_IAP_POWER_PROVIDING_CAP, CINEMO_METATYPE_OF_IAP_POWER_PROVIDING_CAP, 2),
                integer(CINEMO_METANAME_IAP_AVAILABLE_CURRENT, CINEMO_METATYPE_OF_IAP_AVAILABLE_CURRENT, 3000),
                // The power messages.
                integer(CINEMO_METANAME_IAP_SEND_MSGS, CINEMO_METATYPE_OF_IAP_SEND_MSGS, 0xAE00, 54),
                integer(CINEMO_METANAME_IAP_SEND_MSGS, CINEMO_METATYPE_OF_IAP_SEND_MSGS, 0xAE02, 55),
                integer(CINEMO_METANAME_IAP_SEND_MSGS, CINEMO_METATYPE_OF_IAP_SEND_MSGS, 0xAE03, 56),
                integer(CINEMO_METANAME_IAP_RECV_MSGS, CINEMO_METATYPE_OF_IAP_RECV_MSGS, 0xAE01, 23),
            },
            {
                text(CINEMO_METANAME_IAP_EAP_APP_BUNDLE_ID, CINEMO_METATYPE_OF_IAP_EAP_APP_BUNDLE_ID, protocol, 1),
                integer(CINEMO_METANAME_IAP_EAP_MATCH_ACTION, CINEMO_METATYPE_OF_IAP_EAP_MATCH_ACTION, 1, 1),
                // The native session runs over the USB component of the second table.
                integer(CINEMO_METANAME_IAP_EAP_NATIVE_TRANSPORT_ID, CINEMO_METATYPE_OF_IAP_EAP_NATIVE_TRANSPORT_ID,
                        kUsbComponent, 1),
                integer(CINEMO_METANAME_IAP_EAP_WATCH_NATIVE_SESSION, CINEMO_METATYPE_OF_IAP_EAP_WATCH_NATIVE_SESSION,
                        1, 1),
            },
            {
                text(CINEMO_METANAME_IAP_BUNDLE_SEED_ID_PREFERENCE, CINEMO_METATYPE_OF_IAP_BUNDLE_SEED_ID_PREFERENCE,
                     bundle),
            },
        };
    }
    Identification(const Identification&) = delete;
    Identification& operator=(const Identification&) = delete;

    const std::string friendlyName;
    const std::string modelIdentifier;
    const std::string manufacturer;
    const std::string serialNumber;
    const std::string boardId;
    const std::string firmwareVersion = "8704";
    const std::string chinese = "cn";
    const std::string english = "en";
    const std::string componentName = "CarLifeUSBComponent";
    const std::string protocol = CCinemoCarLife::accessoryProtocol();
    const std::string bundle = CCinemoCarLife::bundleId();
    std::vector<std::vector<MetaEntry>> tables;
};

const Identification& identification()
{
    static const Identification* made = new Identification();
    return *made;
}

} // namespace

const std::string& CCinemoCarLife::bundleId()
{
    // Read by the session loop and the IPC thread, which run on during exit.
    static const std::string& value =
        selkra::lasting<std::string>(zorv::setting("SELKRA_CARLIFE_BUNDLE_ID", "com.example.carlife"));
    return value;
}

const std::string& CCinemoCarLife::accessoryProtocol()
{
    static const std::string& value =
        selkra::lasting<std::string>(zorv::setting("SELKRA_CARLIFE_PROTOCOL", "com.example.carlife.accessory"));
    return value;
}

void CCinemoCarLife::add_to_metapool(const CinemoAutoPtr<ICinemoMetapool>& pool, const MetaEntry* entries,
                                     unsigned long count)
{
    for (unsigned long index = 0; index < count; ++index) {
        const MetaEntry& entry = entries[index];
        const void* data = nullptr;
        if (entry.type == kCinemoMetaText || entry.type == kCinemoMetaBytes) {
            data = entry.value.pointer;
        } else if (entry.type == kCinemoMetaInt32 || entry.type == kCinemoMetaInt64) {
            data = &entry.value.integer;
        }
        const CinemoError result = pool->AddItem(entry.name, entry.type, 0, 0, entry.instance, data,
                                                 static_cast<uint32_t>(entry.size), 0);
        if (result != CinemoNoError) {
            APPLE_LOG(plumex::kTraceError, "[CARLIFE] ICinemoMetaPool::AddItem(\"%s\",%d, ...) returned %s\n",
                      entry.name, entry.type, CinemoErrorToString(result));
        }
    }
}

CinemoError CCinemoCarLife::setupAppleDevice(const char* url, unsigned char otgPort)
{
    APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] Preparing Apple device for CarLife ...");
    CinemoError result = CinemoCreateIAP(mIap.put());
    if (result != CinemoNoError) {
        APPLE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateIAP() ERR:%s\n", CinemoErrorToString(result));
        return result;
    }
    CinemoAutoPtr<ICinemoMetapool> pool;
    result = CinemoCreateMetapool(pool.put());
    if (result != CinemoNoError) {
        APPLE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateMetapool() ERR:%s\n", CinemoErrorToString(result));
        return result;
    }
    for (const std::vector<MetaEntry>& table : identification().tables) {
        add_to_metapool(pool, table.data(), table.size());
    }

    snprintf(mUsbOptions, sizeof(mUsbOptions), "?usb_mode=host&otg_port=%u", otgPort);
    CinemoIAPOpenParams params{};
    params.options = mUsbOptions;
    params.identification = pool.get();
    APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] open iAP");
    CinemoAutoPtr<ICinemoObject> opened;
    // Only one iAP open runs at a time in the system; the lock's own wait is bounded.
    mIapLock.lockSemaphore(IAP2::CSema_iAP::iapSemaphoreKey());
    result = mIap->Open(url, kOpenFlags, &params, opened.put());
    mIapLock.unlockSemaphore(IAP2::CSema_iAP::iapSemaphoreKey());
    if (result != CinemoNoError) {
        APPLE_LOG(plumex::kTraceError, "[CARLIFE] CinemoIAP Open() ERR:%s\n", CinemoErrorToString(result));
        return result;
    }

    APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] request App Launch");
    result = mIap->RequestAppLaunch(bundleId().c_str(), 0);
    if (result != CinemoNoError) {
        APPLE_LOG(plumex::kTraceError, "[CARLIFE] RequestAppLaunch() ERR:%s\n", CinemoErrorToString(result));
        return result;
    }
    CinemoIAPOptions options{};
    for (uint8_t at : kLinkSwitches) {
        options.switches[at] = 1;
    }
    options.value = kLinkValue;
    mIap->SetOptions(options);

    result = CinemoCreateVFS(mVfs.put());
    if (result != CinemoNoError) {
        APPLE_LOG(plumex::kTraceError, "[CARLIFE] CinemoCreateVFS ERR:%s\n", CinemoErrorToString(result));
        return result;
    }
    APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] open iAP VFS");
    uint32_t index = 0;
    CinemoAutoPtr<ICinemoVFSItem> root;
    result = mVfs->Open(url, 0, &index, root.put());
    if (result != CinemoNoError) {
        APPLE_LOG(plumex::kTraceError, "[CARLIFE] CinemoVFS Open() ERR:%s\n", CinemoErrorToString(result));
        return result;
    }
    APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] wait for NEAP");
    // As long as the listing changes within each watch; the first watch without a change ends it.
    for (;;) {
        result = findNativeSession(*root.get());
        if (result != kNoSessionYet) {
            return result;
        }
        APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] Waiting for the CarLife native EAP session to come up ...");
        root.reset();
        result = mVfs->Watch(root.put(), selkra::clock().waitMs(kNativeSessionWatchMs));
        if (result != CinemoNoError) {
            APPLE_LOG(plumex::kTraceError, "[CARLIFE] ICinemoVFS::Watch() returned %s\n", CinemoErrorToString(result));
            return result;
        }
    }
}

CinemoError CCinemoCarLife::findNativeSession(ICinemoVFSItem& root)
{
    int32_t first = 0;
    int32_t count = 0;
    if (root.GetMetaInteger(CINEMO_METANAME_VFS_INDEX, kCinemoVFSItemSelf, 0, &first) != CinemoNoError) {
        first = 0;
    }
    if (root.GetMetaInteger(CINEMO_METANAME_VFS_COUNT, kCinemoVFSItemSelf, 0, &count) != CinemoNoError) {
        count = 0;
    }
    APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] VFS count = %u", static_cast<unsigned>(count));
    for (int32_t entry = first; entry < first + count; ++entry) {
        CinemoAutoPtr<ICinemoString> name;
        if (root.GetMetaValue(CINEMO_METANAME_VFS_NAME, entry, 0, 0, name.put()) != CinemoNoError || !name ||
            accessoryProtocol() != name->Text()) {
            continue;
        }
        int32_t status = 0;
        if (root.GetMetaInteger(CINEMO_METANAME_VFS_IAP2_NATIVE_EAP_SESSION_STATUS, entry, 0, &status) !=
            CinemoNoError) {
            continue;
        }
        if (status == kSessionUnexpected) {
            APPLE_LOG(plumex::kTraceError, "[CARLIFE] Unexpected state of NEAP session for CarLife: %u\n",
                      static_cast<unsigned>(status));
            return kUnexpectedSessionState;
        }
        if (status != kSessionConnected) {
            continue;
        }
        if (root.GetMetaValue(CINEMO_METANAME_VFS_PATH, entry, 0, 0, mNativeSession.put()) != CinemoNoError ||
            !mNativeSession) {
            continue;
        }
        APPLE_LOG(plumex::kTraceInfo, "[CARLIFE] Native EAP Session is connected");
        return CinemoNoError;
    }
    return kNoSessionYet;
}

#undef APPLE_LOG
