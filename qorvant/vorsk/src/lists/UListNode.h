#pragma once
// The tree of the devices the service was told about: every node in one list, each linked to
// its nearest ancestor by device path. Nodes are inserted and removed on the event thread; any
// thread looks them up. The mutex makes every list operation and parent walk atomic; a node
// found stays valid for its finder (shared ownership) after it left the tree.

#include "qorvant/vorsk/src/nodes/UNode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qlm::usb {

class UNodeBlock;
class UNotifier;

class UListNode {
public:
    UListNode();
    virtual ~UListNode();
    UListNode(const UListNode&) = delete;
    UListNode& operator=(const UListNode&) = delete;

    // Null when the path is null or already present, or the subsystem makes no node.
    std::shared_ptr<UNode> InsertNode(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier);
    static std::shared_ptr<UNode> MakeNode(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier);
    // Removes the node and its direct children (their remove actions are not called). Deeper
    // descendants lose their link to the removed nodes.
    void RemoveNode(const char* devpath);
    void RemoveAllNodes();

    std::shared_ptr<UNode> FindNode(const char* devpath) const;
    // A USB device node on head-unit port `port` of the type; E_DEV_TYPE_UNKNOWN: any but a hub.
    std::shared_ptr<UNode> FindUsbNode(std::uint8_t port, E_DEV_TYPE type) const;
    std::shared_ptr<UNode> FindTtyNode() const;
    std::shared_ptr<UNode> FindNetNode(std::uint8_t port) const;
    // A mounted block node on the test interface's host-controller port.
    std::shared_ptr<UNodeBlock> FindTestMountedBlockNode(std::uint8_t port) const;
    // The nearest ancestor of the subsystem; with SUBSYSTEM_NONE the topmost ancestor.
    std::shared_ptr<UNode> FindParentNode(const UNode* node, E_SUBSYSTEM subsystem) const;
    // The node itself or its nearest ancestor that is a USB device (or interface) node.
    std::shared_ptr<UNode> FindParentUsbDeviceNode(const UNode* node) const;
    std::shared_ptr<UNode> FindParentUsbInterfaceNode(const UNode* node) const;
    std::uint32_t FindChildNode(const UNode* node, std::vector<std::shared_ptr<UNode>>& children) const;
    std::size_t Size() const;

private:
    std::shared_ptr<UNode> FindNode_l(const char* devpath) const;
    std::shared_ptr<UNode> FindParentUsbNode_l(const UNode* node, int usbType) const;

    std::vector<std::shared_ptr<UNode>> mNodes;
    // Guards mNodes (not the nodes): the event thread "qlm_uevent" inserts and removes nodes,
    // the message thread "qlm_uframe" looks them up; the _l functions run with it held.
    mutable std::mutex mMutex;
};

} // namespace qlm::usb
