// The known and discovered lists of QlmAdapterFromTarq, rebuilt from the shared storage for
// every list notice and sent to the phone-manager adaptor and the daemon frame.
#include "tarq/frame/QlmAdapterFromTarq.h"

#include <memory>

#include "libfarrow/include/IntenalDevice.h"
#include "libmesquite/include/AppMessages.h"
#include "libmesquite/include/TarqMessages.h"
#include "platform/jorn/Message.h"
#include "tarq/frame/QlmConverter.h"
#include "tarq/frame/QlmInfo.h"
#include "tarq/frame/QlmLibShm.h"
#include "tarq/runtime/log/VoskLogWrapper.h"

namespace {

constexpr int kKnownSlots = static_cast<int>(kKnownDevicesSlots);
static_assert(kKnownSlots == 10, "the known-devices file holds 10 records");

// "[ADTX][<function>] ", the start of the list helpers' lines.
std::string tag(const char* _function)
{
    return std::string("[ADTX][") + _function + "] ";
}

} // namespace

bool QlmAdapterFromTarq::sendDeviceList_l(VOSK_NOTICE_e _notice)
{
    const bool known = _notice == UPDATED_KNOWN_LIST;
    const DEVICE_LIST_TYPE type = known ? DLIST_KNOWN : DLIST_DISCOVERED;
    if (!handleUpdatedDeviceInfo_l(type)) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. handleUpdatedDeviceInfo_l() failed!");
        return false;
    }
    std::list<DEVICE>& list = known ? mKnownDeviceList : mDiscoveredDeviceList;
    int count = known ? 0 : static_cast<int>(list.size());
    const qlm::E_BT_STATE btState = mInfo != nullptr ? mInfo->GetBtState() : qlm::E_BT_STATE_OFF;
    std::unique_ptr<qlm::IntenalDevice[]> records(qlm::ConvertHmiDeviceList(&list, &count, known, btState));

    auto msg = qlm::makeMsg<qlm::DeviceListRefMsg>(
        qlm::MSG_ORIGIN_TARQ, known ? qlm::MSGID_APP_UPDATE_KNOWN_DEVICES : qlm::MSGID_APP_UPDATE_DISCOVERED_DEVICES);
    msg.count = count;
    msg.devices = records.get();
    // The array belongs to the receiver once the message is queued; otherwise it is freed here.
    if (mpAppQueue != nullptr &&
        mpAppQueue->push(qlm::kInternalMsgEventType, sizeof(msg), reinterpret_cast<const char*>(&msg))) {
        records.release();
    }

    const qlm::AdapterDeviceList frameList(known ? qlm::MSGID_TARQ_KNOWN_DEVICES : qlm::MSGID_TARQ_AVAILABLE_DEVICES,
                                           known ? qlm::kMaxKnownAdapterDevices : qlm::kMaxAdapterDevices, &list);
    push_l(mpTarqQueue, &frameList, sizeof(frameList));
    return true;
}

bool QlmAdapterFromTarq::handleUpdatedDeviceInfo_l(DEVICE_LIST_TYPE _type)
{
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "_type:", static_cast<unsigned>(_type));
    if (_type != DLIST_KNOWN && _type != DLIST_DISCOVERED) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "Unexpected _type! Return!");
        return false;
    }
    if (!composeDeviceList_l(_type)) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. composeDeviceList_l() failed!");
        return false;
    }
    return true;
}

bool QlmAdapterFromTarq::composeDeviceList_l(DEVICE_LIST_TYPE _type)
{
    if (!resetDeviceList_l(_type)) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. resetDeviceList_l() failed! Return!");
        return false;
    }
    if (_type == DLIST_KNOWN) {
        if (!composeKnownDeviceList_l()) {
            TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. composeKnownDeviceList_l() failed! Return!");
            return false;
        }
        return true;
    }
    if (!composeDiscoveredDeviceList_l()) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. composeDiscoveredDeviceList_l() failed! Return!");
        return false;
    }
    return true;
}

bool QlmAdapterFromTarq::resetDeviceList_l(DEVICE_LIST_TYPE _type)
{
    switch (_type) {
    case DLIST_KNOWN:
        mKnownDeviceList.clear();
        return true;
    case DLIST_DISCOVERED:
        // The entries go back to the reader, which fills them again in the read that follows.
        mpShm->recycleDeviceList(mDiscoveredDeviceList);
        return true;
    default:
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. Unexpected _type! Return!");
        return false;
    }
}

bool QlmAdapterFromTarq::composeKnownDeviceList_l()
{
    std::list<DEVICE> records;
    KnownSlots held;
    if (!mpShm->readKnownData(records, held)) {
        return false;
    }
    changeArrayToList_l(records, held);
    return true;
}

bool QlmAdapterFromTarq::composeDiscoveredDeviceList_l()
{
    if (!mpShm->readDiscoverdData(mDiscoveredDeviceList)) {
        TARQ_LOG(ADTX, DLT_LOG_ERROR, "@@@ ERR. readDiscoverdData() failed!");
        // A failed read leaves no half list behind.
        mDiscoveredDeviceList.clear();
        return false;
    }
    displayDeviceList_l(mDiscoveredDeviceList);
    return true;
}

void QlmAdapterFromTarq::changeArrayToList_l(std::list<DEVICE>& _records, const KnownSlots& _held)
{
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "_type:", static_cast<unsigned>(DLIST_KNOWN),
             ", _count:", kKnownSlots);
    for (int slot = 0; slot < kKnownSlots; ++slot) {
        if (!_held.test(static_cast<std::size_t>(slot))) {
            TARQ_LOG(ADTX, DLT_LOG_DEBUG, "@@@ WARN. mpDeviceArray[", slot,
                     "]'s deviceId is empty!");
        }
    }
    mKnownDeviceList.splice(mKnownDeviceList.end(), _records);
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "pDevList.size():",
             static_cast<unsigned long>(mKnownDeviceList.size()));
    displayDeviceList_l(mKnownDeviceList);
}

void QlmAdapterFromTarq::displayDeviceList_l(const std::list<DEVICE>& _list)
{
    TARQ_LOG(ADTX, DLT_LOG_DEBUG, "_list.size():", static_cast<unsigned long>(_list.size()));
    int index = 0;
    for (const DEVICE& device : _list) {
        TARQ_LOG(ADTX, DLT_LOG_DEBUG, "[", index, "] deviceId:",
                 getAttributeText(device, ATTR_UNIQUE_ID));
        ++index;
    }
}
