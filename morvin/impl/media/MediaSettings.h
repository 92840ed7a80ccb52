#pragma once

// The media paths' folders, each an environment setting with a default.

#include <string>

namespace morvin {

// The media paths' folders, each an environment setting with the head unit's default; folders
// end with "/".

// HICAR_DUMP_DIR: the diagnostic dump folder; a dump is written only while its trigger ("h264"
// or "pcm") exists in it.
std::string dumpDirectory();
// HICAR_VIDEO_RUNTIME_DIR: the display server's runtime folder that the video output is handed
// (as XDG_RUNTIME_DIR).
std::string videoRuntimeDirectory();
// HICAR_CINEMO_PLUGIN_DIR: the media SDK's plug-in folder.
std::string cinemoPluginDirectory();
// HICAR_CINEMO_LOG_LEVEL_FILE: the file whose first word "VERBOSE" asks for the media SDK's
// full log.
std::string cinemoLogLevelFile();
// HICAR_CINEMO_DUMP_FOLDER: the folder of the media SDK's own dumps.
std::string cinemoDumpFolder();

// Runs the media paths' real-time threads with round-robin priority 2, logging a refusal.
void useRealTimePriority();

} // namespace morvin
