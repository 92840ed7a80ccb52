#pragma once

// The readiness notice to systemd.

namespace zorv {

// sd_notify(0, state) of libsystemd: what it returns, or -ELIBACC when the library cannot be
// opened.
int notifySystemd(const char* state);

} // namespace zorv
