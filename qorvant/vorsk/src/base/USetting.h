#pragma once
// Settings that change how the service reports and tests: the media-USB coding and the
// activation of each hub interface (from diagnosis), the start-up scanning flag, the board's
// production mode and the two shared-memory blocks of the USB test settings. One process-wide
// object (USingleton); every field is read and written under its mutex.

#include "platform/shm/SsmInterface.h"
#include "qorvant/vorsk/src/UMessages.h"
#include "qorvant/vorsk/src/UTypes.h"

#include <cstdint>
#include <mutex>

namespace qlm::usb {

class USetting {
public:
    USetting();
    virtual ~USetting() = default;
    USetting(const USetting&) = delete;
    USetting& operator=(const USetting&) = delete;

    void SetUsbCoding(E_USB_CODING coding);
    void SetUsbAdaption(std::uint8_t port, E_USB_ADAPTION adaption);
    void SetScaning(bool scanning);
    void SetUsbCert(const StShmUsbCert* cert);
    void SetUsbCertPersist(const StShmUsbCertPersist* persist);
    // Re-read a block after a change notice; true when the stored value changed.
    bool UpdateUsbCert();
    bool UpdateUsbCertPersist();
    bool IsProduction();

    E_USB_CODING GetUsbCoding() const;
    // Adaption of hub interface 1 to 4; any other index is unknown (counts as active).
    E_USB_ADAPTION GetUsbAdaption(unsigned int port) const;
    bool IsScaning() const;
    StShmUsbCert GetUsbCert() const;
    std::int32_t GetCustomerHubSupport() const;

    static constexpr const char* kProductionIdPath = "/devices/platform/common_gpio_default";
    static constexpr const char* kProductionIdName = "/production_id";

private:
    void InitUsbCertSSm();
    void RegisterNotify(ssmID::e_SsmID id, const char* name);
    void SyncPersist();

    ssmInterface mSsm;
    E_USB_CODING m_coding = USB_CODING_3;
    E_USB_ADAPTION m_adaption[5] = {};
    // Guards the fields below it: written by the message thread "qlm_uframe" (diagnosis
    // requests) and the event thread "qlm_uevent" (the scanning flag), read by every thread
    // that reports through the notifier (the three frames' threads).
    mutable std::mutex mMutex;
    StShmUsbCertPersist m_persist{};
    StShmUsbCert m_cert{};
    bool m_scanning = false;
    std::int32_t m_production = 0;  // 0 not read yet, 1 off, 2 on
};

} // namespace qlm::usb
