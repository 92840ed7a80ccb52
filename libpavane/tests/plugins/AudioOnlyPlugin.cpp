// A media plug-in with an audio factory only.
#include "libpavane/tests/plugins/TestControls.h"

std::shared_ptr<PlatformAudioControl> platformAudioConstruct()
{
    return std::make_shared<TestAudioControl>();
}
