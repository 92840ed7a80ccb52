// Feeds arbitrary texts to the readers of the phone's JSON data messages: its media data, call
// data and call state, each as the SDK's data callback hands them over (the bytes as sent,
// terminated). The run state's records receive what they find.
#include "morvin/impl/JsonUtil.h"
#include "morvin/impl/SystemRunState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Every dropped document logs a line: the fuzzer's output stays readable.
    ::setenv("PLUMEX_LOG_LEVEL", "fatal", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    morvin::JsonUtil& json = morvin::JsonUtil::getInstance();
    json.phaseMediaData(text.c_str(), text.size());
    json.phaseCallData(text.c_str());
    json.phaseCallState(text.c_str());
    // The records that were read are whole: reading them back touches every field.
    morvin::HicarSystemRunState& run = morvin::HicarSystemRunState::getInstance();
    std::size_t seen = 0;
    run.visitMediaData([&](const HiCar_MediaData& media) { seen += media.name.size() + media.artist.size(); });
    seen += run.getCallData().contactName.size();
    return seen > 0 ? 0 : 0;
}
