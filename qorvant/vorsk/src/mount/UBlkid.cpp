// Label, UUID and file-system type of a block device, from the blkid tool.
#include "qorvant/vorsk/src/mount/UBlkid.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UPaths.h"

#include <sstream>

namespace qlm::usb {

namespace {

// The export format escapes unsafe characters with a backslash.
std::string unescape(const std::string& value)
{
    std::string result;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\\' && i + 1 < value.size()) {
            ++i;
        }
        result.push_back(value[i]);
    }
    return result;
}

} // namespace

void UBlkID::UpdateVolid(const char* devnode)
{
    if (devnode == nullptr) {
        return;
    }
    ULOG(kLogLife, "devpath:%s", devnode);
    std::string output;
    const int status = USpawn::RunCapture({UPaths::Blkid(), "-o", "export", devnode}, UPaths::BlkidTimeoutMs(), output);
    if (status == -1) {
        return;
    }
    ParseBuf(output);
}

void UBlkID::ParseBuf(const std::string& text)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = unescape(line.substr(equals + 1));
        std::optional<std::string>* slot = key == "LABEL" ? &m_label : key == "UUID" ? &m_uuid : key == "TYPE" ? &m_type : nullptr;
        if (slot != nullptr) {
            *slot = value.empty() ? std::nullopt : std::optional<std::string>(value);
            ULOG(kLogDetail, "pos:[%s]", line.c_str());
        }
    }
}

} // namespace qlm::usb
