// Read-only view of the SQLite device store.
#include "tarq/store/QlmLibDeviceProvider.h"

#include "tarq/store/log/StoreLog.h"
#include "tarq/store/provider/QlmDeviceProviderImpl.h"

std::string QlmLibDeviceProvider::tag(const char* operation)
{
    return tarq::storeLineStart("[QLMLIBPROV]", operation);
}

QlmLibDeviceProvider::QlmLibDeviceProvider()
{
    vosk::VoskLogWrapper::instance(true)->registerContext(tarq::QLMLIBDEV, "PROV",
                                                          "QlmLibDeviceProvider");
    TARQ_LOG(tarq::QLMLIBDEV, DLT_LOG_INFO, "constructor");
    mpQlmDeviceProviderImpl = std::make_unique<tarq::QlmDeviceProviderImpl>(true);
}

QlmLibDeviceProvider::~QlmLibDeviceProvider()
{
    TARQ_LOG(tarq::QLMLIBDEV, DLT_LOG_INFO, "destructor");
    mpQlmDeviceProviderImpl.reset();
    vosk::VoskLogWrapper::instance(true)->unregisterContext(tarq::QLMLIBDEV);
}

tarq::QlmDeviceProviderImpl* QlmLibDeviceProvider::implFor(const char* operation)
{
    if (!mpQlmDeviceProviderImpl) {
        TARQ_LOG_AS(tarq::QLMLIBDEV, DLT_LOG_ERROR, operation, tarq::kErr, "mpQlmDeviceProviderImpl is nullptr.");
    }
    return mpQlmDeviceProviderImpl.get();
}

bool QlmLibDeviceProvider::getDeviceList(DEVICE_LIST_TYPE _listType, std::list<DEVICE>& list)
{
    TARQ_LOG(tarq::QLMLIBDEV, DLT_LOG_INFO, "_listType:", _listType);
    tarq::QlmDeviceProviderImpl* impl = implFor("getDeviceList");
    return impl != nullptr && impl->getDeviceList(_listType, list);
}

bool QlmLibDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId)
{
    TARQ_LOG(tarq::QLMLIBDEV, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    tarq::QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId);
}

bool QlmLibDeviceProvider::findDevice(DEVICE_LIST_TYPE _listType, const std::string& _deviceId,
                                      DEVICE& device)
{
    TARQ_LOG(tarq::QLMLIBDEV, DLT_LOG_INFO, "_listType:", _listType, ", _deviceId:", _deviceId);
    tarq::QlmDeviceProviderImpl* impl = implFor("findDevice");
    return impl != nullptr && impl->findDevice(_listType, _deviceId, device);
}
