#pragma once
// A HID device, whose add and remove go to the port machine.

#include "qorvant/vorsk/src/nodes/UNode.h"

namespace qlm::usb {

// A HID device: its add and remove go to the port machine with the device's port.
class UNodeHidraw : public UNode {
public:
    using UNode::UNode;
    void ActionAdd(UEventData* data) override;
    void ActionRemove() override;
};

} // namespace qlm::usb
