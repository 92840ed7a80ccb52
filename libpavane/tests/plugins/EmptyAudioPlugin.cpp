// A media plug-in whose audio factory makes no control.
#include "libpavane/tests/plugins/TestControls.h"

std::shared_ptr<PlatformAudioControl> platformAudioConstruct()
{
    return nullptr;
}

std::shared_ptr<PlatformScreenControl> platformScreenConstruct()
{
    return std::make_shared<TestScreenControl>();
}
