#include "platform/iap2service/LinkController.h"

#include <cstdio>
#include <deque>
#include <utility>

namespace IAP2 {

namespace {

// One recorded call, kept as its parts: the text a test reads is made when it reads the calls,
// not at each call, since a session's start makes several calls and a stand-in that formats them
// there charges the caller for work a link controller does not do.
struct Call {
    const char* name;     // "connectionState", or the whole text of a call without arguments
    bool paired = false;  // its arguments are the two numbers
    int32_t first = 0;
    int32_t second = 0;
    std::string text;     // the whole text of a call whose arguments are not two numbers
};

struct Record {
    std::mutex mutex;
    // A deque, so that a call added never moves the ones before it.
    std::deque<Call> calls;
    IDeviceMonitor* monitor = nullptr;
};

Record& record()
{
    static Record* instance = new Record();
    return *instance;
}

void add(Call call)
{
    std::lock_guard<std::mutex> lock(record().mutex);
    record().calls.push_back(std::move(call));
}

void addPair(const char* name, int32_t first, int32_t second)
{
    Call call;
    call.name = name;
    call.paired = true;
    call.first = first;
    call.second = second;
    add(std::move(call));
}

void addText(std::string text)
{
    Call call;
    call.name = nullptr;
    call.text = std::move(text);
    add(std::move(call));
}

std::string textOf(const Call& call)
{
    if (call.name == nullptr) {
        return call.text;
    }
    if (!call.paired) {
        return call.name;
    }
    return std::string(call.name) + "(" + std::to_string(call.first) + ", " + std::to_string(call.second) + ")";
}

} // namespace

void LinkController::initLinkController(ConnectionPath path, void* monitor, HUiPodSupportStatus support)
{
    {
        std::lock_guard<std::mutex> lock(record().mutex);
        record().monitor = static_cast<IDeviceMonitor*>(monitor);
    }
    addPair("initLinkController", path, support);
}

void LinkController::connectionState(ConnectionState state, ConnectionPath path)
{
    addPair("connectionState", state, path);
}

void LinkController::connectionMode(ConnectionMode mode, ConnectionPath path)
{
    addPair("connectionMode", mode, path);
}

void LinkController::carPlaySupport(ConnectionCarPlaySupport support, ConnectionPath path)
{
    addPair("carPlaySupport", support, path);
}

void LinkController::iAP2LinkCtrlRunLoopAttached()
{
    Call call;
    call.name = "iAP2LinkCtrlRunLoopAttached()";
    add(std::move(call));
}

void LinkController::iAP2LinkCtrlRunLoopDetached()
{
    Call call;
    call.name = "iAP2LinkCtrlRunLoopDetached()";
    add(std::move(call));
}

void LinkController::processInBoundTraffic(unsigned char* bytes, int length)
{
    std::string hex;
    for (int i = 0; i < length; ++i) {
        char text[3];
        std::snprintf(text, sizeof text, "%02x", bytes[i]);
        hex += text;
    }
    addText("processInBoundTraffic(" + hex + ", " + std::to_string(length) + ")");
}

void LinkController::iAP2DisableBluetoothEvent(ConnectionPath path, unsigned char flag, std::string& deviceID)
{
    addText("iAP2DisableBluetoothEvent(" + std::to_string(path) + ", " + std::to_string(flag) + ", " + deviceID + ")");
}

std::vector<std::string> recordedCalls()
{
    std::lock_guard<std::mutex> lock(record().mutex);
    std::vector<std::string> texts;
    texts.reserve(record().calls.size());
    for (const Call& call : record().calls) {
        texts.push_back(textOf(call));
    }
    return texts;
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
