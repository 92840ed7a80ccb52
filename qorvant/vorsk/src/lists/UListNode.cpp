// The tree of the devices the service was told about, and its look-ups.
#include "qorvant/vorsk/src/lists/UListNode.h"

#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/nodes/UNodeBlock.h"
#include "qorvant/vorsk/src/nodes/UNodeUsb.h"
#include "qorvant/vorsk/src/nodes/UNodeExtcon.h"
#include "qorvant/vorsk/src/nodes/UNodeHidraw.h"
#include "qorvant/vorsk/src/nodes/UNodeNet.h"
#include "qorvant/vorsk/src/nodes/UNodeTty.h"
#include "qorvant/vorsk/src/nodes/UNodeUdc.h"

#include <algorithm>

namespace qlm::usb {

UListNode::UListNode()
{
    ULOG(kLogLife, "constructor ptr:%p", static_cast<void*>(this));
}

UListNode::~UListNode()
{
    ULOG(kLogLife, "destructor ptr:%p", static_cast<void*>(this));
    RemoveAllNodes();
}

std::shared_ptr<UNode> UListNode::MakeNode(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier)
{
    switch (subsystem) {
    case SUBSYSTEM_USB:
        return std::make_shared<UNodeUsb>(subsystem, devpath, notifier);
    case SUBSYSTEM_BLOCK:
        return std::make_shared<UNodeBlock>(subsystem, devpath, notifier);
    case SUBSYSTEM_HID:
        return std::make_shared<UNodeHidraw>(subsystem, devpath, notifier);
    case SUBSYSTEM_TTY:
        return std::make_shared<UNodeTty>(subsystem, devpath, notifier);
    case SUBSYSTEM_NET:
        return std::make_shared<UNodeNet>(subsystem, devpath, notifier);
    case SUBSYSTEM_EXTCON:
        return std::make_shared<UNodeExtcon>(subsystem, devpath, notifier);
    case SUBSYSTEM_UDC:
        return std::make_shared<UNodeUdc>(subsystem, devpath, notifier);
    default:
        return nullptr;
    }
}

std::shared_ptr<UNode> UListNode::InsertNode(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier)
{
    if (devpath == nullptr) {
        ULOG(kLogFailure, "devpath is null");
        return nullptr;
    }
    std::shared_ptr<UNode> node = MakeNode(subsystem, devpath, notifier);
    if (!node) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    if (FindNode_l(devpath)) {
        // A device plugged in during the start-up scan is found by the scan and by its uevent.
        ULOG(kLogDetail, "already exists");
        return nullptr;
    }
    // The parent is the present node with the longest path that is a prefix of this one.
    std::shared_ptr<UNode> parent;
    for (const auto& candidate : mNodes) {
        if (UString::IsParentString(candidate->GetDevPathText(), devpath) &&
            (!parent || UString::IsParentString(parent->GetDevPathText(), candidate->GetDevPathText()))) {
            parent = candidate;
        }
    }
    node->SetParent(parent);
    mNodes.push_back(node);
    ULOG(kLogDetail, "[%p]->p[%p], size[%zu]", static_cast<void*>(node.get()), static_cast<void*>(parent.get()),
         mNodes.size());
    return node;
}

void UListNode::RemoveNode(const char* devpath)
{
    std::lock_guard<std::mutex> lock(mMutex);
    const std::shared_ptr<UNode> node = FindNode_l(devpath);
    if (!node) {
        return;
    }
    mNodes.erase(std::remove_if(mNodes.begin(), mNodes.end(),
                                [&](const std::shared_ptr<UNode>& other) {
                                    return other == node || other->GetParent() == node;
                                }),
                 mNodes.end());
    ULOG(kLogDetail, "size[%zu]", mNodes.size());
}

void UListNode::RemoveAllNodes()
{
    std::lock_guard<std::mutex> lock(mMutex);
    while (!mNodes.empty()) {
        mNodes.pop_back();
    }
}

std::shared_ptr<UNode> UListNode::FindNode_l(const char* devpath) const
{
    if (devpath == nullptr) {
        return nullptr;
    }
    for (const auto& node : mNodes) {
        if (node->GetDevPath() == devpath) {
            return node;
        }
    }
    return nullptr;
}

std::shared_ptr<UNode> UListNode::FindNode(const char* devpath) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return FindNode_l(devpath);
}

std::shared_ptr<UNode> UListNode::FindUsbNode(std::uint8_t port, E_DEV_TYPE type) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& node : mNodes) {
        const auto* usb = dynamic_cast<const UNodeUsb*>(node.get());
        if (usb == nullptr || usb->GetUsbDevType() != USB_TYPE_DEVICE || usb->GetPort() % 10 != port) {
            continue;
        }
        const E_DEV_TYPE devType = usb->GetDevType();
        if (devType == type || (type == E_DEV_TYPE_UNKNOWN && devType != E_DEV_TYPE_HUB)) {
            return node;
        }
    }
    return nullptr;
}

std::shared_ptr<UNode> UListNode::FindTtyNode() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& node : mNodes) {
        if (node->GetSubsystem() == SUBSYSTEM_TTY) {
            return node;
        }
    }
    return nullptr;
}

std::shared_ptr<UNode> UListNode::FindNetNode(std::uint8_t port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& node : mNodes) {
        if (node->GetSubsystem() == SUBSYSTEM_NET && node->GetPort() == port) {
            return node;
        }
    }
    return nullptr;
}

std::shared_ptr<UNodeBlock> UListNode::FindTestMountedBlockNode(std::uint8_t port) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& node : mNodes) {
        auto block = std::dynamic_pointer_cast<UNodeBlock>(node);
        if (block && block->IsMounted() && block->GetPortForTestIface() == port) {
            return block;
        }
    }
    return nullptr;
}

std::shared_ptr<UNode> UListNode::FindParentNode(const UNode* node, E_SUBSYSTEM subsystem) const
{
    if (node == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    std::shared_ptr<UNode> found;
    for (std::shared_ptr<UNode> walk = node->GetParent(); walk; walk = walk->GetParent()) {
        if (subsystem == SUBSYSTEM_NONE) {
            found = walk;
        } else if (walk->GetSubsystem() == subsystem) {
            return walk;
        }
    }
    return found;
}

std::shared_ptr<UNode> UListNode::FindParentUsbNode_l(const UNode* node, int usbType) const
{
    if (node == nullptr) {
        return nullptr;
    }
    std::shared_ptr<UNode> walk = const_cast<UNode*>(node)->shared_from_this();
    for (; walk; walk = walk->GetParent()) {
        const auto* usb = dynamic_cast<const UNodeUsb*>(walk.get());
        if (usb != nullptr && usb->GetUsbDevType() == usbType) {
            return walk;
        }
    }
    return nullptr;
}

std::shared_ptr<UNode> UListNode::FindParentUsbDeviceNode(const UNode* node) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return FindParentUsbNode_l(node, USB_TYPE_DEVICE);
}

std::shared_ptr<UNode> UListNode::FindParentUsbInterfaceNode(const UNode* node) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return FindParentUsbNode_l(node, USB_TYPE_INTERFACE);
}

std::uint32_t UListNode::FindChildNode(const UNode* node, std::vector<std::shared_ptr<UNode>>& children) const
{
    children.clear();
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& candidate : mNodes) {
        if (node != nullptr && candidate->GetParent().get() == node) {
            children.push_back(candidate);
        }
    }
    return static_cast<std::uint32_t>(children.size());
}

std::size_t UListNode::Size() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mNodes.size();
}

} // namespace qlm::usb
