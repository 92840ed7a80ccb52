#pragma once
// A record is read from eleven tables, one query each.

#include "tarq/store/tables/DeviceTable.h"

namespace tarq {

// Holding one read transaction over all of them keeps a writer in another process from
// committing in between, which would mix two lists into one record. Without a usable
// database nothing is opened and nothing committed.
class ReadTransaction {
public:
    explicit ReadTransaction(QlmDeviceProviderImpl::Device& device)
        : mDevice(device), mOpen(device.transaction())
    {
    }
    ~ReadTransaction()
    {
        if (mOpen) {
            mDevice.commit();
        }
    }
    ReadTransaction(const ReadTransaction&) = delete;
    ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
    QlmDeviceProviderImpl::Device& mDevice;
    const bool mOpen;
};

} // namespace tarq
