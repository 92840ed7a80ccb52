#pragma once

#include <cstddef>

// A measurement's cost in the iAP2 switch (bench/InjectedCost.h): libc's `send`, which the
// switch's receiving thread ("Whorl") calls for what it forwards to a client, is taken over in
// the switch's benchmark programs (SwitchCost.cpp) and, while a case has armed it, spends the
// cost of one message for each message's worth of bytes that thread's sends took, once they have
// taken them. So a message split over several sends, or held in the switch's outbox and sent
// later, costs once in all; the bare relays and the benchmark's own ends send from threads of
// other names and are left without it.
namespace zorv::bench {

// Arms the cost for the scope's life, for messages of `messageBytes` (header and body).
class SwitchCostArmed {
public:
    explicit SwitchCostArmed(std::size_t messageBytes);
    ~SwitchCostArmed();
    SwitchCostArmed(const SwitchCostArmed&) = delete;
    SwitchCostArmed& operator=(const SwitchCostArmed&) = delete;
};

} // namespace zorv::bench
