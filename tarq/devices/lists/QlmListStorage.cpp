#include "tarq/devices/lists/QlmListStorage.h"

#include <utility>

QlmListStorage::QlmListStorage(std::unique_ptr<QlmStorage> storage) : mStorage(std::move(storage)) {}

bool QlmListStorage::doWrite(DEVICE_LIST_TYPE& type, std::list<DEVICE>& devices, bool sync)
{
    return mStorage->doWrite(type, devices, sync);
}

QlmStorage* QlmListStorage::backEndOf(DeviceListStorage* listStorage)
{
    return listStorage != nullptr ? static_cast<QlmListStorage*>(listStorage)->mStorage.get() : nullptr;
}
