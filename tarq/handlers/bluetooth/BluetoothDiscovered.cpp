// The devices a Bluetooth inquiry found: the discovered list is brought in line with the
// report, stored and announced.
#include <cstring>

#include "tarq/devices/lists/QlmDiscoverdDeviceList.h"
#include "tarq/devices/lists/QlmKnownDeviceList.h"
#include "tarq/handlers/bluetooth/BluetoothLog.h"
#include "tarq/handlers/bluetooth/BluetoothServices.h"
#include "tarq/handlers/bluetooth/QlmHandlerBluetooth.h"
#include "tarq/storage/DevShmMetaInfo.h"

using namespace bt_log;
using vosk::kErr;
using vosk::kWarn;

// Merges an inquiry report into the discovered-device list. The report is copied, cut to the
// list's capacity and handed to clearBTDevices, then walked entry by entry: an entry is skipped,
// refreshes the record that has the same address, or becomes a new record under a fresh id. The
// refresh and the create path both end in updateDiscoveredBtInfo_l, so name, class and service
// bits are written the same way for old and new records. Storing comes last, and a failed id or
// add returns before it.
bool QlmHandlerBluetooth::onDiscovered(std::list<DEVICE_BT> const& _btDevList)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "size:", _btDevList.size());
    // The parameter is const, so the cut below needs a copy of its own.
    std::list<DEVICE_BT> report = _btDevList;
    // The stored discovered list has room for this many records; the rest is not taken over.
    if (report.size() > kDiscoveredMaxCounts) {
        // Logged before the resize, because the message needs the old size: a report three entries
        // over the limit logs 3.
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn, "Discovered list longer than ", kDiscoveredMaxCounts,
                 " devices! The rest of ", report.size() - kDiscoveredMaxCounts, " is cut.");
        report.resize(kDiscoveredMaxCounts);
    }
    mDiscoveredDeviceList->clearBTDevices(report);
    for (const DEVICE_BT& entry : report) {
        const std::string macAddress = colonMac(entry.dev_addr, sizeof(entry.dev_addr));
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "Begin checking.. mac:", macAddress);
        std::string deviceId;
        if (mKnownDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
            if (mKnownDeviceList->findBtLinkKeyWithDeviceId(deviceId)) {
                TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_WARN, kWarn,
                         "The same device is in known and linkkey is available. This is unexpected! Try for next "
                         "device!");
                continue;
            }
            // Either profile is enough to skip the entry. Only a known phone with no link key and
            // neither profile goes on to the discovered list.
            if (mKnownDeviceList->isTechnologySupported(deviceId, TECH_HFP) ||
                mKnownDeviceList->isTechnologySupported(deviceId, TECH_A2DP_AVRCP)) {
                TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO,
                         "The same device is in known but linkkey is unavailable. but HFP or A2DP is supported. then "
                         "skip adding to DiscoveredList");
                continue;
            }
            TARQ_LOG(
                TARQ_HANDLER_BT, DLT_LOG_INFO,
                "The same device is in known but linkkey is unavailable. also HFP/A2DP not supported in KnownList. "
                "So, add this to discovered.");
        }
        // A phone that is already listed keeps its device id; only its inquiry data is refreshed.
        if (mDiscoveredDeviceList->findDeviceWithMacBT(macAddress, deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_DEBUG, "found in Discovered. Update and try for next.");
            updateOnDiscoveredDeviceBT_l(entry, deviceId);
            continue;
        }
        if (!getNewDeviceID(deviceId)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->getNewDeviceID() failed!");
            return false;
        }
        // The record lives for this pass of the loop only; add() takes it by reference.
        auto device = std::make_unique<DEVICE>();
        initializeDeviceWithDiscoveredBTInfo_l(*device, deviceId, entry, macAddress);
        if (!mDiscoveredDeviceList->add(*device)) {
            TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "mDiscoveredDeviceList->add() failed !");
            return false;
        }
    }
    return storeList(__func__, DLIST_DISCOVERED, true);
}

bool QlmHandlerBluetooth::updateOnDiscoveredDeviceBT_l(DEVICE_BT const& _btInfo, std::string _targetId)
{
    _DeviceList_::Iterator it;
    if (!mDiscoveredDeviceList->findDevice(_targetId, it)) {
        TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_ERROR, kErr, "findDevice() failed! Return!");
        return false;
    }
    updateDiscoveredBtInfo_l(_btInfo, *it);
    return true;
}

// Builds the record from zero. The memset must stay first, since it would wipe the attributes, and
// the service bits are merged into whatever state is there. It also requires DEVICE to stay a
// plain structure without members such as std::string. The deactivation check runs last, on the
// filled record.
void QlmHandlerBluetooth::initializeDeviceWithDiscoveredBTInfo_l(DEVICE& _device, std::string _deviceId,
                                                                 DEVICE_BT const& _btInfo, std::string _macAddress)
{
    std::memset(&_device, 0, sizeof(_device));
    if (!_macAddress.empty()) {
        mDiscoveredDeviceList->overwriteAttribute("", ATTR_BT_MAC, _macAddress, &_device);
    }
    if (!_deviceId.empty()) {
        mDiscoveredDeviceList->overwriteAttribute("", ATTR_UNIQUE_ID, _deviceId, &_device);
    }
    updateDiscoveredBtInfo_l(_btInfo, _device);
    checkPossibilityAndUpdatedDeactivated(_device);
}

// An empty name leaves the stored one in place, so a later report without a name does not erase
// it.
void QlmHandlerBluetooth::updateDiscoveredBtInfo_l(DEVICE_BT const& _btInfo, DEVICE& _device)
{
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "");
    const std::string name =
        mDiscoveredDeviceList->convertArrayToStringName(_btInfo.device_name, sizeof(_btInfo.device_name));
    if (!name.empty()) {
        mDiscoveredDeviceList->overwriteAttribute("", ATTR_BT_FRIENDLY_NAME, name, &_device);
    }
    mDiscoveredDeviceList->overwriteAttribute("", ATTR_BT_DEVICE_CLASS, std::to_string(_btInfo.device_class),
                                              &_device);
    TARQ_LOG(TARQ_HANDLER_BT, DLT_LOG_INFO, "BT supported service : ", _btInfo.service);
    for (const bt_services::ServiceBit& service : bt_services::kServiceBits) {
        // Only the SUPPORTED flag is touched. A state with SUPPORTED and LAST_CONNECTED whose
        // service bit is now missing keeps LAST_CONNECTED.
        if ((_btInfo.service & service.bit) != 0) {
            _device.mSessionState[service.technology] |= SESSION_STATE_SUPPORTED;
        } else {
            _device.mSessionState[service.technology] &= static_cast<uint8_t>(~SESSION_STATE_SUPPORTED);
        }
    }
}
