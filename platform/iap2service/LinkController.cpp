#include "platform/iap2service/LinkController.h"

#include <cstdio>

namespace IAP2 {

namespace {

struct Record {
    std::mutex mutex;
    std::vector<std::string> calls;
    IDeviceMonitor* monitor = nullptr;
};

Record& record()
{
    static Record* instance = new Record();
    return *instance;
}

void add(const std::string& call)
{
    std::lock_guard<std::mutex> lock(record().mutex);
    record().calls.push_back(call);
}

std::string pair(int32_t first, int32_t second)
{
    return "(" + std::to_string(first) + ", " + std::to_string(second) + ")";
}

} // namespace

void LinkController::initLinkController(ConnectionPath path, void* monitor, HUiPodSupportStatus support)
{
    {
        std::lock_guard<std::mutex> lock(record().mutex);
        record().monitor = static_cast<IDeviceMonitor*>(monitor);
    }
    add("initLinkController" + pair(path, support));
}

void LinkController::connectionState(ConnectionState state, ConnectionPath path)
{
    add("connectionState" + pair(state, path));
}

void LinkController::connectionMode(ConnectionMode mode, ConnectionPath path)
{
    add("connectionMode" + pair(mode, path));
}

void LinkController::carPlaySupport(ConnectionCarPlaySupport support, ConnectionPath path)
{
    add("carPlaySupport" + pair(support, path));
}

void LinkController::iAP2LinkCtrlRunLoopAttached() { add("iAP2LinkCtrlRunLoopAttached()"); }

void LinkController::iAP2LinkCtrlRunLoopDetached() { add("iAP2LinkCtrlRunLoopDetached()"); }

void LinkController::processInBoundTraffic(unsigned char* bytes, int length)
{
    std::string hex;
    for (int i = 0; i < length; ++i) {
        char text[3];
        std::snprintf(text, sizeof text, "%02x", bytes[i]);
        hex += text;
    }
    add("processInBoundTraffic(" + hex + ", " + std::to_string(length) + ")");
}

void LinkController::iAP2DisableBluetoothEvent(ConnectionPath path, unsigned char flag, std::string& deviceID)
{
    add("iAP2DisableBluetoothEvent(" + std::to_string(path) + ", " + std::to_string(flag) + ", " + deviceID + ")");
}

std::vector<std::string> recordedCalls()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    return record().calls;
}

void clearRecordedCalls()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    record().calls.clear();
}

IDeviceMonitor* registeredMonitor()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    return record().monitor;
}

} // namespace IAP2
