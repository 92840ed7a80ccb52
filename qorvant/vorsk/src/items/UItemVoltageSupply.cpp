// Watch of the hub temperature and the voltage supply it decides.
#include "qorvant/vorsk/src/items/UItemVoltageSupply.h"

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPort.h"

#include <algorithm>

namespace qlm::usb {

E_VOLTAGE_SECTION UItemVoltageSupply::m_voltage_section = VOLTAGE_SECTION_NONE;
std::int32_t UItemVoltageSupply::m_step_shared = 0;
std::int32_t UItemVoltageSupply::m_try_temperature = 0;
timespec UItemVoltageSupply::m_last_ts_shared{};

void UItemVoltageSupply::RestoreInitialState()
{
    m_voltage_section = VOLTAGE_SECTION_NONE;
    m_step_shared = 0;
    m_try_temperature = 0;
    m_last_ts_shared = timespec{};
}

UItemVoltageSupply::UItemVoltageSupply(UNotifier* notifier, E_VOLTAGE_SECTION section)
    : UItem(ITEM_VOLTAGE_SUPPLY, 0, notifier)
{
    NotifyVoltageSection(section);
}

void UItemVoltageSupply::NotifyVoltageSection(E_VOLTAGE_SECTION section)
{
    m_voltage_section = section;
    ULOG(kLogNormal, "port:%d volt_section:%d", m_port, section);
    if (m_notifier != nullptr) {
        m_notifier->Send(m_port, section);
    }
}

int UItemVoltageSupply::ProcessInternal(const timespec& now, int& remainMs)
{
    if (m_step_shared == 0) {
        if (m_voltage_section == VOLTAGE_SECTION_CRITICAL) {
            ULOG(kLogNormal, "step:none to step:critical");
            m_step_shared = 2;
        } else {
            ULOG(kLogNormal, "step:none to step:non_critical");
            m_step_shared = 1;
        }
        m_try_temperature = 0;
        m_last_ts_shared = now;
        remainMs = 1000;
        return 0;
    }
    if (m_step_shared != 1 && m_step_shared != 2) {
        remainMs = 10000;
        return 0;
    }
    const long elapsed = UClock::DiffMs(m_last_ts_shared, now);
    if (elapsed < 1000) {
        remainMs = static_cast<int>(std::max(10L, 1000 - elapsed));
        ULOG(kLogDetail, "remainMs:%d", remainMs);
        return 0;
    }
    // An unreadable attribute reads as 0xFFFFFFFF: a non-zero reading.
    const bool cold = UString::GetInterfaceValue(UPort::GetBoardHostPath(), "/zq_hub_temperature") == 0;
    int result = 0;
    if (m_step_shared == 1) {
        if (!cold) {
            m_try_temperature = 0;
        } else if (m_try_temperature < -2) {
            m_step_shared = 2;
            m_try_temperature = 0;
            result = 2;
        } else if (m_try_temperature <= 0) {
            ULOG(kLogNormal, "step:non_critical is low(%d)", m_try_temperature);
            --m_try_temperature;
        } else {
            m_try_temperature = 0;
        }
    } else {
        if (cold) {
            m_try_temperature = 0;
        } else if (m_try_temperature > 9) {
            m_step_shared = 1;
            m_try_temperature = 0;
            result = 1;
        } else if (m_try_temperature >= 0) {
            ULOG(kLogNormal, "step:critical is high(%d)", m_try_temperature);
            ++m_try_temperature;
        } else {
            m_try_temperature = 0;
        }
    }
    m_last_ts_shared = now;
    remainMs = 1000;
    return result;
}

int UItemVoltageSupply::Process(const timespec& now, int& remainMs)
{
    const int result = ProcessInternal(now, remainMs);
    if (result == 1) {
        const E_VOLTAGE_SECTION wanted =
            UPort::m_max_current.load() == UPort::kHubCurrent3A ? VOLTAGE_SECTION_NON_CRITICAL : VOLTAGE_SECTION_NON_CRITICAL_2_1;
        if (m_voltage_section == wanted) {
            ULOG(kLogDetail, wanted == VOLTAGE_SECTION_NON_CRITICAL ? "already non_critical" : "already non_critical_2.1");
        } else {
            NotifyVoltageSection(wanted);
        }
    } else if (result == 2) {
        if (m_voltage_section == VOLTAGE_SECTION_CRITICAL) {
            ULOG(kLogDetail, "already critical");
        } else {
            NotifyVoltageSection(VOLTAGE_SECTION_CRITICAL);
        }
    }
    return 0;
}

} // namespace qlm::usb
