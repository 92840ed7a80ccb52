// Read-only view of the SQLite device store.
#include "tarq/store/QlmLibDeviceProvider.h"

#include "tarq/store/log/StoreLog.h"
#include "tarq/store/provider/QlmDeviceProviderImpl.h"

namespace {

template <typename... Values>
void libLog(DltLogLevelType level, const char* operation, Values... values)
{
    tarq::storeLog(tarq::QLMLIBDEV, level, "[QLMLIBPROV]", operation, values...);
}

} // namespace

QlmLibDeviceProvider::QlmLibDeviceProvider()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(tarq::QLMLIBDEV, "PROV",
                                                          "QlmLibDeviceProvider");
    libLog(DLT_LOG_INFO, "QlmLibDeviceProvider", "constructor");
    mpQlmDeviceProviderImpl = std::make_unique<tarq::QlmDeviceProviderImpl>(true);
}

QlmLibDeviceProvider::~QlmLibDeviceProvider()
{
    libLog(DLT_LOG_INFO, "~QlmLibDeviceProvider", "destructor");
    mpQlmDeviceProviderImpl.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(tarq::QLMLIBDEV);
}

tarq::QlmDeviceProviderImpl* QlmLibDeviceProvider::implFor(const char* operation)
{
    if (!mpQlmDeviceProviderImpl) {
        libLog(DLT_LOG_ERROR, operation, tarq::kErr, "mpQlmDeviceProviderImpl is nullptr.");
    }
    return mpQlmDeviceProviderImpl.get();
}

bool QlmLibDeviceProvider::getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list)
{
    libLog(DLT_LOG_INFO, "getDeviceList", "_listType:", _listType);
    tarq::QlmDeviceProviderImpl* impl = implFor("getDeviceList");
    return impl != nullptr && impl->getDeviceList(_listType, list);
}

bool QlmLibDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId)
{
    libLog(DLT_LOG_INFO, "findDevice", "_listType:", _listType, ", _deviceId:", _deviceId);
    tarq::QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId);
}

bool QlmLibDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId,
                                      DEVICE& device)
{
    libLog(DLT_LOG_INFO, "findDevice", "_listType:", _listType, ", _deviceId:", _deviceId);
    tarq::QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId, device);
}
