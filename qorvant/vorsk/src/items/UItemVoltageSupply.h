#pragma once
// Watch of the hub temperature and the voltage supply it decides.

#include "qorvant/vorsk/src/items/UItem.h"

namespace qlm::usb {

// Watch of the hub temperature, once a second: 4 readings of 0 in a row make the voltage
// section critical, 11 non-zero readings in a row make it non-critical again; every change is
// reported. Its state lives in statics shared by all instances (there is at most one), touched
// only under the monitor list's mutex, so a new item goes on where the last one stopped.
class UItemVoltageSupply : public UItem {
public:
    UItemVoltageSupply(UNotifier* notifier, E_VOLTAGE_SECTION section);
    int Process(const timespec& now, int& remainMs) override;

    static E_VOLTAGE_SECTION GetVoltageSection() { return m_voltage_section; }
    // Puts the shared state back to its initial values, as a new process has them. The service
    // never calls it (a new watch goes on where the last one stopped); a test process that runs
    // watch after watch, each on a clock of its own, starts each from there. Under the monitor
    // list's mutex or with no watch running.
    static void RestoreInitialState();

private:
    int ProcessInternal(const timespec& now, int& remainMs);
    void NotifyVoltageSection(E_VOLTAGE_SECTION section);

    static E_VOLTAGE_SECTION m_voltage_section;
    static std::int32_t m_step_shared;
    static std::int32_t m_try_temperature;
    static timespec m_last_ts_shared;
};

} // namespace qlm::usb
