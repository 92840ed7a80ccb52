/*
 * Answers the engine's SDK calls from one state behind a mutex, which a test sets and reads
 * through Phone's static methods. Each extern "C" function records its call before it does
 * anything else. In the other direction, Phone's delivery methods call the functions of the
 * listener table that the engine registered. They hold an EngineCall meanwhile, which copies the
 * table and counts the call, so engine code runs without the mutex held. Nothing is delivered
 * before HiCarRegisterListener, and HiCarRelease ends delivery until the next registration.
 */
#include "platform/hicarsdk/HiCarSdk.h"
#include "platform/hicarsdk/Phone.h"
#include "platform/hicarsdk/TransportDrivers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <optional>

namespace hicarsdk {
namespace {

constexpr const char* kDefaultVersion = "HiCarSDK 1.0.0";

// What the SDK holds: the engine's tables, the answers the test chose and the calls so far.
struct SdkState {
    // Guards the fields below and also keeps the lines of the call log whole. It is not recursive:
    // code that holds it must not call record() or a Phone method that locks.
    std::mutex mutex;
    std::vector<SdkCall> calls;
    std::vector<TrustPhoneInfo> trusted;
    int connectionType = 0;
    // No value is itself an answer: HiCarGetSdkVersion then returns null.
    std::optional<std::string> version = std::string(kDefaultVersion);
    bool objectsAvailable = true;
    bool initialised = false;
    CarConfig config{};
    HiCarListener listener{};
    bool listenerRegistered = false;
    // Calls into the engine's table under way; a release waits until none is left, as the
    // engine's callbacks must not run once HiCarRelease has returned.
    int callsIntoEngine = 0;
    std::condition_variable engineCallsDone;
};

SdkState& sdk()
{
    static SdkState* state = new SdkState;  // lives to process end: SDK threads may still call
    return *state;
}

// Only the address matters, as the handle that the engine passes back; the value is not read.
int gHandleObject = 0;

// HICARSDK_CALL_LOG names a file that receives the name and type of every call, one line each,
// so that a test reads what the engine called after its process has ended.
void appendToCallLog(const std::string& name, int type)
{
    const char* path = std::getenv("HICARSDK_CALL_LOG");
    // Unset and empty both switch the log off.
    if (path == nullptr || *path == '\0') {
        return;
    }
    // Opened for each call, so a line is in the file even if the process ends abruptly afterwards.
    // O_APPEND puts each write at the end, which lets several processes share one file.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    // Posting an event of type 4 gives "HiCarPostEvent 4"; the bytes passed are kept in memory
    // only.
    const std::string line = name + " " + std::to_string(type) + "\n";
    const ssize_t written = ::write(fd, line.data(), line.size());
    (void)written;  // a test that misses a line sees it; the SDK goes on
    ::close(fd);
}

// Takes the mutex itself, so the SDK functions call it before they lock.
void record(const std::string& name, int type = 0, const void* data = nullptr, std::uint32_t length = 0)
{
    SdkState& state = sdk();
    std::lock_guard<std::mutex> lock(state.mutex);
    // The bytes are copied, so the record outlives the caller's buffer, and the explicit length
    // keeps zero bytes inside the data. Null data gives an empty text whatever the length.
    state.calls.push_back({name, type, data != nullptr ? std::string(static_cast<const char*>(data), length) : ""});
    appendToCallLog(name, type);
}

// The registered listener table, copied so that a call into the engine runs without the lock,
// and counted as under way until the holder goes.
class EngineCall {
public:
    // Copying and counting happen under one lock. HiCarRelease therefore either sees this call in
    // the count and waits for it, or has cleared the flag first and this object stays empty.
    EngineCall()
    {
        SdkState& state = sdk();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.listenerRegistered) {
            mTable = state.listener;
            ++state.callsIntoEngine;
        }
    }
    ~EngineCall()
    {
        // The table is present exactly when the constructor counted, so an empty holder must not
        // lower the count.
        if (!mTable) {
            return;
        }
        SdkState& state = sdk();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (--state.callsIntoEngine == 0) {
            state.engineCallsDone.notify_all();
        }
    }
    // A copy would lower the count twice for one increase.
    EngineCall(const EngineCall&) = delete;
    EngineCall& operator=(const EngineCall&) = delete;
    const std::optional<HiCarListener>& table() const { return mTable; }

private:
    std::optional<HiCarListener> mTable;
};

} // namespace

std::vector<SdkCall> Phone::calls()
{
    std::lock_guard<std::mutex> lock(sdk().mutex);
    return sdk().calls;
}

std::vector<SdkCall> Phone::callsOf(const std::string& name)
{
    std::vector<SdkCall> selected;
    // calls() returns a copy made under the lock, so the filter runs without it and keeps the
    // order of the calls.
    for (const SdkCall& call : calls()) {
        if (call.name == name) {
            selected.push_back(call);
        }
    }
    return selected;
}

void Phone::reset()
{
    SdkState& state = sdk();
    std::lock_guard<std::mutex> lock(state.mutex);
    // callsIntoEngine has to stay out of the reset, since calls under way still lower it when they
    // end.
    state.calls.clear();
    state.trusted.clear();
    state.connectionType = 0;
    state.version = std::string(kDefaultVersion);
    state.objectsAvailable = true;
}

void Phone::setTrustedPhones(const std::vector<TrustPhoneInfo>& phones)
{
    std::lock_guard<std::mutex> lock(sdk().mutex);
    sdk().trusted = phones;
}

TrustPhoneInfo Phone::trustedPhone(const std::string& id, const std::string& name, const std::string& btMac,
                                   bool connected)
{
    TrustPhoneInfo phone{};
    // An id may fill all 128 bytes, without a terminator. Name and MAC give up their last byte,
    // which stays zero from the initialisation: a name of 300 bytes is cut to 255.
    phone.idLength = static_cast<std::uint32_t>(std::min(id.size(), sizeof phone.id));
    std::memcpy(phone.id, id.data(), phone.idLength);
    phone.nameLength = static_cast<std::uint32_t>(std::min(name.size(), sizeof phone.name - 1));
    std::memcpy(phone.name, name.data(), phone.nameLength);
    phone.btMacLength = static_cast<std::uint32_t>(std::min(btMac.size(), sizeof phone.btMac - 1));
    std::memcpy(phone.btMac, btMac.data(), phone.btMacLength);
    // A fixed time, so equal arguments give equal records.
    phone.lastConnectTime = 1700000000;
    phone.connectStatus = connected ? 1 : 0;
    return phone;
}

void Phone::setConnectionType(int type)
{
    std::lock_guard<std::mutex> lock(sdk().mutex);
    sdk().connectionType = type;
}

void Phone::setVersion(const char* version)
{
    std::lock_guard<std::mutex> lock(sdk().mutex);
    // Null is tested first because a std::string must not be built from it.
    sdk().version = version != nullptr ? std::optional<std::string>(version) : std::nullopt;
}

void Phone::setObjectsAvailable(bool available)
{
    std::lock_guard<std::mutex> lock(sdk().mutex);
    sdk().objectsAvailable = available;
}

bool Phone::deviceChange(int state, const std::string& deviceId, int errorCode)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->deviceChange == nullptr) {
        return false;
    }
    // Runs on the caller's thread with the mutex free, so the engine may call SDK functions from
    // inside its callback.
    table->deviceChange(deviceId.c_str(), static_cast<std::uint32_t>(deviceId.size()), state, errorCode);
    return true;
}

bool Phone::serviceChange(int state)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->deviceServiceChange == nullptr) {
        return false;
    }
    table->deviceServiceChange("", 0, state);
    return true;
}

bool Phone::data(int dataType, const std::string& text, const std::string& deviceId)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->dataReceive == nullptr) {
        return false;
    }
    table->dataReceive(deviceId.c_str(), static_cast<std::uint32_t>(deviceId.size()), dataType, text.data(),
                       static_cast<std::uint32_t>(text.size()));
    return true;
}

bool Phone::videoFrame(const std::string& bytes, std::uint64_t timestamp)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->getVideoData == nullptr) {
        return false;
    }
    // The engine's result is dropped: true says that the frame was handed over, not that it was
    // accepted.
    table->getVideoData(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                        timestamp, 0, nullptr);
    return true;
}

std::optional<std::int32_t> Phone::writeSecureFile(const std::string& name, const std::string& bytes)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->writeSecureFile == nullptr) {
        // No value means that no function was there to call, which keeps it apart from any code
        // the engine returns.
        return std::nullopt;
    }
    return table->writeSecureFile(name.c_str(), static_cast<std::uint32_t>(name.size()),
                                  reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                  static_cast<std::uint32_t>(bytes.size()));
}

std::optional<std::int32_t> Phone::readSecureFile(const std::string& name, std::string& bytes)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->getSecureFileSize == nullptr || table->readSecureFile == nullptr) {
        return std::nullopt;
    }
    // As the SDK does: the size first, then a buffer of that size.
    const std::int32_t size = table->getSecureFileSize(name.c_str());
    // A negative size is the engine's error code; it is passed on and the caller's bytes stay as
    // they were.
    if (size < 0) {
        return size;
    }
    bytes.assign(static_cast<std::size_t>(size), '\0');
    const std::int32_t result =
        table->readSecureFile(name.c_str(), static_cast<std::uint32_t>(name.size()),
                              reinterpret_cast<std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(size));
    // With a size of 10, a result of 4 leaves 4 bytes, a result of 12 leaves 10, and a negative
    // result leaves none but is still returned.
    bytes.resize(result > 0 ? std::min(static_cast<std::size_t>(result), bytes.size()) : 0);
    return result;
}

std::optional<std::int32_t> Phone::removeSecureFile(const std::string& name)
{
    const EngineCall call;
    const std::optional<HiCarListener>& table = call.table();
    if (!table || table->removeSecureFile == nullptr) {
        return std::nullopt;
    }
    return table->removeSecureFile(name.c_str());
}

void Phone::usbLink(std::string& ip, std::int32_t& port)
{
    const char* setIp = std::getenv("HICARSDK_USB_IP");
    const char* setPort = std::getenv("HICARSDK_USB_PORT");
    ip = setIp != nullptr && setIp[0] != '\0' ? setIp : "192.168.1.1";
    // The default stands in only for an unset or empty variable; text that does not start with a
    // number gives port 0.
    port = setPort != nullptr && setPort[0] != '\0' ? std::atoi(setPort) : 8080;
}

bool Phone::initialised(CarConfig& config)
{
    std::lock_guard<std::mutex> lock(sdk().mutex);
    // Filled in either case: all zero before the first configuration, and the last one still after
    // HiCarRelease. Its pointers lead to the engine's own texts.
    config = sdk().config;
    return sdk().initialised;
}

void* Phone::handle()
{
    return &gHandleObject;
}

} // namespace hicarsdk

using hicarsdk::Phone;
using hicarsdk::record;
using hicarsdk::sdk;

extern "C" {

int HiCarInit(const CarConfig* config, const HiCarLogTable* log)
{
    record("HiCarInit");
    {
        // The lock ends with this block, because the log sink and the steps below may run engine
        // code that calls the SDK again.
        std::lock_guard<std::mutex> lock(sdk().mutex);
        sdk().initialised = config != nullptr;
        if (config != nullptr) {
            sdk().config = *config;  // the texts it points to stay the engine's
        }
    }
    if (log != nullptr && log->logInfo != nullptr) {
        // The sink receives the format and its argument apart and has to join them itself, here to
        // "started with 4 log sinks".
        log->logInfo("HiCarSDK", "init", "started with %d log sinks", 4);
    }
    // The SDK brings up its USB transport with the head unit's address on the phone's link.
    std::string ip;
    std::int32_t port = 0;
    Phone::usbLink(ip, port);
    hicarsdk::TransportDrivers::startUsb(ip, port);
    hicarsdk::loadPlugins();
    hicarsdk::startControlSocketFromEnvironment();
    // A null configuration changes the answer to -1, but the start-up steps above have run all the
    // same.
    return config != nullptr ? 0 : -1;
}

int HiCarRegisterListener(const HiCarListener* listener)
{
    record("HiCarRegisterListener");
    if (listener == nullptr) {
        return -1;
    }
    {
        std::lock_guard<std::mutex> lock(sdk().mutex);
        // The table is copied, so later deliveries don't need the caller's struct. A second
        // registration replaces the first, while calls under way finish with their own copy.
        sdk().listener = *listener;
        sdk().listenerRegistered = true;
    }
    // Called after the table is stored and the lock is released, so the engine can use the handle
    // for SDK calls at once.
    if (listener->getHandle != nullptr) {
        listener->getHandle(hicarsdk::Phone::handle());
    }
    return 0;
}

int HiCarPostEvent(void* handle, int type, const void* data, std::uint32_t length)
{
    record("HiCarPostEvent", type, data, length);
    if (type == HICAR_EVENT_REMOTE_CONTROL) {
        // The object must come from the malloc family, as HiCarNewObject's do, and the caller must
        // not touch it afterwards. record() has copied its bytes by now. It is freed even when the
        // handle is wrong; events of other types stay the caller's.
        std::free(const_cast<void*>(data));  // the SDK owns a posted object
    }
    return handle == hicarsdk::Phone::handle() ? 0 : -1;
}

void* HiCarNewObject(void* handle, int kind, std::uint32_t size)
{
    record("HiCarNewObject", kind);
    std::lock_guard<std::mutex> lock(sdk().mutex);
    if (handle != hicarsdk::Phone::handle() || !sdk().objectsAvailable) {
        return nullptr;
    }
    // The object is zeroed and belongs to the caller until it is posted as a remote-control event.
    return std::calloc(1, size);
}

int HiCarSendData(void* handle, int dataType, const void* data, std::uint32_t length)
{
    record("HiCarSendData", dataType, data, length);
    return handle == hicarsdk::Phone::handle() ? 0 : -1;
}

// The three projection calls keep no state and ignore the handle, so a stop without a start also
// answers 0.
int HiCarStartProjection(void*)
{
    record("HiCarStartProjection");
    return 0;
}

int HiCarPauseProjection(void*)
{
    record("HiCarPauseProjection");
    return 0;
}

int HiCarStopProjection(void*)
{
    record("HiCarStopProjection");
    return 0;
}

int HiCarGetTrustDeviceList(TrustPhoneInfo* list, std::uint32_t capacity)
{
    record("HiCarGetTrustDeviceList", static_cast<int>(capacity));
    std::lock_guard<std::mutex> lock(sdk().mutex);
    // With three trusted phones and a capacity of 2, the first two are copied and the answer is 2.
    const std::uint32_t count = std::min<std::uint32_t>(capacity, static_cast<std::uint32_t>(sdk().trusted.size()));
    if (list == nullptr) {
        return 0;
    }
    std::copy_n(sdk().trusted.begin(), count, list);
    return static_cast<int>(count);
}

int HiCarDeleteTrustDevice(const std::uint8_t* id, std::uint32_t length)
{
    record("HiCarDeleteTrustDevice", 0, id, length);
    std::lock_guard<std::mutex> lock(sdk().mutex);
    std::vector<TrustPhoneInfo>& trusted = sdk().trusted;
    trusted.erase(std::remove_if(trusted.begin(), trusted.end(),
                                 [&](const TrustPhoneInfo& phone) {
                                     // Lengths are compared first, so "phone-1" (7 bytes) does not
                                     // delete "phone-10" (8 bytes). Every record with the id goes,
                                     // and an unknown id still answers 0.
                                     return phone.idLength == length && std::memcmp(phone.id, id, length) == 0;
                                 }),
                  trusted.end());
    return 0;
}

// Only recorded: the engine hears of a disconnection when the test sends it through
// Phone::deviceChange.
int HiCarDisconnectDevice(const std::uint8_t* id, std::uint32_t length)
{
    record("HiCarDisconnectDevice", 0, id, length);
    return 0;
}

int HiCarGetConnectionType(void*)
{
    record("HiCarGetConnectionType");
    std::lock_guard<std::mutex> lock(sdk().mutex);
    return sdk().connectionType;
}

const char* HiCarGetSdkVersion(void*)
{
    record("HiCarGetSdkVersion");
    std::lock_guard<std::mutex> lock(sdk().mutex);
    // The pointer leads into the stored text and holds only until setVersion or reset replaces it.
    return sdk().version ? sdk().version->c_str() : nullptr;
}

int HiCarRelease()
{
    record("HiCarRelease");
    // The engine's table is forgotten, and the calls into it under way end first.
    std::unique_lock<std::mutex> lock(sdk().mutex);
    sdk().initialised = false;
    // Cleared before the wait, so no new call can be counted while the old ones drain.
    sdk().listenerRegistered = false;
    // The wait gives up the mutex, which ending calls need to lower the count. A callback must not
    // call HiCarRelease itself, as its own count would keep the wait from ending.
    sdk().engineCallsDone.wait(lock, [] { return sdk().callsIntoEngine == 0; });
    return 0;
}

} // extern "C"
