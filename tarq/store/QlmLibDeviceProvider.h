#pragma once
// Read-only view of the SQLite device store.

#include "common/Device.h"

#include <list>
#include <memory>
#include <string>

namespace tarq {
class QlmDeviceProviderImpl;
} // namespace tarq

// Read-only view of the SQLite device store: it opens the database for reading only, never
// creates, changes or migrates anything.
class QlmLibDeviceProvider {
public:
    // "[QLMLIBPROV][operation] ": the start of the lines of the library's device provider (TARQ_LOG).
    static std::string tag(const char* operation);

    QlmLibDeviceProvider();
    virtual ~QlmLibDeviceProvider();
    QlmLibDeviceProvider(const QlmLibDeviceProvider&) = delete;
    QlmLibDeviceProvider& operator=(const QlmLibDeviceProvider&) = delete;

    bool getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list);
    bool findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId);
    bool findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId, DEVICE& device);

private:
    // The implementation, or null after an error line under the operation's name.
    tarq::QlmDeviceProviderImpl* implFor(const char* operation);

    std::unique_ptr<tarq::QlmDeviceProviderImpl> mpQlmDeviceProviderImpl;
};
