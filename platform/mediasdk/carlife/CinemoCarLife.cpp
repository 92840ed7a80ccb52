#include "platform/mediasdk/StandIn.h"
#include "platform/mediasdk/carlife/CinemoCarLife.h"

#include <cstring>
#include <string>

namespace {

using mediasdk::StandIn;

std::string deviceArgs(const CinemoAudioDevice& device)
{
    return "name=" + std::string(device.name, strnlen(device.name, sizeof(device.name))) +
           " number=" + std::to_string(device.number) + " gain=" + std::to_string(device.gain);
}

// The engine records every call; what the phone does comes from the test through the stand-in's
// registered callback record.
class CarLifeEngine : public CinemoRefCounted<ICinemoCarLife> {
public:
    CinemoError SetMetapool(ICinemoMetapool*) override { return StandIn::instance().record("CarLife.SetMetapool", ""); }
    CinemoError RegisterCallbacks(const CinemoCarLifeCallbacks* callbacks, void* context) override
    {
        const CinemoError result = StandIn::instance().record("CarLife.RegisterCallbacks", "");
        if (result == CinemoNoError) {
            StandIn::instance().setCallbacks(callbacks, context);
        }
        return result;
    }
    CinemoError Connect(const char* url) override
    {
        return StandIn::instance().record("CarLife.Connect", url == nullptr ? "<null>" : url);
    }
    CinemoError VideoEncoderCommand(int32_t command) override
    {
        return StandIn::instance().record("CarLife.VideoEncoderCommand", std::to_string(command));
    }
    CinemoError SetAudioOutput(int32_t stream, const CinemoAudioDevice& device) override
    {
        return StandIn::instance().record("CarLife.SetAudioOutput",
                                          "stream=" + std::to_string(stream) + " " + deviceArgs(device));
    }
    CinemoError SetAudioCapture(const CinemoAudioDevice& device) override
    {
        return StandIn::instance().record("CarLife.SetAudioCapture", deviceArgs(device));
    }
    CinemoError LaunchView(int32_t mode) override
    {
        return StandIn::instance().record("CarLife.LaunchView", std::to_string(mode));
    }
    CinemoError GoToForeground() override { return StandIn::instance().record("CarLife.GoToForeground", ""); }
    CinemoError ModuleStatus(int32_t module, int32_t status) override
    {
        return StandIn::instance().record("CarLife.ModuleStatus",
                                          "module=" + std::to_string(module) + " status=" + std::to_string(status));
    }
};

} // namespace

CinemoError CinemoCreateCarLife(ICinemoCarLife** out)
{
    const CinemoError result = StandIn::instance().record("CinemoCreateCarLife", "");
    *out = result == CinemoNoError ? new CarLifeEngine() : nullptr;
    return result;
}
