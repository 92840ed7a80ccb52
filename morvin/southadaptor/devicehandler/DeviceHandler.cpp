// The DMSDP device plug-in's fixed answers.

#include "morvin/southadaptor/devicehandler/DeviceHandler.h"

#include <cstring>

namespace {

constexpr int kInvalidArgument = -13;

} // namespace

HesperListenerSlot g_listener{};

int DMSDPGetState(std::int32_t* state)
{
    if (state == nullptr) {
        return kInvalidArgument;
    }
    *state = 1;
    return 0;
}

int DMSDPGetDeviceType(std::int32_t* type)
{
    if (type == nullptr) {
        return kInvalidArgument;
    }
    *type = 4;
    return 0;
}

int DMSDPGetDeviceServiceCapability(std::int32_t* first, std::int32_t* second)
{
    if (first == nullptr || second == nullptr) {
        return kInvalidArgument;
    }
    *first = 23;
    *second = 21;
    return 0;
}

int HesperRegisterListener(const HesperListenerRecord* listener)
{
    std::lock_guard<std::mutex> lock(g_listener.mutex);
    g_listener.record = listener != nullptr ? *listener : HesperListenerRecord{};
    return 0;
}

int DMSDPGetDeviceCustomProps(const void* properties)
{
    if (properties == nullptr) {
        return kInvalidArgument;
    }
    std::uint64_t word = 0;
    std::memcpy(&word, static_cast<const unsigned char*>(properties) + 16, sizeof word);
    return word != 0 ? 0 : kInvalidArgument;
}
