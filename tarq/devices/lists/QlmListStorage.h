#pragma once

#include <list>
#include <memory>

#include "common/Device.h"
#include "tarq/devices/DeviceListStorage.h"
#include "tarq/storage/QlmStorage.h"

// The storage back end of a kept list (known or discovered) as the list base sees it. The
// base writes the list back through it; the list itself also reaches the back end here to
// load, reset and release its stored form.
class QlmListStorage : public DeviceListStorage {
public:
    explicit QlmListStorage(std::unique_ptr<QlmStorage> storage);

    bool doWrite(DEVICE_LIST_TYPE& type, std::list<DEVICE>& devices, bool sync) override;

    // The back end behind a list's storage, which the list was given as a QlmListStorage;
    // null when the list has none.
    static QlmStorage* backEndOf(DeviceListStorage* listStorage);

private:
    std::unique_ptr<QlmStorage> mStorage;
};
