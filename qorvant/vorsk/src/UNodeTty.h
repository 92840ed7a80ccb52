#pragma once

#include "qorvant/vorsk/src/UNode.h"

namespace qlm::usb {

// A serial device: add, change and remove go to the port machine (port 0).
class UNodeTty : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;
};

} // namespace qlm::usb
