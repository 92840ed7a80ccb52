#pragma once

#include <string>

struct AVFrame;

namespace mediasdk {

// Writes a decoded picture (YUV 4:2:0) as an RGB PNG file; false when the picture has another
// layout or the file cannot be written.
bool writePicturePng(const AVFrame& picture, const std::string& path);

} // namespace mediasdk
