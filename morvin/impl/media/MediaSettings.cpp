// The media paths' folders from the environment.

#include "morvin/impl/media/MediaSettings.h"

#include "common/Settings.h"
#include "morvin/impl/MorvinLog.h"

#include <pthread.h>
#include <sched.h>

namespace morvin {

// Resolves the media paths' locations by handing a variable name and a default to the settings
// helpers, keeping nothing itself, and switches the calling thread to real-time scheduling.
std::string dumpDirectory()
{
    return zorv::directorySetting("HICAR_DUMP_DIR", "/data/zorv/tolvane/hicar/temp/");
}

std::string videoRuntimeDirectory()
{
    return zorv::setting("HICAR_VIDEO_RUNTIME_DIR", "/run/platform/weston");
}

std::string cinemoPluginDirectory()
{
    return zorv::setting("HICAR_CINEMO_PLUGIN_DIR", "/zorv/app_rw/lib64/cinemo");
}

std::string cinemoLogLevelFile()
{
    return zorv::setting("HICAR_CINEMO_LOG_LEVEL_FILE", "/zorv/app_rw/tolvane/hicar/cinemo_log_level.conf");
}

std::string cinemoDumpFolder()
{
    return zorv::setting("HICAR_CINEMO_DUMP_FOLDER", "/data/hicar");
}

// Acts on the thread that calls it, so the call belongs inside the real-time thread's own body.
void useRealTimePriority()
{
    sched_param param{};
    int policy = 0;
    if (pthread_getschedparam(pthread_self(), &policy, &param) != 0) {
        MLOG(kLogDetail, "Scheduler get Param failed");
        return;
    }
    param.sched_priority = 2;
    // SCHED_RR replaces the policy read above; a refusal leaves the thread scheduled as before.
    if (pthread_setschedparam(pthread_self(), SCHED_RR, &param) != 0) {
        MLOG(kLogDetail, "Scheduler set Priority failed");
    }
}

} // namespace morvin
