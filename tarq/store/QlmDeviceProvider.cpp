// Front of the SQLite device store: keeps device lists in the known-device database.
#include "tarq/store/QlmDeviceProvider.h"

#include "tarq/store/log/StoreLog.h"
#include "tarq/store/provider/QlmDeviceProviderImpl.h"
#include "tarq/store/sqlite/PageCacheSetting.h"

namespace tarq {

namespace {

template <typename... Values>
void frontLog(DltLogLevelType level, const char* operation, Values... values)
{
    storeLog(TARQ_DEVICE, level, "[D_DP]", operation, values...);
}

} // namespace

QlmDeviceProvider::QlmDeviceProvider()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_DEVICE, "PROV", "QlmDeviceProvider");
    frontLog(DLT_LOG_DEBUG, "QlmDeviceProvider", "constructor");
    // This front serves the process that owns the store, where SQLite serves the store alone
    // and is not yet in use.
    allocatePageCacheOnDemand();
    mpQlmDeviceProviderImpl = std::make_unique<QlmDeviceProviderImpl>(false);
}

QlmDeviceProvider::~QlmDeviceProvider()
{
    frontLog(DLT_LOG_INFO, "~QlmDeviceProvider", "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_DEVICE);
}

QlmDeviceProviderImpl* QlmDeviceProvider::implFor(const char* operation)
{
    if (!mpQlmDeviceProviderImpl) {
        frontLog(DLT_LOG_ERROR, operation, kErr, "mpQlmDeviceProviderImpl is nullptr.");
    }
    return mpQlmDeviceProviderImpl.get();
}

bool QlmDeviceProvider::resetProvider()
{
    frontLog(DLT_LOG_INFO, "resetProvider", "");
    QlmDeviceProviderImpl* impl = implFor("resetProvider");
    return impl != nullptr && impl->resetProvider();
}

bool QlmDeviceProvider::setDeviceList(DEVICE_LIST_TYPE _listType, const std::list<DEVICE>& _deviceList)
{
    frontLog(DLT_LOG_DEBUG, "setDeviceList", "_listType:", _listType, ", _deviceList.size():",
             static_cast<unsigned long>(_deviceList.size()));
    QlmDeviceProviderImpl* impl = implFor("setDeviceList");
    return impl != nullptr && impl->setDeviceList(_listType, _deviceList);
}

bool QlmDeviceProvider::getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list)
{
    frontLog(DLT_LOG_DEBUG, "getDeviceList", "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("getDeviceList");
    return impl != nullptr && impl->getDeviceList(_listType, list);
}

bool QlmDeviceProvider::clearDeviceList(DEVICE_LIST_TYPE _listType)
{
    frontLog(DLT_LOG_INFO, "clearDeviceList", "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("clearDeviceList");
    return impl != nullptr && impl->clearDeviceList(_listType, true);
}

bool QlmDeviceProvider::addDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device)
{
    frontLog(DLT_LOG_INFO, "addDevice", "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("addDevice");
    return impl != nullptr && impl->addDevice(_listType, device, true);
}

bool QlmDeviceProvider::updateDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device)
{
    frontLog(DLT_LOG_INFO, "updateDevice", "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("updateDevice");
    return impl != nullptr && impl->updateDevice(_listType, device, true);
}

bool QlmDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId)
{
    frontLog(DLT_LOG_INFO, "findDevice", "_listType:", _listType, ", _deviceId:", _deviceId);
    QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId);
}

bool QlmDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId,
                                   DEVICE& device)
{
    frontLog(DLT_LOG_INFO, "findDevice", "_listType:", _listType, ", _deviceId:", _deviceId);
    QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId, device);
}

bool QlmDeviceProvider::removeDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId)
{
    frontLog(DLT_LOG_INFO, "removeDevice", "_listType:", _listType, ", _deviceId:", _deviceId);
    QlmDeviceProviderImpl* impl = implFor("removeDevice");
    return impl != nullptr && impl->removeDevice(_listType, _deviceId, true);
}

} // namespace tarq
