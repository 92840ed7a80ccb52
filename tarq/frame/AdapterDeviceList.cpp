// Operations of the daemon frame's device-list records (libmesquite/include/TarqMessages.h).
#include "libmesquite/include/TarqMessages.h"

#include <cstring>
#include <string>

#include "common/DeviceText.h"
#include "tarq/frame/FrameLog.h"
#include "tarq/frame/QlmConverter.h"

namespace qlm {

using vosk::kErr;
using vosk::kWarn;

namespace {

// Turns the daemon's DEVICE list into a fixed-size message record and answers questions about its
// entries. The list constructor flattens each accepted DEVICE into texts and state bytes, and the
// queries read those copies. Look-ups by id or Bluetooth address return pointers into the record
// itself; the other questions build on them or on the projection queries of a single entry. State
// bytes are bit sets, so they are tested with masks. The query loops run to count(), not to the
// raw mNumDevice, because a received record may carry any number there.
constexpr uint8_t kConnecting = SESSION_STATE_CONNECTING;
constexpr uint8_t kConnected = SESSION_STATE_CONNECTED;
constexpr uint8_t kDisconnecting = SESSION_STATE_DISCONNECTING;

// A text field holds at most its size less one character: one that arrived unterminated is
// cut at its last byte.
template <std::size_t N>
bool sameText(const char (&field)[N], const char* text)
{
    // Stopping at N - 1 gives an unterminated field the length it would have after the cut and
    // keeps the read inside the field.
    const std::size_t length = ::strnlen(field, N - 1);
    // strncmp alone would accept a longer text that merely begins with the field, so the end of
    // the text is tested too: field "ABC" against "ABCD" is equal over 3 characters, then text[3]
    // is 'D' and the answer is false. With the shorter "AB" strncmp already differs and text[3] is
    // not read. An empty text matches an empty field.
    return std::strncmp(field, text, length) == 0 && text[length] == '\0';
}

template <std::size_t N>
void copyField(char (&field)[N], const std::string& text)
{
    copyText(field, text.c_str(), text.size());
}

// Copies between two fields of equal size; N is deduced from both, so fields of different sizes do
// not compile. The bound is the field size because a received source may lack its terminator.
template <std::size_t N>
void copyField(char (&field)[N], const char (&source)[N])
{
    copyText(field, source, N);
}

// The technology is used as an index without a range check, so pass only values that mSessionState
// has a slot for.
uint8_t stateByte(const DEVICE& device, TECHNOLOGY_e technology)
{
    return device.mSessionState[technology];
}

// The wired and the wireless state byte of a projection service type; false for others.
bool stateBytes(const AdapterDevice& device, E_SERVICE_TYPE type, uint8_t& wireless, uint8_t& wired)
{
    // On false both outputs keep their old values, so callers set them to 0 beforehand.
    switch (type) {
    case E_SERVICE_TYPE_CP:
        wireless = device.mStateCpWl;
        wired = device.mStateCp;
        return true;
    case E_SERVICE_TYPE_ML:
        wireless = device.mStateMlWl;
        wired = device.mStateMl;
        return true;
    case E_SERVICE_TYPE_AA:
        wireless = device.mStateAaWl;
        wired = device.mStateAa;
        return true;
    case E_SERVICE_TYPE_CL:
        wireless = device.mStateClWl;
        wired = device.mStateCl;
        return true;
    case E_SERVICE_TYPE_HC:
        wireless = device.mStateHcWl;
        wired = device.mStateHc;
        return true;
    default:
        return false;
    }
}

// The order decides the answer when an entry has several projection services connected: the first
// match wins, so CP goes before AA. A type added here also needs a case in stateBytes, since the
// loops over this array do not look at its result.
constexpr E_SERVICE_TYPE kProjectionOrder[] = {E_SERVICE_TYPE_CP, E_SERVICE_TYPE_ML, E_SERVICE_TYPE_AA,
                                                E_SERVICE_TYPE_CL, E_SERVICE_TYPE_HC};
constexpr E_SERVICE_TYPE kNoService = static_cast<E_SERVICE_TYPE>(0);

} // namespace

// ---------------------------------------------------------------------------------------------
// AdapterDevice

AdapterDevice::AdapterDevice()
{
    // Clears padding bytes along with the fields, so unused entries read as empty texts with no
    // state bits. The raw write requires that the class stays free of virtual functions and of
    // members such as std::string.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
}

E_SERVICE_TYPE AdapterDevice::IsPntConnected() const
{
    for (E_SERVICE_TYPE type : kProjectionOrder) {
        uint8_t wireless = 0;
        uint8_t wired = 0;
        stateBytes(*this, type, wireless, wired);
        // Either transport is enough: wireless 0 and wired with the connected bit gives this type.
        // The mask lets other bits be set beside it.
        if (((wireless | wired) & kConnected) != 0) {
            return type;
        }
    }
    return kNoService;
}

E_SERVICE_TYPE AdapterDevice::IsWirelessPntConnected() const
{
    for (E_SERVICE_TYPE type : kProjectionOrder) {
        uint8_t wireless = 0;
        uint8_t wired = 0;
        stateBytes(*this, type, wireless, wired);
        // Only the wireless byte counts, so a service connected by cable alone is passed over and
        // a later type in the order can still match.
        if ((wireless & kConnected) != 0) {
            return type;
        }
    }
    return kNoService;
}

// Reads the leading decimal digits and stops at the first other character: "12ab" gives 12, while
// "ab", " 12" and an empty text give 0. A result of 0 can therefore mean null, no digits or a real
// zero.
uint16_t AdapterDevice::ConvertStrTo16(const char* str)
{
    if (str == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "parameter str is null");
        return 0;
    }
    uint16_t value = 0;
    for (const char* p = str; *p >= '0' && *p <= '9'; ++p) {
        // The cast keeps the low 16 bits after each digit, so numbers above 65535 wrap: for
        // "70000" the last step makes 70000 out of 7000 and keeps 4464.
        value = static_cast<uint16_t>(value * 10U + static_cast<unsigned>(*p - '0'));
    }
    return value;
}

// ---------------------------------------------------------------------------------------------
// AdapterDeviceList

AdapterDeviceList::AdapterDeviceList(E_MSGID msgId, int maxNumDevice)
    : header{MSG_ORIGIN_TARQ, {0, 0, 0}, msgId}, mMaxNumDevice(maxNumDevice), mNumDevice(0), padding{0, 0}
{
    // The limit is stored as given here; the list constructor below is the one that reduces it to
    // the capacity.
    TARQ_LOG(FRAME_LOG, DLT_LOG_VERBOSE, "constructor1 mNumDevice:", static_cast<int>(mNumDevice),
             " mMaxNumDevice:", static_cast<int>(mMaxNumDevice));
}

// Delegates first, so the header, the counts and the zeroed entries are in place before a device
// is copied. A null devList is allowed and gives an empty list.
AdapterDeviceList::AdapterDeviceList(E_MSGID msgId, int maxNumDevice, std::list<DEVICE>* devList)
    : AdapterDeviceList(msgId, maxNumDevice)
{
    // Must happen before the loop, where this limit is the guard against writing past the end of
    // devices.
    if (mMaxNumDevice > kMaxAdapterDevices) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_WARN, kWarn, "maxNumDevice:", static_cast<int>(mMaxNumDevice),
                 " is too big, so limit to ", static_cast<int>(kMaxAdapterDevices));
        mMaxNumDevice = kMaxAdapterDevices;
    }
    int index = 0;
    if (devList != nullptr) {
        for (const DEVICE& source : *devList) {
            // Tested before the write, so surplus devices at the end of the list are dropped; a
            // limit of 0 or less stores none.
            if (index >= mMaxNumDevice) {
                break;
            }
            const std::string uniqueId = getAttributeText(source, ATTR_UNIQUE_ID);
            // A device without a unique id ends the filling instead of being skipped: of the ids
            // A, empty, B only A is stored.
            if (uniqueId.empty()) {
                break;
            }
            const std::string wlanMac = getAttributeText(source, ATTR_WLAN_MAC);
            const std::string btMac = getAttributeText(source, ATTR_BT_MAC);
            // The CL bytes are logged one by one because the record merges them below.
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "[dev", static_cast<int>(index), "] uniqueID:", uniqueId.c_str(),
                     " wlanmac:", wlanMac.c_str(), " btmac:", btMac.c_str(),
                     " hfp:", printed("%x", stateByte(source, TECH_HFP)),
                     " a2dp:", printed("%x", stateByte(source, TECH_A2DP_AVRCP)),
                     " cpwl:", printed("%x", stateByte(source, TECH_CARPLAY_WIRELESS)),
                     " cp:", printed("%x", stateByte(source, TECH_CARPLAY_WIRED)),
                     " mlwl:", printed("%x", stateByte(source, TECH_MIRRORLINK_WIRELESS)),
                     " ml:", printed("%x", stateByte(source, TECH_MIRRORLINK_WIRED)),
                     " aawl:", printed("%x", stateByte(source, TECH_ANDROIDAUTO_WIRELESS)),
                     " aa:", printed("%x", stateByte(source, TECH_ANDROIDAUTO_WIRED)),
                     " clwla:", printed("%x", stateByte(source, TECH_BCL_ANDROID_WIRELESS)),
                     " cla:", printed("%x", stateByte(source, TECH_BCL_ANDROID_WIRED)),
                     " clwli:", printed("%x", stateByte(source, TECH_BCL_IOS_WIRELESS)),
                     " cli:", printed("%x", stateByte(source, TECH_BCL_IOS_WIRED)),
                     " clwlu:", printed("%x", stateByte(source, TECH_BCL_UNKNOWN_WIRELESS)),
                     " hcwl:", printed("%x", stateByte(source, TECH_HICAR_WIRELESS)),
                     " hc:", printed("%x", stateByte(source, TECH_HICAR_WIRED)));
            AdapterDevice& device = devices[index];
            copyField(device.mUniqueId, uniqueId);
            copyField(device.mDeviceName, ConvertDeviceName(source));
            copyField(device.mBtMacAddress, btMac);
            copyField(device.mWlanMacAddress, wlanMac);
            device.mStateHfp = stateByte(source, TECH_HFP);
            device.mStateA2dp = stateByte(source, TECH_A2DP_AVRCP);
            device.mStateCpWl = stateByte(source, TECH_CARPLAY_WIRELESS);
            device.mStateCp = stateByte(source, TECH_CARPLAY_WIRED);
            device.mStateMlWl = stateByte(source, TECH_MIRRORLINK_WIRELESS);
            device.mStateMl = stateByte(source, TECH_MIRRORLINK_WIRED);
            device.mStateAaWl = stateByte(source, TECH_ANDROIDAUTO_WIRELESS);
            device.mStateAa = stateByte(source, TECH_ANDROIDAUTO_WIRED);
            // The record has one CL byte per transport, so the variants are ORed: a connected bit
            // in one of the three shows in the result, but which one had it can no longer be told.
            device.mStateClWl = static_cast<uint8_t>(stateByte(source, TECH_BCL_ANDROID_WIRELESS) |
                                                     stateByte(source, TECH_BCL_IOS_WIRELESS) |
                                                     stateByte(source, TECH_BCL_UNKNOWN_WIRELESS));
            device.mStateCl =
                static_cast<uint8_t>(stateByte(source, TECH_BCL_ANDROID_WIRED) | stateByte(source, TECH_BCL_IOS_WIRED));
            device.mStateHcWl = stateByte(source, TECH_HICAR_WIRELESS);
            device.mStateHc = stateByte(source, TECH_HICAR_WIRED);
            ++index;
        }
    }
    // Counts the entries really filled, not the length of devList. The entries after them keep the
    // zeros of the AdapterDevice constructor.
    mNumDevice = index;
    TARQ_LOG(FRAME_LOG, DLT_LOG_VERBOSE, "constructor2 mNumDevice:", static_cast<int>(mNumDevice),
             " mMaxNumDevice:", static_cast<int>(mMaxNumDevice));
}

// Copies the counts and the used entries. The header is left alone, so the target keeps its own
// message id, and entries past the new count keep their former content.
AdapterDeviceList& AdapterDeviceList::operator=(const AdapterDeviceList& other)
{
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "Copy Assignment Operator mNumDevice:", static_cast<int>(other.mNumDevice),
             " mMaxNumDevice:", static_cast<int>(other.mMaxNumDevice));
    // Self-assignment would hand memcpy the same memory as source and target, which it does not
    // allow.
    if (this == &other) {
        return *this;
    }
    // A received count is never trusted beyond the record's capacity.
    mMaxNumDevice = other.mMaxNumDevice;
    mNumDevice = other.count();
    for (int i = 0; i < mNumDevice; ++i) {
        AdapterDevice& device = devices[i];
        const AdapterDevice& source = other.devices[i];
        copyField(device.mUniqueId, source.mUniqueId);
        copyField(device.mDeviceName, source.mDeviceName);
        copyField(device.mBtMacAddress, source.mBtMacAddress);
        copyField(device.mWlanMacAddress, source.mWlanMacAddress);
        // Copies all from mStateHfp to the end of the entry in one go. This relies on the texts
        // lying before mStateHfp: a field added ahead of it needs its own copy line, one added
        // after it is covered.
        std::memcpy(&device.mStateHfp, &source.mStateHfp, sizeof(AdapterDevice) - offsetof(AdapterDevice, mStateHfp));
    }
    return *this;
}

// Gives the number of entries that may be read, whatever the stored number says: -1 gives 0, and
// kMaxAdapterDevices + 1 gives kMaxAdapterDevices.
int AdapterDeviceList::count() const
{
    if (mNumDevice < 0) {
        return 0;
    }
    return mNumDevice > kMaxAdapterDevices ? kMaxAdapterDevices : mNumDevice;
}

// Returns a pointer into this list, not a copy: writes through it change the record, and it is
// valid only as long as the list. If an id occurs twice, the first entry wins.
AdapterDevice* AdapterDeviceList::FindDeviceByDeviceId(const char* deviceId)
{
    if (deviceId == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "deviceId is null");
        return nullptr;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "deviceId:", shown(deviceId));
    for (int i = 0; i < count(); ++i) {
        if (sameText(devices[i].mUniqueId, deviceId)) {
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "found device id:", shown(deviceId));
            return &devices[i];
        }
    }
    return nullptr;
}

AdapterDevice* AdapterDeviceList::FindDeviceByBTMac(const char* btMacAddress)
{
    if (btMacAddress == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "btMacAddress is null");
        return nullptr;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "btMacAddress:", shown(btMacAddress));
    for (int i = 0; i < count(); ++i) {
        // The comparison is by character, so the address must be written as in the record, letter
        // case and separators included. An empty address matches the first entry that has none.
        if (sameText(devices[i].mBtMacAddress, btMacAddress)) {
            // The precision of 4 shortens the id in the log and ends the read there even if the
            // field has no terminator.
            TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "found device id:", printed("%.4s", devices[i].mUniqueId));
            return &devices[i];
        }
    }
    return nullptr;
}

// The text returned is the entry's own field, so copy it if it must outlive the list or a later
// assignment to it.
const char* AdapterDeviceList::FindDeviceIdByBTMac(const char* btMacAddress)
{
    AdapterDevice* device = FindDeviceByBTMac(btMacAddress);
    return device == nullptr ? nullptr : device->mUniqueId;
}

const char* AdapterDeviceList::FindWirelessPntConectedDeviceId(E_SERVICE_TYPE type)
{
    for (int i = 0; i < count(); ++i) {
        // Compares with the one type the entry reports, the first in kProjectionOrder: an entry
        // with CP and AA both connected wirelessly is found for CP, not for AA.
        if (devices[i].IsWirelessPntConnected() == type) {
            return devices[i].mUniqueId;
        }
    }
    return nullptr;
}

uint8_t AdapterDeviceList::GetBTStateByDeviceId(const char* deviceId, int type)
{
    if (deviceId == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "deviceId is null");
        return 0;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "deviceId:", shown(deviceId));
    // Stays 0 for an unknown device and for a type other than HFP and A2DP, so 0 does not prove
    // that the device is listed.
    uint8_t btState = 0;
    const AdapterDevice* device = FindDeviceByDeviceId(deviceId);
    if (device != nullptr) {
        if (type == E_SERVICE_TYPE_HFP) {
            btState = device->mStateHfp;
        } else if (type == E_SERVICE_TYPE_A2DP) {
            btState = device->mStateA2dp;
        }
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "bt state:", printed("%x", btState));
    return btState;
}

bool AdapterDeviceList::IsDeviceServiceConnected(const char* deviceId, E_SERVICE_TYPE type)
{
    // Null is caught before the look-up, so it ends in the debug line of an unknown device and not
    // in the look-up's error line.
    const AdapterDevice* device = deviceId == nullptr ? nullptr : FindDeviceByDeviceId(deviceId);
    if (device == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "device is null");
        return false;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "deviceId:", shown(deviceId));
    bool connected = false;
    uint8_t wireless = 0;
    uint8_t wired = 0;
    if (type == E_SERVICE_TYPE_HFP) {
        connected = (device->mStateHfp & kConnected) != 0;
    } else if (type == E_SERVICE_TYPE_A2DP) {
        connected = (device->mStateA2dp & kConnected) != 0;
    } else if (stateBytes(*device, type, wireless, wired)) {
        // Reached only when stateBytes knew the type and filled both bytes; for other types the
        // answer stays false.
        connected = ((wireless | wired) & kConnected) != 0;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "connected:", static_cast<int>(connected));
    return connected;
}

// Not the opposite of IsDeviceServiceConnected: a service that is only connecting or disconnecting
// gets false from both, and so does an unknown device or type.
bool AdapterDeviceList::IsDeviceServiceDisConnected(const char* deviceId, E_SERVICE_TYPE type)
{
    const AdapterDevice* device = deviceId == nullptr ? nullptr : FindDeviceByDeviceId(deviceId);
    if (device == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "device is null");
        return false;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "deviceId:", shown(deviceId));
    constexpr uint8_t kBusy = kConnecting | kConnected | kDisconnecting;
    bool disconnected = false;
    uint8_t wireless = 0;
    uint8_t wired = 0;
    if (type == E_SERVICE_TYPE_HFP) {
        disconnected = (device->mStateHfp & kBusy) == 0;
    } else if (type == E_SERVICE_TYPE_A2DP) {
        disconnected = (device->mStateA2dp & kBusy) == 0;
    } else if (stateBytes(*device, type, wireless, wired)) {
        disconnected = ((wireless | wired) & kBusy) == 0;
    }
    TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "disconnected:", static_cast<int>(disconnected));
    return disconnected;
}

bool AdapterDeviceList::IsServiceConnected(E_SERVICE_TYPE type)
{
    for (int i = 0; i < count(); ++i) {
        // Here too only the entry's first type in kProjectionOrder counts, but over both
        // transports.
        if (devices[i].IsPntConnected() == type) {
            return true;
        }
    }
    return false;
}

bool AdapterDeviceList::IsBTConnecting(const char* btMacAddress)
{
    const AdapterDevice* device = findKnownByBTMac(btMacAddress);
    // One connecting profile is enough: HFP connected with A2DP connecting gives true. A null or
    // unknown address gives false.
    const bool connecting = device != nullptr && ((device->mStateHfp | device->mStateA2dp) & kConnecting) != 0;
    if (device != nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "btMacAddress:", shown(btMacAddress),
                 " kdl connecting:", static_cast<int>(connecting));
    }
    return connecting;
}

bool AdapterDeviceList::IsDeviceAAMLConnected(const char* btMacAddress)
{
    const AdapterDevice* device = findKnownByBTMac(btMacAddress);
    // Covers both transports of ML and AA; a CP, CL or HC connection does not count.
    const bool connected =
        device != nullptr &&
        ((device->mStateMlWl | device->mStateMl | device->mStateAaWl | device->mStateAa) & kConnected) != 0;
    if (device != nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "btMacAddress:", shown(btMacAddress),
                 " kdl AA or ML connected:", static_cast<int>(connected));
    }
    return connected;
}

// Shared by the two questions above. It logs a null address or a miss itself, so they log only for
// a device that was found.
const AdapterDevice* AdapterDeviceList::findKnownByBTMac(const char* btMacAddress)
{
    if (btMacAddress == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_ERROR, kErr, "btMacAddress is null");
        return nullptr;
    }
    const AdapterDevice* device = FindDeviceByBTMac(btMacAddress);
    if (device == nullptr) {
        TARQ_LOG(FRAME_LOG, DLT_LOG_DEBUG, "not found in the kdl");
    }
    return device;
}

E_SERVICE_TYPE AdapterDeviceList::IsNeedToDelayHwMutePin()
{
    for (int i = 0; i < count(); ++i) {
        const E_SERVICE_TYPE type = devices[i].IsPntConnected();
        // HC comes last in kProjectionOrder, so an entry reports it only when it has no other
        // projection service connected. Between entries the list order decides.
        if (type == E_SERVICE_TYPE_CP || type == E_SERVICE_TYPE_HC) {
            return type;
        }
    }
    return E_SERVICE_TYPE_NONE;
}

} // namespace qlm
