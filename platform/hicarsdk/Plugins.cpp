#include "platform/hicarsdk/Phone.h"
#include "platform/hicarsdk/PluginInterface.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <vector>

// The SDK's side of the head unit's two plug-ins, found as the SDK finds them, by the names of
// their exports at run time: it loads the device plug-in and asks its answers, and takes the
// location handler that is in the process, registering one receiver per sentence slot. Both
// records are read back through Phone.

namespace hicarsdk {
namespace {

// The device plug-in's answers and the location sentences delivered, as lines.
struct PluginState {
    std::mutex mutex;
    std::vector<std::string> deviceAnswers;
    std::vector<std::string> sentences;
};

PluginState& plugins()
{
    static auto* state = new PluginState;  // the delivery thread calls in until process end
    return *state;
}

void noteAnswer(const std::string& line)
{
    std::lock_guard<std::mutex> lock(plugins().mutex);
    plugins().deviceAnswers.push_back(line);
}

template <int Slot>
void receiveSentence(const char* text, std::uint32_t length)
{
    std::lock_guard<std::mutex> lock(plugins().mutex);
    plugins().sentences.push_back(std::to_string(Slot) + " " + std::string(text, length));
}

template <typename Function>
Function symbolOf(void* library, const char* name)
{
    return reinterpret_cast<Function>(dlsym(library, name));
}

void askDevicePlugin()
{
    const char* configured = std::getenv("HICARSDK_DEVICE_PLUGIN");
    const std::string name = configured != nullptr && *configured != '\0' ? configured : "libhesper.so.1";
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        noteAnswer("missing " + name);
        return;
    }
    for (const char* ask : {kDeviceGetState, kDeviceGetType}) {
        const auto function = symbolOf<DeviceGetOne>(library, ask);
        if (function == nullptr) {
            noteAnswer(std::string("missing ") + ask);
            continue;
        }
        // The call comes first: the operands of one expression are evaluated in no set order,
        // and the value is the call's output.
        std::int32_t value = 0;
        const int result = function(&value);
        noteAnswer(std::string(ask) + " " + std::to_string(result) + " " + std::to_string(value));
    }
    if (const auto capability = symbolOf<DeviceGetTwo>(library, kDeviceGetServiceCapability)) {
        std::int32_t first = 0;
        std::int32_t second = 0;
        const int result = capability(&first, &second);
        noteAnswer(std::string(kDeviceGetServiceCapability) + " " + std::to_string(result) + " " + std::to_string(first) + " " +
                   std::to_string(second));
    } else {
        noteAnswer(std::string("missing ") + kDeviceGetServiceCapability);
    }
    const HesperListenerRecord listener{{1, 2}};
    const auto registerListener = symbolOf<DeviceRegisterListener>(library, kDeviceRegisterListener);
    noteAnswer(registerListener == nullptr ? std::string("missing ") + kDeviceRegisterListener
                                           : std::string(kDeviceRegisterListener) + " " +
                                                 std::to_string(registerListener(&listener)));
    // The property record's 8-byte word at offset 16 is set, as the plug-in requires.
    const std::array<std::uint64_t, 3> properties{0, 0, 1};
    const auto customProps = symbolOf<DeviceGetCustomProps>(library, kDeviceGetCustomProps);
    noteAnswer(customProps == nullptr ? std::string("missing ") + kDeviceGetCustomProps
                                      : std::string(kDeviceGetCustomProps) + " " +
                                            std::to_string(customProps(properties.data())));
    // The plug-in stays loaded for the life of the SDK, as its listener does.
}

void takeLocationHandler()
{
    // The engine's library brings the location handler into the process.
    const auto getHandler = symbolOf<GetGpsHandler>(RTLD_DEFAULT, kGetGpsHandler);
    GpsHandlerOps ops{};
    if (getHandler == nullptr || getHandler(&ops) != 0 || ops.registerGPSDataCallback == nullptr) {
        noteAnswer(std::string("missing ") + kGetGpsHandler);
        return;
    }
    static const GpsDataCallbacks receivers{
        {receiveSentence<0>, receiveSentence<1>, receiveSentence<2>, receiveSentence<3>}};
    ops.registerGPSDataCallback(&receivers);
}

} // namespace

void loadPlugins()
{
    static std::once_flag once;
    std::call_once(once, [] {
        askDevicePlugin();
        takeLocationHandler();
    });
}

std::vector<std::string> Phone::devicePluginAnswers()
{
    std::lock_guard<std::mutex> lock(plugins().mutex);
    return plugins().deviceAnswers;
}

std::vector<std::string> Phone::sentences()
{
    std::lock_guard<std::mutex> lock(plugins().mutex);
    return plugins().sentences;
}

} // namespace hicarsdk
