#pragma once
// A serial device, whose add, change and remove go to the port machine.

#include "qorvant/vorsk/src/nodes/UNode.h"

namespace qlm::usb {

// A serial device: add, change and remove go to the port machine, with the port of the node's
// own path (0 for a serial device of the head unit's gadget side, which has none).
class UNodeTty : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;
};

} // namespace qlm::usb
