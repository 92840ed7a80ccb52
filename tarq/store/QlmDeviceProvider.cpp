// Front of the SQLite device store: keeps device lists in the known-device database.
#include "tarq/store/QlmDeviceProvider.h"

#include "tarq/store/log/StoreLog.h"
#include "tarq/store/provider/QlmDeviceProviderImpl.h"
#include "tarq/store/sqlite/PageCacheSetting.h"

namespace tarq {

std::string QlmDeviceProvider::tag(const char* operation)
{
    return tarq::storeLineStart("[D_DP]", operation);
}

QlmDeviceProvider::QlmDeviceProvider()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(TARQ_DEVICE, "PROV", "QlmDeviceProvider");
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_DEBUG, "constructor");
    // This front serves the process that owns the store, where SQLite serves the store alone
    // and is not yet in use.
    allocatePageCacheOnDemand();
    mpQlmDeviceProviderImpl = std::make_unique<QlmDeviceProviderImpl>(false);
}

QlmDeviceProvider::~QlmDeviceProvider()
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "destructor");
    vosk::VoskLogWrapper::instance(true)->unregisterContext(TARQ_DEVICE);
}

QlmDeviceProviderImpl* QlmDeviceProvider::implFor(const char* operation)
{
    if (!mpQlmDeviceProviderImpl) {
        TARQ_LOG_AS(TARQ_DEVICE, DLT_LOG_ERROR, operation, kErr, "mpQlmDeviceProviderImpl is nullptr.");
    }
    return mpQlmDeviceProviderImpl.get();
}

bool QlmDeviceProvider::resetProvider()
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_DEBUG, "");
    QlmDeviceProviderImpl* impl = implFor("resetProvider");
    return impl != nullptr && impl->resetProvider();
}

void QlmDeviceProvider::waitForDurableWrites()
{
    QlmDeviceProviderImpl* impl = implFor("waitForDurableWrites");
    if (impl != nullptr) {
        impl->waitForDurableWrites();
    }
}

bool QlmDeviceProvider::setDeviceList(DEVICE_LIST_TYPE _listType, const std::list<DEVICE>& _deviceList)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_DEBUG, "_listType:", _listType,
             ", _deviceList.size():", static_cast<unsigned long>(_deviceList.size()));
    QlmDeviceProviderImpl* impl = implFor("setDeviceList");
    return impl != nullptr && impl->setDeviceList(_listType, _deviceList);
}

bool QlmDeviceProvider::getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_DEBUG, "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("getDeviceList");
    return impl != nullptr && impl->getDeviceList(_listType, list);
}

bool QlmDeviceProvider::clearDeviceList(DEVICE_LIST_TYPE _listType)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("clearDeviceList");
    return impl != nullptr && impl->clearDeviceList(_listType, true);
}

bool QlmDeviceProvider::addDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("addDevice");
    return impl != nullptr && impl->addDevice(_listType, device, true);
}

bool QlmDeviceProvider::updateDevice(DEVICE_LIST_TYPE _listType, const DEVICE& device)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "_listType:", _listType);
    QlmDeviceProviderImpl* impl = implFor("updateDevice");
    return impl != nullptr && impl->updateDevice(_listType, device, true);
}

bool QlmDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId);
}

bool QlmDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId,
                                   DEVICE& device)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId, device);
}

bool QlmDeviceProvider::removeDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId)
{
    TARQ_LOG(TARQ_DEVICE, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    QlmDeviceProviderImpl* impl = implFor("removeDevice");
    return impl != nullptr && impl->removeDevice(_listType, _deviceId, true);
}

} // namespace tarq
