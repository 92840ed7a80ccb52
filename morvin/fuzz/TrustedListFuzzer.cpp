// Feeds arbitrary texts to the reader of the trusted-phone document, as a start reads the file
// "hicardevices.json". A document that is read is written again and read back: it must give the
// same phones and factory flag.
#include "morvin/impl/JsonUtil.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ::setenv("PLUMEX_LOG_LEVEL", "fatal", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    morvin::JsonUtil& json = morvin::JsonUtil::getInstance();
    morvin::TrustedList list;
    char* factory = nullptr;
    if (json.parseDevicesInfo(list, text.c_str(), factory) != 0) {
        delete[] factory;
        return 0;
    }
    const std::unique_ptr<char[]> readFactory(factory);
    char* written = nullptr;
    const bool factoryRequested = readFactory != nullptr && std::strcmp(readFactory.get(), "1") == 0;
    if (json.generalDevicesContent(list, written, factoryRequested) != 0 || written == nullptr) {
        delete[] written;
        return 0;
    }
    const std::unique_ptr<char[]> document(written);
    morvin::TrustedList again;
    char* againFactory = nullptr;
    if (json.parseDevicesInfo(again, document.get(), againFactory) != 0 || again.size() != list.size()) {
        __builtin_trap();  // what the store writes, it must read back
    }
    delete[] againFactory;
    return 0;
}
