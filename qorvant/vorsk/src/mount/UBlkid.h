#pragma once
// Label, UUID and file-system type of a block device, from the blkid tool.

#include <optional>
#include <string>

namespace qlm::usb {

// Label, UUID and file-system type of a block device, as the blkid tool reports them in its
// export format (one KEY=value per line). The tool runs without a shell and within a time
// limit.
class UBlkID {
public:
    void UpdateVolid(const char* devnode);
    // Takes the LABEL, UUID and TYPE lines of the tool's output; other keys (PARTLABEL,
    // PARTUUID, PTTYPE, SEC_TYPE ...) are not mistaken for them. A key that is not there
    // leaves its value.
    void ParseBuf(const std::string& text);

    const std::optional<std::string>& GetLabel() const { return m_label; }
    const std::optional<std::string>& GetUuid() const { return m_uuid; }
    const std::optional<std::string>& GetType() const { return m_type; }

private:
    std::optional<std::string> m_label;
    std::optional<std::string> m_uuid;
    std::optional<std::string> m_type;
};

} // namespace qlm::usb
