#pragma once

// The HiCar service's settings: files, directories and durations.

#include <array>
#include <chrono>
#include <string>

namespace dravo {

// The boot-time measurement's file: DRAVO_BOOT_KPI_FILE, default "/debug/bootkpi/kpi_values".
const std::string& bootKpiFile();

// Time between two systemd watchdog notices: DRAVO_WATCHDOG_PERIOD_MS, default 5000. Tests
// shorten it so that they see several notices without waiting the real period.
std::chrono::milliseconds watchdogPeriod();

// The car identifier handed to the HiCar engine: DRAVO_CAR_ID, default "QWTMZ-1987-PLOKNUBYVRCX"
// (five letters, four digits, twelve letters, separated by dashes).
const std::string& carId();

// The brand texts that the vehicle coding indexes (row 0 the car maker's platform, then its
// brands): DRAVO_BRAND_TABLE, up to 15 comma-separated texts of at most 19 characters each;
// rows that the setting does not give keep neutral placeholders ("Platform", "Brand 1" to
// "Brand 14").
constexpr std::size_t kBrandRows = 15;
const std::array<std::string, kBrandRows>& brandTable();

// The directory of the album-art files that the image server serves: DRAVO_COVERART_DIR, default
// "/tmp/tolvane/" (always ending with "/").
const std::string& coverArtDir();

// How long a service client waits for the answer to one subscription before it goes on:
// DRAVO_BRAX_ANSWER_WAIT_MS, default 3000.
std::chrono::milliseconds braxAnswerWait();

} // namespace dravo
