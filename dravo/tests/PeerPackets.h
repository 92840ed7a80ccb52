#pragma once

#include "common/VynPackets.h"
#include "common/VynTechnologyPackets.h"
#include "libmesquite/include/ServiceTypes.h"
#include "libmesquite/include/TechnologyPackets.h"
#include "testsupport/PacketBytes.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace dravo::test {

// A diagnostic gateway record: three bytes the service does not read, the data identifier high
// byte first, then the record.
inline std::string diagPacket(unsigned id, const std::string& record)
{
    return std::string("\x00\x00\x00", 3) + static_cast<char>(id >> 8) + static_cast<char>(id & 0xff) + record;
}

// The projection service's display record with the canvas in pixels and millimetres.
inline std::string resolutionPacket(int widthPx, int heightPx, int widthMm = 300, int heightMm = 170)
{
    vyn::stResolution record{};
    record.canvasWidthInPx = widthPx;
    record.canvasHeightInPx = heightPx;
    record.canvasWidthInMM = widthMm;
    record.canvasHeightInMM = heightMm;
    record.codecWidthInPx = 800;
    record.codecHeightInPx = 480;
    return bytesOf(int32_t{qlm::E_RESOLUTION}) + bytesOf(record);
}

// The daemon's connect request of a wired HiCar phone on USB.
inline qlm::PontiloConnectRequestPacket connectRequest(const char* deviceId, const char* usbSerial)
{
    qlm::PontiloConnectRequestPacket request{};
    request.id = qlm::eSERVICE_REQUEST_PONTILO_CONNECT;
    std::strcpy(request.deviceId, deviceId);
    request.serviceType = qlm::ePONTILO_TECH_HICAR_WIRED;
    std::strcpy(request.usbSerial, usbSerial);
    return request;
}

} // namespace dravo::test
