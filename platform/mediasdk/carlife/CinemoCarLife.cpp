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

std::string orNull(const char* text)
{
    return text == nullptr ? std::string("<null>") : std::string(text);
}

std::string navArgs(const CinemoCarLifeNavDataSubscription& subscription)
{
    std::string args = "length=" + std::to_string(subscription.length);
    const uint32_t count = subscription.entries == nullptr ? 0 : subscription.length / sizeof(CinemoCarLifeNavModule);
    for (uint32_t index = 0; index < count; ++index) {
        args += " module=" + std::to_string(subscription.entries[index].module) +
                " supported=" + std::to_string(subscription.entries[index].supported);
    }
    return args;
}

class CarLifeBluetooth : public CinemoRefCounted<ICinemoCarLifeBluetooth> {
public:
    CinemoError SendBTPairInfo(const CinemoCarLifeBTPairInfo& info) override
    {
        return StandIn::instance().record("CarLifeBluetooth.SendBTPairInfo",
                                          "address=" + orNull(info.address) + " name=" + orNull(info.name) +
                                              " status=" + std::to_string(info.status));
    }
    CinemoError SendBTHFPIndication(const CinemoCarLifeBTHFPIndication& indication) override
    {
        return StandIn::instance().record("CarLifeBluetooth.SendBTHFPIndication",
                                          "type=" + std::to_string(indication.type) +
                                              " address=" + orNull(indication.address));
    }
    CinemoError SendBTHFPConnectionStatus(const CinemoCarLifeBTHFPConnection& status) override
    {
        return StandIn::instance().record("CarLifeBluetooth.SendBTHFPConnectionStatus",
                                          "status=" + std::to_string(status.status) +
                                              " address=" + orNull(status.address) + " name=" + orNull(status.name));
    }
    CinemoError SendBTHFPResponse(const CinemoCarLifeBTHFPResponse& response) override
    {
        return StandIn::instance().record("CarLifeBluetooth.SendBTHFPResponse",
                                          "status=" + std::to_string(response.status) +
                                              " command=" + std::to_string(response.command) +
                                              " value=" + std::to_string(response.value));
    }
    CinemoError SendBTHFPStatusResponse(const CinemoCarLifeBTHFPStatusResponse& response) override
    {
        return StandIn::instance().record("CarLifeBluetooth.SendBTHFPStatusResponse",
                                          "mute=" + std::to_string(response.mute) +
                                              " type=" + std::to_string(response.type));
    }
    CinemoError SendBTStartIdentifyReq(const char* address) override
    {
        return StandIn::instance().record("CarLifeBluetooth.SendBTStartIdentifyReq", "address=" + orNull(address));
    }
};

class CarLifeInput : public CinemoRefCounted<ICinemoCarLifeInput> {
public:
    CinemoError SendTouch(uint32_t action, uint32_t x, uint32_t y) override
    {
        return StandIn::instance().record("CarLifeInput.SendTouch", "action=" + std::to_string(action) +
                                                                        " x=" + std::to_string(x) +
                                                                        " y=" + std::to_string(y));
    }
    CinemoError SendMultiTouch(uint32_t action, uint32_t x1, uint32_t y1, uint32_t x2, uint32_t y2) override
    {
        return StandIn::instance().record(
            "CarLifeInput.SendMultiTouch", "action=" + std::to_string(action) + " x1=" + std::to_string(x1) +
                                               " y1=" + std::to_string(y1) + " x2=" + std::to_string(x2) +
                                               " y2=" + std::to_string(y2));
    }
    CinemoError SendKey(int32_t code) override
    {
        return StandIn::instance().record("CarLifeInput.SendKey", "code=" + std::to_string(code));
    }
};

class CarLifeNavigation : public CinemoRefCounted<ICinemoCarLifeNavigation> {
public:
    CinemoError Subscribe(const CinemoCarLifeNavDataSubscription& subscription) override
    {
        return StandIn::instance().record("CarLifeNavigation.Subscribe", navArgs(subscription));
    }
    CinemoError Start(const CinemoCarLifeNavDataSubscription& subscription) override
    {
        return StandIn::instance().record("CarLifeNavigation.Start", navArgs(subscription));
    }
    CinemoError Stop(const CinemoCarLifeNavDataSubscription& subscription) override
    {
        return StandIn::instance().record("CarLifeNavigation.Stop", navArgs(subscription));
    }
};

class CarLifeSensor : public CinemoRefCounted<ICinemoCarLifeSensor> {
public:
    CinemoError SendGPSInfo(const CinemoCarLifeGPSInfo& info) override
    {
        return StandIn::instance().record(
            "CarLifeSensor.SendGPSInfo",
            "antenna=" + std::to_string(info.antennaState) + " latitude=" + std::to_string(info.latitude) +
                " longitude=" + std::to_string(info.longitude) + " height=" + std::to_string(info.height) +
                " speed=" + std::to_string(info.speed) + " heading=" + std::to_string(info.heading) +
                " used=" + std::to_string(info.satsUsed) + " visible=" + std::to_string(info.satsVisible));
    }
    CinemoError SendVehicleSpeed(int32_t speed, uint64_t) override
    {
        return StandIn::instance().record("CarLifeSensor.SendVehicleSpeed", "speed=" + std::to_string(speed));
    }
    CinemoError SendSubscriptionReply(const CinemoCarLifeSensorEntry* entries, uint32_t count) override
    {
        std::string args = "count=" + std::to_string(count);
        for (uint32_t index = 0; entries != nullptr && index < count; ++index) {
            args += " " + std::to_string(entries[index].module) + ":" + std::to_string(entries[index].supported) + ":" +
                    std::to_string(entries[index].frequency);
        }
        return StandIn::instance().record("CarLifeSensor.SendSubscriptionReply", args);
    }
};

// The engine records every call; what the phone does comes from the test through the stand-in's
// registered callback record.
class CarLifeEngine : public CinemoRefCounted<ICinemoCarLife> {
public:
    // The Bluetooth, input, navigation and sensor interfaces; each query gives a new object.
    CinemoError QueryInterface(void** out, CinemoInterfaceId id) override
    {
        *out = nullptr;
        CinemoError result = StandIn::instance().record("CarLife.QueryInterface", "iid=" + std::to_string(id));
        if (result != CinemoNoError) {
            return result;
        }
        switch (id) {
        case CINEMO_IID_CARLIFE_BLUETOOTH:
            *out = static_cast<ICinemoCarLifeBluetooth*>(new CarLifeBluetooth());
            break;
        case CINEMO_IID_CARLIFE_INPUT:
            *out = static_cast<ICinemoCarLifeInput*>(new CarLifeInput());
            break;
        case CINEMO_IID_CARLIFE_NAVIGATION:
            *out = static_cast<ICinemoCarLifeNavigation*>(new CarLifeNavigation());
            break;
        case CINEMO_IID_CARLIFE_SENSOR:
            *out = static_cast<ICinemoCarLifeSensor*>(new CarLifeSensor());
            break;
        default:
            result = CinemoErrorNoInterface;
            break;
        }
        return result;
    }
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
