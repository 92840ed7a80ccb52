#pragma once

#include <atomic>
#include <cstdint>

namespace zorv::bench {

// Where a sender's process, with the emit clock preloaded (EmitClock.cpp), records its notice
// emissions for the measuring process: a file of this record, mapped by both. `lastNs` is the
// steady clock's reading (CLOCK_MONOTONIC, the same in every process) when the last emission
// returned, `emitted` how many have; `firstNs` the reading when the first emission after the
// measuring process cleared it returned.
struct NoticeEmitRecord {
    std::atomic<std::uint64_t> emitted;
    std::atomic<std::int64_t> lastNs;
    std::atomic<std::int64_t> firstNs;
};

// The setting that names the record's file to the preloaded emit clock.
constexpr const char* kNoticeEmitRecordSetting = "ZORV_BENCH_EMIT_RECORD";

} // namespace zorv::bench
