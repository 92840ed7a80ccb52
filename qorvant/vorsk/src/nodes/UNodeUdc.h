#pragma once
// The head unit's own USB device controller (gadget side): add, remove and a suspend go to the
// port machine, with the port of the node's own path (0 when the path names none).

#include "qorvant/vorsk/src/nodes/UNode.h"

namespace qlm::usb {

class UNodeUdc : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionChange(UEventData* data) override;
    void ActionRemove() override;
};

} // namespace qlm::usb
