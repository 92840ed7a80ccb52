#pragma once
// Recovery of a hub port after an over-current: 30 s after its first pass it switches the port
// on again and checks the over-current attribute 200 ms later, retrying every 700 ms while the
// attribute does not read 0. The switch-ons are capped: after kMaxSwitchOn failed tries the
// port stays off and the over-current stays reported.

#include "qorvant/vorsk/src/items/UItem.h"

#include <string>

namespace qlm::usb {

class UItemOverCurrent : public UItem {
public:
    UItemOverCurrent(std::uint8_t port, UNotifier* notifier, const char* devpath);
    ~UItemOverCurrent() override;
    int Process(const timespec& now, int& remainMs) override;

    const std::string& GetDevPath() const { return m_devpath; }

    static constexpr int kRecoveryMs = 30000;
    static constexpr int kCheckMs = 200;
    static constexpr int kRetryMs = 500;
    static constexpr int kMaxSwitchOn = 10;

private:
    std::string MakeOCPath() const;
    std::int32_t GetOverCurrent();
    void RecoverySwitchOn();
    bool Elapsed(const timespec& now, int& remainMs, int durationMs, const char* step);

    std::int32_t m_over_current = -1;
    std::string m_oc_path;
    std::string m_devpath;
    int m_switch_ons = 0;
    bool m_given_up = false;
};

} // namespace qlm::usb
