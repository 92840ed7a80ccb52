#pragma once

// The plug-in's debug configuration, read from its file into immutable snapshots.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// The values of the plug-in's debug configuration. Every option counts only when `debug` is on.
struct DebugValues {
    bool debug = false;
    bool mediaSynchronization = false;
    bool printEstimateRate = false;
    std::string dumpFileLocation;
    bool pcmDump = false;
    bool h264Dump = false;
    bool ecnrPcmDump = false;
    bool ecnrDisable = false;
    bool nuanceEcnrDebug = false;
    bool gstLogEnable = false;
    std::string gstLogLevel;
    bool traceTouchNScreen = false;
    int8_t cinemoLogTarget = 0;
    int8_t cinemoLogLevel = 7;
    uint8_t cinemoLogLayout = 0;
    std::string cinemoLogSubset;
    bool cinemoDump = false;
    bool cinemoSwDecode = false;
    bool cinemoResHD = false;
    uint8_t decoderBufferingTest = 0;
    std::string cinemoVideoDevice;
};

// The process's debug configuration, read from an INI file (one "key = value" line per option)
// by the objects that start audio, screen, video and echo cancellation. Readers take a snapshot
// (values()); a re-read replaces the snapshot whole, so a reader never sees half of two reads.
class DebugUtils {
public:
    static std::shared_ptr<DebugUtils> getInstance();
    ~DebugUtils();
    DebugUtils(const DebugUtils&) = delete;
    DebugUtils& operator=(const DebugUtils&) = delete;

    // Reads the file again; never throws. A missing file turns `debug` off; a file that does not
    // parse changes nothing; with `debug` missing or 0 only `debug` changes.
    void readConfig();
    std::shared_ptr<const DebugValues> values() const;

    // The defaults of the two settings below.
    static const char* const kDebugConfigurationFilePath;
    static const char* const kDefaultDumpFilePath;
    // BRAMBLE_DEBUG_CONFIG: the configuration file.
    static std::string configurationFilePath();
    // BRAMBLE_DUMP_DIR: the dump folder when the file names none.
    static std::string defaultDumpFilePath();

private:
    DebugUtils();

    static std::once_flag _onceFlag;
    static std::shared_ptr<DebugUtils> _instance;

    // Guards the pointer, not the values (a snapshot never changes): the audio threads read it,
    // the thread that reloads the debug settings replaces it; a leaf.
    mutable std::mutex mMutex;
    std::shared_ptr<const DebugValues> mValues;
};
