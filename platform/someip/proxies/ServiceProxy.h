#pragma once

#include "platform/someip/ara/com/ProxyBase.h"
#include "platform/someip/ara/com/Runtime.h"

#include <cstdint>

namespace someip {

// What a generated proxy of one vehicle service adds to the proxy base: its service id and the
// static find, which starts the runtime and asks it for the instances.
template <std::uint16_t ServiceId>
class ServiceProxy : public ara::com::internal::ProxyBase {
public:
    static constexpr std::uint16_t kServiceId = ServiceId;
    using HandleType = ara::com::HandleType;

    static ara::com::ServiceHandleContainer<HandleType> FindService(ara::com::InstanceIdentifier instance)
    {
        ara::com::internal::Runtime::Init();
        return ara::com::internal::Runtime::DoFindServicesById(kServiceId, instance);
    }

    explicit ServiceProxy(const HandleType& handle) : ProxyBase(handle) {}
};

} // namespace someip
