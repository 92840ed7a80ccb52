#pragma once

#include <chrono>
#include <string>

namespace dravo {

// The boot-time measurement's file: DRAVO_BOOT_KPI_FILE, default "/debug/bootkpi/kpi_values".
const std::string& bootKpiFile();

// Time between two systemd watchdog notices: DRAVO_WATCHDOG_PERIOD_MS, default 5000. Tests
// shorten it so that they see several notices without waiting the real period.
std::chrono::milliseconds watchdogPeriod();

} // namespace dravo
