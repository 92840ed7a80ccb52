#pragma once
// Front of the SQLite device store: keeps device lists in the known-device database.

#include "common/Device.h"

#include <list>
#include <memory>
#include <string>

namespace tarq {

class QlmDeviceProviderImpl;

class QlmDeviceProvider {
public:
    // "[D_DP][operation] ": the start of the lines of the device provider (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmDeviceProvider();
    virtual ~QlmDeviceProvider();
    QlmDeviceProvider(const QlmDeviceProvider&) = delete;
    QlmDeviceProvider& operator=(const QlmDeviceProvider&) = delete;

    bool resetProvider();
    // Returns once every write so far is on the disk: its "_bak" copy and the database file's
    // sync, which run behind the write (the writer never waits for the disk).
    void waitForDurableWrites();
    bool setDeviceList(DEVICE_LIST_TYPE _listType, const std::list<DEVICE>& _deviceList);
    bool getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list);
    bool clearDeviceList(DEVICE_LIST_TYPE _listType);
    bool addDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device);
    bool updateDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device);
    bool findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId);
    bool findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId, DEVICE& device);
    bool removeDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId);

private:
    // The implementation, or null after an error line under the operation's name.
    QlmDeviceProviderImpl* implFor(const char* operation);

    std::unique_ptr<QlmDeviceProviderImpl> mpQlmDeviceProviderImpl;
};

} // namespace tarq
