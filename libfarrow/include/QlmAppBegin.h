#pragma once
// Starts the phone-manager adaptor inside the daemon.

namespace qlm {

class AppFrame;

// Starts the phone-manager adaptor inside the daemon: makes sure the process's hub exists,
// builds the adaptor frame on queue "APP" and runs it on its thread "qlm_app". The frame
// serves the projection service's phone-manager requests and the daemon's results.
//
//   auto app = std::make_unique<qlm::QlmAppBegin>();   // after the daemon frame runs
//   ...
//   app.reset();                                        // joins and deletes the frame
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
