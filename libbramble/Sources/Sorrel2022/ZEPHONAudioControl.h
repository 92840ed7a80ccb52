#pragma once

// The plug-in's audio control, as the framework calls it.

#include "libpavane/Sources/Core/PlatformAudioControl.h"

#include <mutex>

// The plug-in's audio control: at each session start it opens the shared media device (and,
// once per process, the echo canceller's debug interface), at each session end it closes the
// device; both off the session's thread, so that the framework's session callbacks return at
// once. A session's end first waits for the streams its audio threads were last to hold. Mute
// and forced stop act on the stream's engine.
class ZEPHONAudioControl : public PlatformAudioControl {
public:
    ZEPHONAudioControl();
    ~ZEPHONAudioControl() override;

    void handleSessionCreated(void* context) override;
    void handleSessionStarted(void* context) override;
    void handleSessionFinalized(void* context) override;
    void mute(void* audioStream, bool muted) override;
    void stopForcibly(void* audioStream) override;

    // Waits until every open and close of the media device asked for so far has run.
    static void waitForMediaDevice();

    static std::once_flag sOnceFlag;
};
