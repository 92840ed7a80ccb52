#pragma once

#include "platform/mediasdk/iap/CinemoIAP.h"

#include <string>
#include <utility>

namespace mediasdk {

// A text the iAP engine hands out (a metadata value, a path).
class TextValue : public CinemoRefCounted<ICinemoString> {
public:
    explicit TextValue(std::string text) : mText(std::move(text)) {}
    const char* Text() override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace mediasdk
