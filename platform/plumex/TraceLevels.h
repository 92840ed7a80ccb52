#pragma once

// The trace library's levels, as its print call receives them.
namespace plumex {

constexpr int kTraceFatal = 224;
constexpr int kTraceError = 192;
constexpr int kTraceWarning = 160;
constexpr int kTraceInfo = 128;
constexpr int kTraceDefault = 96;
constexpr int kTraceDebug = 64;
constexpr int kTraceVerbose = 32;

} // namespace plumex
