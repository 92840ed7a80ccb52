#pragma once
// The phones attached over USB as media devices.

#include <cstddef>
#include <string>

#include "common/MediaDevice.h"
#include "common/MediumData.h"
#include "tarq/devices/DeviceList.h"
#include "tarq/devices/lists/ListLog.h"

// The phones attached over USB as media devices (an Apple device, or an Android device in MTP
// mode), keyed by uuid (the USB serial number). It lives in memory only and is empty after
// every start. The handlers tell the media client of an attach or detach only when the list
// really changed. The records are the list base's mMediaDevices, connected (inserted) records
// first. No lock of its own: callers hold QlmUtil::mMutexForKnownDeviceList.
class QlmMediaDeviceList : public _DeviceList_ {
public:
    // "[M_LIST][operation] ": the start of the list's lines (TARQ_LOG); it hides the base's tag, whose
    // lines go to the base's own context.
    static std::string tag(const char* operation) { return listLineStart("[M_LIST]", operation); }

    static QlmMediaDeviceList* getInstance();

    QlmMediaDeviceList();
    ~QlmMediaDeviceList() override;

    // Inserts a record; false when one with the same uuid is there (whatever its technology).
    bool add(const TECHNOLOGY_e& technology, const MEDIUM_STATE_e& state, const MEDIUM_DATA_s& data);
    bool remove(const std::string& _uuid);
    bool isAttachedWithDevice(const std::string& _uuid);
    unsigned char checkConnectedDeviceCount_l();

private:
    // The number of connected records, without the 8-bit limit of its public form.
    std::size_t countConnectedDevices_l();

    ListLog mLog;
};
