// The media plug-in's log categories.

#include "libbramble/Sources/Sorrel2022/SorrelLog.h"

// Each variable is defined once here for the extern declarations. AUDIOLOG and SCREENLOG use the
// first two; PCMDumpUtils passes its category to printULog directly.
LogCategory gLogCategory_SorrelAudio = AIRPLAY_LOG_CATEGORY_INIT("SorrelAudio", kLogLevelVerbose);
LogCategory gLogCategory_SorrelScreen = AIRPLAY_LOG_CATEGORY_INIT("SorrelScreen", kLogLevelVerbose);
LogCategory gLogCategory_CarPlayMediaDebug = AIRPLAY_LOG_CATEGORY_INIT("CarPlayMediaDebug", kLogLevelVerbose);
LogCategory gLogCategory_PCMDumpUtils = AIRPLAY_LOG_CATEGORY_INIT("PCMDumpUtils", kLogLevelVerbose);
