#pragma once

#include <chrono>
#include <cstdint>
#include <string>

// Where the vehicle's SOME/IP services are reached. Read on every use, so that a test that
// starts its simulator on a port of its own sets them before the first find.
namespace someip {

// SOMEIP_SERVER_HOST, default "127.0.0.1": numeric address of the vehicle services' endpoint.
std::string serverHost();
// SOMEIP_SERVER_PORT, default 30490 (the SOME/IP service-discovery port).
std::uint16_t serverPort();
// SOMEIP_FIND_TIMEOUT_MS, default 500: how long a find waits for the services' answer.
std::chrono::milliseconds findTimeout();

} // namespace someip
