#pragma once
// Pause before each new registerMe after a failed one: it starts short and doubles up to a
// cap, so a daemon that keeps refusing is not called in a busy loop. The first pause and the
// cap are the settings QLML_REGISTER_RETRY_MS (100 ms) and QLML_REGISTER_RETRY_MAX_MS
// (5000 ms).

namespace qlml {

class RegisterBackoff {
public:
    // The next pause in milliseconds.
    unsigned next();
    void reset() { mNextMs = 0; }

private:
    unsigned mNextMs = 0;
};

} // namespace qlml
