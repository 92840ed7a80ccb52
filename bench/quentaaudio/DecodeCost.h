#pragma once

// A measurement's cost in the library's SBC decode job (bench/InjectedCost.h): libsbc's
// `sbc_decode`, which the stack kit calls for each frame it decodes on the adaptation layer's
// job-queue thread, is taken over in this program (DecodeCost.cpp) and spends the cost before
// each frame while a case has armed it. The bare sides call the same function in this program,
// so each thread that decodes for a bare side says so, and is left without it.
namespace zorv::bench {

// Arms the cost for the scope's life: only the case that creates one sees it.
class DecodeCostArmed {
public:
    DecodeCostArmed();
    ~DecodeCostArmed();
    DecodeCostArmed(const DecodeCostArmed&) = delete;
    DecodeCostArmed& operator=(const DecodeCostArmed&) = delete;
};

// Marks the calling thread as a bare side's decoder for the scope's life.
class BareDecodingThread {
public:
    BareDecodingThread();
    ~BareDecodingThread();
    BareDecodingThread(const BareDecodingThread&) = delete;
    BareDecodingThread& operator=(const BareDecodingThread&) = delete;
};

} // namespace zorv::bench
