#pragma once
// Starts the phone-manager adaptor inside the daemon: makes sure the process's hub exists,
// builds the adaptor frame on queue "APP" and runs it on its thread "qlm_app". The frame
// serves the projection service's phone-manager requests and the daemon's results.
//
//   auto app = std::make_unique<qlm::QlmAppBegin>();   // after the daemon frame runs
//   ...
//   app.reset();                                        // joins and deletes the frame

namespace qlm {

class AppFrame;

class QlmAppBegin {
public:
    QlmAppBegin();
    virtual ~QlmAppBegin();
    QlmAppBegin(const QlmAppBegin&) = delete;
    QlmAppBegin& operator=(const QlmAppBegin&) = delete;

    // The running frame; null when it could not be built (no hub endpoint).
    AppFrame* getFrame() const { return mAppFrame; }

private:
    AppFrame* mAppFrame;
};

} // namespace qlm

// The adaptor's start and stop as plain symbols, for a process that loads this library only
// when it starts its frames (the daemon does so in its start-up pause rather than before main):
// the start makes a QlmAppBegin, the stop deletes it, and the caller needs nothing else of this
// library.
extern "C" qlm::QlmAppBegin* farrow_start_phone_manager_adaptor();
extern "C" void farrow_stop_phone_manager_adaptor(qlm::QlmAppBegin* adaptor);
