// The service's settings from diagnosis, the start-up scan and the shared-memory test blocks.
#include "qorvant/vorsk/src/base/USetting.h"

#include "common/IpcPeerId.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"

#include <cstring>

namespace qlm::usb {

USetting::USetting()
{
    for (std::uint8_t port = 1; port <= 4; ++port) {
        SetUsbAdaption(port, USB_ADAPTION_UNKNOWN);
    }
    InitUsbCertSSm();
}

void USetting::RegisterNotify(ssmID::e_SsmID id, const char* name)
{
    if (mSsm.set_notify(id, IPC_PEER_QLM) == 0) {
        ULOG(kLogDetail, "succeed to set_notify %s", name);
    } else {
        ULOG(kLogFailure, "failed to set_notify %s", name);
    }
}

void USetting::SyncPersist()
{
    if (mSsm.sync_data(ssmID::e_SSM_USB_CERT_PERSIST) == 0) {
        ULOG(kLogDetail, "succeed to sync shm_usb_cert_persist");
    } else {
        ULOG(kLogFailure, "failed to sync shm_usb_cert_persist");
    }
}

void USetting::InitUsbCertSSm()
{
    StShmUsbCert cert{};
    if (mSsm.read_ssm(ssmID::e_SSM_USB_CERT, &cert) >= 0) {
        ULOG(kLogNormal, "succeed to read shm_usb_cert");
        SetUsbCert(&cert);
        RegisterNotify(ssmID::e_SSM_USB_CERT, "shm_usb_cert");
    } else {
        const StShmUsbCert defaults{};
        if (mSsm.write_ssm(ssmID::e_SSM_USB_CERT, &defaults, sizeof defaults) < 0) {
            ULOG(kLogFailure, "failed to write shm_usb_cert");
        } else {
            ULOG(kLogDetail, "succeed to write shm_usb_cert");
            RegisterNotify(ssmID::e_SSM_USB_CERT, "shm_usb_cert");
        }
    }

    StShmUsbCertPersist persist{};
    if (mSsm.read_ssm(ssmID::e_SSM_USB_CERT_PERSIST, &persist) >= 0) {
        ULOG(kLogNormal, "succeed to read shm_usb_cert_persist");
        SetUsbCertPersist(&persist);
        RegisterNotify(ssmID::e_SSM_USB_CERT_PERSIST, "shm_usb_cert_persist");
        return;
    }
    const StShmUsbCertPersist defaults{};
    if (mSsm.write_ssm(ssmID::e_SSM_USB_CERT_PERSIST, &defaults, sizeof defaults) < 0) {
        ULOG(kLogFailure, "failed to write shm_usb_cert_persist");
        return;
    }
    ULOG(kLogDetail, "succeed to write shm_usb_cert_persist");
    RegisterNotify(ssmID::e_SSM_USB_CERT_PERSIST, "shm_usb_cert_persist");
    SyncPersist();
}

void USetting::SetUsbCoding(E_USB_CODING coding)
{
    ULOG(kLogNormal, "usb_coding is %d", coding);
    std::lock_guard<std::mutex> lock(mMutex);
    m_coding = coding;
}

void USetting::SetUsbAdaption(std::uint8_t port, E_USB_ADAPTION adaption)
{
    if (port >= 5) {
        ULOG(kLogFailure, "port is wrong(%d)", port);
        return;
    }
    ULOG(kLogDetail, "usb_adaption of port%d is %d", port, adaption);
    std::lock_guard<std::mutex> lock(mMutex);
    m_adaption[port] = adaption;
}

void USetting::SetScaning(bool scanning)
{
    ULOG(kLogDetail, "scaning is %d", scanning);
    std::lock_guard<std::mutex> lock(mMutex);
    m_scanning = scanning;
}

void USetting::SetUsbCert(const StShmUsbCert* cert)
{
    if (cert == nullptr) {
        ULOG(kLogFailure, "cert is null");
        return;
    }
    ULOG(kLogNormal, "test_force_enable1:%d test_force_enable2:%d device_mode1:%d device_mode2:%d",
         cert->test_force_enable1, cert->test_force_enable2, cert->device_mode1, cert->device_mode2);
    std::lock_guard<std::mutex> lock(mMutex);
    m_cert = *cert;
}

void USetting::SetUsbCertPersist(const StShmUsbCertPersist* persist)
{
    if (persist == nullptr) {
        ULOG(kLogFailure, "persist is null");
        return;
    }
    ULOG(kLogNormal, "customer_hub_support:%d", persist->customer_hub_support);
    std::lock_guard<std::mutex> lock(mMutex);
    m_persist = *persist;
}

bool USetting::UpdateUsbCert()
{
    StShmUsbCert cert{};
    if (mSsm.read_ssm(ssmID::e_SSM_USB_CERT, &cert) < 0) {
        ULOG(kLogFailure, "failed to read shm_usb_cert");
        return false;
    }
    ULOG(kLogNormal, "test_force_enable1:%d test_force_enable2:%d device_mode1:%d device_mode2:%d",
         cert.test_force_enable1, cert.test_force_enable2, cert.device_mode1, cert.device_mode2);
    const StShmUsbCert old = GetUsbCert();
    if (std::memcmp(&old, &cert, sizeof cert) == 0) {
        return false;
    }
    SetUsbCert(&cert);
    return true;
}

bool USetting::UpdateUsbCertPersist()
{
    StShmUsbCertPersist persist{};
    if (mSsm.read_ssm(ssmID::e_SSM_USB_CERT_PERSIST, &persist) < 0) {
        ULOG(kLogFailure, "failed to read shm_usb_cert_persist");
        return false;
    }
    ULOG(kLogNormal, "customer_hub_support:%d", persist.customer_hub_support);
    SyncPersist();
    if (persist.customer_hub_support == GetCustomerHubSupport()) {
        return false;
    }
    SetUsbCertPersist(&persist);
    return true;
}

bool USetting::IsProduction()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (m_production == 2) {
            ULOG(kLogNormal, "PRODUCTION_ON");
            return true;
        }
        if (m_production == 1) {
            ULOG(kLogNormal, "PRODUCTION_OFF");
            return false;
        }
    }
    const std::optional<std::string> id = UString::GetInterfaceString(kProductionIdPath, kProductionIdName);
    if (!id) {
        ULOG(kLogNormal, "production_id not exist.");
        return false;
    }
    const bool on = *id != "0x0" && *id != "0x1";
    ULOG(kLogNormal, on ? "%s, PRODUCTION_ON" : "%s, PRODUCTION_OFF", id->c_str());
    std::lock_guard<std::mutex> lock(mMutex);
    m_production = on ? 2 : 1;
    return on;
}

E_USB_CODING USetting::GetUsbCoding() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return m_coding;
}

E_USB_ADAPTION USetting::GetUsbAdaption(unsigned int port) const
{
    if (port < 1 || port > 4) {
        return USB_ADAPTION_UNKNOWN;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    return m_adaption[port];
}

bool USetting::IsScaning() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return m_scanning;
}

StShmUsbCert USetting::GetUsbCert() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return m_cert;
}

std::int32_t USetting::GetCustomerHubSupport() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return m_persist.customer_hub_support;
}

} // namespace qlm::usb
