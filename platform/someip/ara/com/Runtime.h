#pragma once

#include "platform/someip/ara/com/Types.h"

#include <cstdint>

namespace ara::com::internal {

// The runtime of the SOME/IP binding: the generated proxies' FindService calls come here.
class Runtime {
public:
    // Takes the address of the vehicle services from the settings; repeated calls are harmless.
    static void Init();
    // Asks the vehicle services which instances of the service match the identifier. Answers
    // no handle when the service is not offered or nobody answers in time; throws
    // ara::com::Exception when the vehicle denies the caller the service.
    static ServiceHandleContainer<HandleType> DoFindServicesById(std::uint16_t serviceId,
                                                                 const InstanceIdentifier& instance);
};

} // namespace ara::com::internal
