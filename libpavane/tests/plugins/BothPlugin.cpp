// A media plug-in with both factories.
#include "libpavane/tests/plugins/TestControls.h"

std::shared_ptr<PlatformAudioControl> platformAudioConstruct()
{
    return std::make_shared<TestAudioControl>();
}

std::shared_ptr<PlatformScreenControl> platformScreenConstruct()
{
    return std::make_shared<TestScreenControl>();
}
