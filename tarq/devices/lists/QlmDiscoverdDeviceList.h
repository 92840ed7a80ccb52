#pragma once
// The devices that the head unit sees but does not keep.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "common/Device.h"
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/lists/ListLog.h"

// The devices that the head unit sees but does not keep: phones found by a Bluetooth inquiry,
// attached over USB, or announced over Wi-Fi. The handlers store the list after each change
// into the discovered-device shared memory, where client processes read it; the stored form
// is emptied at every start.
//
// Order kept by add: a device on USB port "1" first, then the devices attached over USB for a
// wired projection technology, then (for a device not attached over USB itself) the devices
// found by Bluetooth inquiry, then the rest. No lock of its own: callers hold
// QlmUtil::mMutexForKnownDeviceList.
class QlmDiscoverdDeviceList : public _DeviceList_ {
public:
    // "[D_LIST][operation] ": the start of the list's lines (TARQ_LOG); it hides the base's tag, whose
    // lines go to the base's own context.
    static std::string tag(const char* operation) { return listLineStart("[D_LIST]", operation); }

    static QlmDiscoverdDeviceList* getInstance();

    QlmDiscoverdDeviceList();
    ~QlmDiscoverdDeviceList() override;

    unsigned long getCount();
    bool add(const DEVICE& device);
    bool remove(const std::string& _deviceId);
    bool clear();
    // Drops the Bluetooth devices that the new inquiry result no longer holds.
    void clearBTDevices(const std::list<DEVICE_BT>& _btDevList);
    bool resetDeviceList_l();
    uint8_t checkBTInquiryDeviceCount_l();
    int checkUsbConnectedDeviceCount_l();
    bool checkExistInUpdatedBtList_l(std::string _oldMac, const std::list<DEVICE_BT>& _btDevList);

private:
    // Record-level tests, so that every walk judges the record it is at.
    bool isUsbConnected(const DEVICE& device) const;
    bool isBtInquiryDevice(const DEVICE& device) const;
    // The number of Bluetooth inquiry devices, without the 8-bit limit of its public form.
    std::size_t countBTInquiryDevices_l();
    // Whether a Bluetooth-only device may leave the list on a new inquiry result.
    bool isKeptWithoutInquiry(const DEVICE& device);

    ListLog mLog;
};
