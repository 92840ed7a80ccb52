// The node of a USB device or interface: classification, reports and hub handling.
#include "qorvant/vorsk/src/nodes/UNodeUsb.h"

#include "qorvant/vorsk/src/UClock.h"
#include "qorvant/vorsk/src/nodes/UEventData.h"
#include "qorvant/vorsk/src/items/UListItem.h"
#include "qorvant/vorsk/src/lists/UListNode.h"
#include "qorvant/vorsk/src/base/ULog.h"
#include "qorvant/vorsk/src/base/UMisc.h"
#include "qorvant/vorsk/src/base/UNotifier.h"
#include "qorvant/vorsk/src/base/UPaths.h"
#include "qorvant/vorsk/src/base/USetting.h"
#include "qorvant/vorsk/src/USingleton.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qlm::usb {

namespace {

// Hub list indexes: the head unit's two-port hub models, its hub controllers, the root hubs.
bool isHeadUnitHub(int index) { return index == 2 || index == 4 || index == 5; }
bool isHubController(int index) { return index == 3 || index == 6; }
// Like the indexes above, this is a value returned by CheckHub; an index in none of these groups
// is just logged by PerformDeviceHub.
constexpr int kCustomerHub = 7;

// An absent attribute becomes an empty text. The pointer leads into the caller's optional, so it
// holds as long as that optional is neither changed nor destroyed; the getters below therefore
// build their returned string from it while they still hold mTextMutex.
const char* attributeText(const std::optional<std::string>& value) { return value ? value->c_str() : ""; }

// The decimal number after the configuration in an interface's name ("1-1.2:1.3" is 3); 0, with
// a log line, when the last part of the path is not such a name.
std::uint8_t InterfaceNumberOf(const std::string& devpath)
{
    // Without a slash rfind gives npos, and adding 1 wraps it to 0, so the whole path is then
    // taken as the name.
    const std::size_t name = devpath.rfind('/') + 1;
    const std::size_t colon = devpath.find(':', name);
    // The search for the dot starts at the colon, because the port part may hold dots of its own:
    // in "1-1.2:1.3" the dot of "1-1.2" has to be passed over to reach the 3.
    const std::size_t dot = colon == std::string::npos ? std::string::npos : devpath.find('.', colon);
    unsigned int number = 0;
    // A missing colon or dot puts the start at the end of the path; no digit is then read and the
    // check below reports it.
    std::size_t at = dot == std::string::npos ? devpath.size() : dot + 1;
    const std::size_t first = at;
    // The bound on number ends the loop at the first value above 255, so it can't grow past 2559
    // (255 * 10 + 9) however many digits follow.
    for (; at < devpath.size() && devpath[at] >= '0' && devpath[at] <= '9' && number <= 255; ++at) {
        number = number * 10 + static_cast<unsigned int>(devpath[at] - '0');
    }
    // Refuses a name with no digits after the dot, with other characters behind the digits
    // ("1-1:1.3x"), or with a number that doesn't fit the return type: 255 passes, 256 gives 0.
    if (at == first || at != devpath.size() || number > 255) {
        ULOG(kLogUnexpected, "no interface number in %s", devpath.c_str());
        return 0;
    }
    return static_cast<std::uint8_t>(number);
}

} // namespace

// The singletons are shared with the rest of the service. The methods that use them test them for
// null first, so a node can be built without them and then logs instead of acting.
UNodeUsb::UNodeUsb(E_SUBSYSTEM subsystem, const char* devpath, UNotifier* notifier)
    : UNode(subsystem, devpath, notifier)
{
    m_lists = USingleton<UListNode>::GetInstance();
    m_list_item = USingleton<UListItem>::GetInstance();
    m_setting = USingleton<USetting>::GetInstance();
}

// Reads the attribute anew at each call; whatever should be read once is kept by
// ReadDeviceAttributes or GetSpeed. Names are given with their leading slash.
std::optional<std::string> UNodeUsb::Attribute(const char* name) const
{
    return UString::GetInterfaceString(m_devpath, name);
}


// Uses just the atomic fields that the uevent filled, so it needs neither mTextMutex nor a read of
// the device's attributes. For a node that is not an interface the other fields keep their
// defaults, and callers have to look at isInterface first.
UInterfaceInfo UNodeUsb::GetInterfaceInfo() const
{
    UInterfaceInfo info;
    info.isInterface = m_usb_dev_type.load() == USB_TYPE_INTERFACE;
    if (!info.isInterface) {
        return info;
    }
    info.interfaceClass = m_interface_class.load();
    info.interfaceSubclass = m_interface_subclass.load();
    info.interfaceProtocol = m_interface_protocol.load();
    return info;
}

// The fuller form of GetInterfaceInfo for the classifier: it adds the endpoint count and the text,
// at the price of the mutex and, on the first call after an add, of reading the attributes.
UInterfaceInfo UNodeUsb::ReadInterfaceInfo() const
{
    UInterfaceInfo info = GetInterfaceInfo();
    if (!info.isInterface) {
        return info;
    }
    std::lock_guard<std::mutex> lock(mTextMutex);
    ReadDeviceAttributes();
    info.numEndpoints = m_num_endpoints;
    // On an interface node m_manufacturer holds the interface's own text, which
    // ReadDeviceAttributes stored there.
    info.interfaceString = attributeText(m_manufacturer);
    return info;
}

// The attributes of the node's kind (see mTextMutex), once; the caller holds mTextMutex.
void UNodeUsb::ReadDeviceAttributes() const
{
    const E_USB_TYPE type = m_usb_dev_type.load();
    // While the type is not yet known the flag stays unset, so a call that comes too early doesn't
    // block the real read later.
    if (mAttributesRead || (type != USB_TYPE_DEVICE && type != USB_TYPE_INTERFACE)) {
        return;
    }
    // Set before the reads, so an attribute that is missing now is not tried again until the next
    // add clears the flag.
    mAttributesRead = true;
    if (type == USB_TYPE_INTERFACE) {
        m_num_endpoints = static_cast<std::uint8_t>(UString::GetInterfaceValue(m_devpath, "/bNumEndpoints"));
        m_manufacturer = Attribute("/interface");
        ULOG(kLogDetail, "vid:%x pid:%x interfaceNum:%d numEndPoints:%d interfaceStr:%s", m_vid.load(), m_pid.load(),
             m_interface_number.load(), m_num_endpoints, attributeText(m_manufacturer));
        return;
    }
    m_manufacturer = Attribute("/manufacturer");
    m_serial = Attribute("/serial");
    // A device without a serial number gets one made of its ids in hexadecimal without leading
    // zeros: vendor 0x12a and product 0x7 give "12a_7". Two devices of the same model without
    // serials therefore share the same text. At most 10 bytes are needed, two ids of 4 digits, the
    // underscore and the end mark.
    if (!m_serial) {
        char made[16];
        std::snprintf(made, sizeof made, "%x_%x", m_vid.load(), m_pid.load());
        m_serial = made;
    }
    m_product = Attribute("/product");
    ULOG(kLogDetail, "vid:%x pid:%x manufacturer:%s product:%s serial:%s", m_vid.load(), m_pid.load(),
         attributeText(m_manufacturer), attributeText(m_product), attributeText(m_serial));
}

// Diagnosis's report needs the speed and none of the texts: read on its own, once.
std::uint8_t UNodeUsb::GetSpeed() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    if (!mSpeedRead && m_usb_dev_type.load() == USB_TYPE_DEVICE) {
        mSpeedRead = true;
        const std::uint32_t mbits = UString::GetInterfaceString2Value(m_devpath, "/speed");
        // Turns the rate in Mbit/s into a code, testing the highest limit first: 480 and above
        // give 2 (5000 too), 12 to 479 give 1, 1 to 11 give 0. A rate of 0 gives 0xFF, the mark
        // for an unknown speed.
        m_speed = mbits >= 480 ? 2 : mbits >= 12 ? 1 : mbits >= 1 ? 0 : 0xFF;
        ULOG(kLogDetail, "vid:%x pid:%x speed:%d", m_vid.load(), m_pid.load(), m_speed);
    }
    return m_speed;
}

// The mutex is a plain std::mutex, so this getter and the next two must not be called by code that
// already holds it. The first of them called after an add reads the texts for all three.
std::string UNodeUsb::GetSerial() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    ReadDeviceAttributes();
    return attributeText(m_serial);
}

std::string UNodeUsb::GetProduct() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    ReadDeviceAttributes();
    return attributeText(m_product);
}

// For an interface node this gives the interface's text, not the maker of the device.
std::string UNodeUsb::GetManufacturer() const
{
    std::lock_guard<std::mutex> lock(mTextMutex);
    ReadDeviceAttributes();
    return attributeText(m_manufacturer);
}

void UNodeUsb::ActionAdd(UEventData* data)
{
    if (data == nullptr) {
        ULOG(kLogFailure, "event_data is null");
        return;
    }
    data->PrintData(false);
    {
        // An add of a node already known (its device bound again) reads its attributes anew.
        std::lock_guard<std::mutex> lock(mTextMutex);
        mAttributesRead = false;
        mSpeedRead = false;
    }
    m_usb_dev_type = data->GetUsbDevType();
    // The ids are atomic and GetProduct wants plain pointers, hence the local copies. They start
    // with the node's present values and are stored back after the call.
    std::uint16_t vid = m_vid;
    std::uint16_t pid = m_pid;
    data->GetProduct(&vid, &pid);
    m_vid = vid;
    m_pid = pid;
    // The port has to be set before the type is handled, since the messages sent from there carry
    // it.
    m_port.UpdatePort(m_devpath.c_str());
    // A device's own add doesn't classify it. That waits for its interfaces: the last one calls
    // Perform on the device's node.
    switch (m_usb_dev_type.load()) {
    case USB_TYPE_DEVICE:
        ActionAddDevice();
        break;
    case USB_TYPE_INTERFACE:
        ActionAddInterface(data);
        break;
    default:
        ULOG(kLogUnexpected, "unknown type:%d", m_usb_dev_type.load());
        break;
    }
}

// What the uevent carries (vendor and product) came with it; the texts and the speed are only in
// the device's attributes, read when a report first needs them (ReadDeviceAttributes). The
// interface count is read when an interface arrives (UpdateNumInterfaces): the kernel announces
// the device before it sets its configuration, so the count is only sure to be there by then.
void UNodeUsb::ActionAddDevice()
{
    ULOG(kLogDetail, "vid:%x pid:%x", m_vid.load(), m_pid.load());
    CheckUdevOvercurrent();
}

// The class, subclass and protocol come with the uevent (INTERFACE) and the number with the
// interface's name, which the kernel makes "<bus>-<ports>:<configuration>.<number>"; the
// endpoint count and the text are only in the interface's attributes, read if the classifier
// asks for them (ReadInterfaceInfo).
void UNodeUsb::ActionAddInterface(UEventData* data)
{
    if (!m_lists) {
        ULOG(kLogFailure, "lists is null");
        return;
    }
    std::uint8_t cls = 0;
    std::uint8_t subclass = 0;
    std::uint8_t protocol = 0;
    // Without a usable INTERFACE entry the three fields keep the values they had.
    if (data->GetInterfaceType(&cls, &subclass, &protocol)) {
        m_interface_class = cls;
        m_interface_subclass = subclass;
        m_interface_protocol = protocol;
    }
    m_interface_number = InterfaceNumberOf(m_devpath);
    ULOG(kLogDetail, "vid:%x pid:%x class:%x,%x interfaceNum:%d", m_vid.load(), m_pid.load(),
         m_interface_class.load(), m_interface_subclass.load(), m_interface_number.load());
    const std::shared_ptr<UNode> parentNode = m_lists->FindParentUsbDeviceNode(this);
    auto* parent = dynamic_cast<UNodeUsb*>(parentNode.get());
    if (parent == nullptr) {
        ULOG(kLogUnexpected, "parent doesn't exist");
        return;
    }
    // Refreshed before the comparison below, which would otherwise work with a count from before
    // the configuration was set.
    parent->UpdateNumInterfaces();
    ULOG(kLogDetail, "total_interface_num:%d cur_interface_num:%d", parent->GetNumInterfaces(),
         m_interface_number.load());
    // Interface numbers start at 0, so with a count of 3 the interfaces 0 and 1 merely log and
    // number 2 starts the handling of the whole device. Perform runs on the parent, because type,
    // class and reports belong to the device and not to its interface.
    if (parent->GetNumInterfaces() == m_interface_number.load() + 1) {
        parent->Perform(ACTION_ADD);
    }
}

// The kernel writes the interface count in decimal (" 1", "10"), unlike the descriptor fields of
// an interface, which it writes in hexadecimal.
void UNodeUsb::UpdateNumInterfaces()
{
    const std::optional<std::string> text = Attribute("/bNumInterfaces");
    // On a failed read the earlier count stays, and the caller compares with that.
    if (!text) {
        ULOG(kLogFailure, "cant' get the num of interface");
        return;
    }
    // strtoul skips the leading blank, so " 1" gives 1; base 10 matters from ten interfaces on, as
    // "10" read in hexadecimal would be 16.
    const auto count = static_cast<std::uint8_t>(std::strtoul(text->c_str(), nullptr, 10));
    if (count != m_num_interfaces.load()) {
        ULOG(kLogDetail, "%p, %d -> %d", static_cast<void*>(this), m_num_interfaces.load(), count);
        m_num_interfaces = count;
    }
}

// Acts on a device node. An add first classifies the device from its children and keeps the
// result; a removal skips that and uses the kept type, since the interfaces may be gone by then.
// So an add and its removal take the same branch below.
void UNodeUsb::Perform(E_ACTION action)
{
    if (!m_lists || m_notifier == nullptr) {
        ULOG(kLogFailure, "lists(%p) or notifier(%p) is null", static_cast<void*>(m_lists.get()),
             static_cast<void*>(m_notifier));
        return;
    }
    if (action == ACTION_ADD) {
        std::vector<std::shared_ptr<UNode>> children;
        if (m_lists->FindChildNode(this, children) > 0) {
            // The interfaces are handed over as a function, so their attributes are read when the
            // classifier calls it and not before. Each call locks the mutex of the child it reads,
            // never the parent's.
            m_dev_type = m_classifier.CheckGroup(m_vid, m_pid, [&children] {
                std::vector<UInterfaceInfo> interfaces;
                for (const auto& child : children) {
                    const auto* usb = dynamic_cast<const UNodeUsb*>(child.get());
                    // A child that is no UNodeUsb still gets an entry, an empty one, so the
                    // entries match the children in number and order.
                    interfaces.push_back(usb != nullptr ? usb->ReadInterfaceInfo() : UInterfaceInfo{});
                }
                return interfaces;
            });
            const auto* first = dynamic_cast<const UNodeUsb*>(children.front().get());
            const UInterfaceInfo info = first != nullptr ? first->GetInterfaceInfo() : UInterfaceInfo{};
            // The class reported for the device is that of its first child, or 0 when that child
            // is not an interface, such as a device plugged in below a hub.
            m_class = info.isInterface ? info.interfaceClass : 0;
        }
    }
    // Loaded once, so the branch taken and the check for a hub after the switch work with the same
    // type.
    const E_DEV_TYPE type = m_dev_type.load();
    switch (type) {
    case E_DEV_TYPE_HUB:
        PerformDeviceHub(action);
        break;
    case E_DEV_TYPE_UNSUPPORTED:
        // Forced: an unsupported device is removed even when customer hubs are supported, while
        // the develop type below is then kept.
        PerformPopupAndRemoval(action, true);
        break;
    case E_DEV_TYPE_DEVELOP:
        if (!m_setting) {
            ULOG(kLogFailure, "setting is null");
            break;
        }
        PerformPopupAndRemoval(action, false);
        break;
    case E_DEV_TYPE_STORAGE:
    case E_DEV_TYPE_APPLE:
    case E_DEV_TYPE_APPLE_SHUTTLE:
    case E_DEV_TYPE_ANDROID:
    case E_DEV_TYPE_MTP:
        PerformPortDevice(action);
        break;
    case E_DEV_TYPE_NONE:
    case E_DEV_TYPE_EXT_CDROM:
    case E_DEV_TYPE_SD:
        ULOG(kLogDetail, "action:%d", action);
        if (action != ACTION_ADD && action != ACTION_REMOVE) {
            ULOG(kLogUnexpected, "unknown action:%d", action);
        }
        break;
    default:
        break;
    }
    // Hubs are left out here; what diagnosis learns of them is sent by PerformDeviceHub and
    // CheckHubCapability.
    if (type != E_DEV_TYPE_HUB) {
        NotifyDeviceStateToDiag(action);
    }
}

// On an add the pop-up goes out before the request to remove the node; on a removal the media
// service is told of the ejection. The type passed as E_DEV_TYPE_UNKNOWN stands for the node's
// own, which NotifyEventToMedia fills in.
void UNodeUsb::PerformPopupAndRemoval(E_ACTION action, bool force)
{
    ULOG(kLogDetail, "action:%d", action);
    if (action == ACTION_ADD) {
        NotifyEventToMedia(E_CMD_POPUP, E_SUB_CMD_UNSUPPORTED, E_DEV_TYPE_UNKNOWN);
        NotifyNodeRemovalToUsb(force);
    } else if (action == ACTION_REMOVE) {
        NotifyEventToMedia(E_CMD_EJECTED, E_SUB_CMD_NONE, E_DEV_TYPE_UNKNOWN);
    } else {
        ULOG(kLogUnexpected, "unknown action:%d", action);
    }
}

void UNodeUsb::PerformPortDevice(E_ACTION action)
{
    ULOG(kLogDetail, "action:%d", action);
    if (action == ACTION_ADD) {
        NotifyEventToUsb(MSGID_USB_NODE_ADD);
    } else if (action == ACTION_REMOVE) {
        NotifyEventToUsb(MSGID_USB_NODE_REMOVE);
    } else {
        ULOG(kLogUnexpected, "unknown action:%d", action);
    }
}

void UNodeUsb::PerformDeviceHub(E_ACTION action)
{
    if (m_notifier == nullptr || !m_list_item || !m_setting) {
        ULOG(kLogFailure, "no notifier(%p) or listItem(%p) or setting(%p)", static_cast<void*>(m_notifier),
             static_cast<void*>(m_list_item.get()), static_cast<void*>(m_setting.get()));
        return;
    }
    // Worked out again for a removal too; it rests on the ids alone, which the node still has, and
    // not on its children.
    const int index = m_classifier.CheckHub(m_vid, m_pid);
    if (action == ACTION_ADD) {
        if (isHubController(index)) {
            CheckHubCapability(true);
        } else if (index == kCustomerHub) {
            ULOG(kLogNormal, "action:%d customer hub", action);
            NotifyEventToMedia(E_CMD_POPUP, E_SUB_CMD_CUSTOMER_HUB, E_DEV_TYPE_UNSUPPORTED);
            // Outside production the hub stays after the pop-up. In production its removal is
            // asked for without force, so a setting that supports customer hubs still keeps it.
            if (m_setting->IsProduction()) {
                NotifyNodeRemovalToUsb(false);
            }
        } else if (isHeadUnitHub(index)) {
            ULOG(kLogNormal, "action:%d zq 2port hub:%d", action, index);
            std::uint8_t none = 0;
            // Goes from 0 to 2 for the first head unit hub alone; a further one finds 2 already
            // there and the messages are not sent twice. The exchange writes the value it found
            // into its first argument on failure, which is why a local variable is needed.
            if (UPort::m_hub_max_port.compare_exchange_strong(none, 2)) {
                m_notifier->SendStatusCommunication(false);
                CheckFaultyCommunication(false);
            }
            // Stands outside the exchange, so the current of this model is checked even if another
            // hub has already set the port count.
            if (index == 4) {
                CheckHubCapability(false);
            }
        } else {
            ULOG(kLogNormal, "action:%d hub:%d", action, index);
        }
    } else if (action == ACTION_REMOVE) {
        if (isHubController(index)) {
            m_list_item->DeleteItem(ITEM_VOLTAGE_SUPPLY, 0);
        } else if (index == kCustomerHub) {
            ULOG(kLogNormal, "action:%d customer hub", action);
            NotifyEventToMedia(E_CMD_EJECTED, E_SUB_CMD_NONE, E_DEV_TYPE_UNSUPPORTED);
        } else if (isHeadUnitHub(index)) {
            ULOG(kLogNormal, "action:%d zq 2port hub:%d", action, index);
            std::uint8_t present = 2;
            // The reverse of the add: whoever turns 2 into 0 sends the messages and clears the
            // overcurrent entry, and a later removal that finds 0 does nothing. The port machine
            // is told last, after the entries and states here are cleared.
            if (UPort::m_hub_max_port.compare_exchange_strong(present, 0)) {
                m_notifier->SendStatusCommunication(true);
                CheckFaultyCommunication(true);
                m_notifier->SendDiagHubSupport(false);
                m_list_item->DeleteOverCurrentItem(m_devpath.c_str());
                NotifyResetHubToUsb();
            }
        } else {
            ULOG(kLogNormal, "action:%d hub:%d", action, index);
        }
    } else {
        ULOG(kLogUnexpected, "unknown action:%d", action);
    }
}

// Finds the charging current from the hub's product text, or failing that from its serial, then
// stores it in UPort::m_max_current and passes it on as a diagnosis message and a voltage item.
// The flag decides what happens when no current is found: a hub controller gets 3A, another hub
// changes nothing.
void UNodeUsb::CheckHubCapability(bool isHubController)
{
    int current = UPort::kHubCurrentUnknown;
    const std::string product = GetProduct();
    const std::size_t p1 = product.find("P1");
    if (product.compare(0, 2, "Ve") == 0 && p1 != std::string::npos) {
        // The code letter is five places after the P of "P1": in the made-up text "Ve P1000c" P1
        // starts at 3, so position 8 gives 'c' and thus 3A. A text that ends sooner gives '\0',
        // which falls to the default branch.
        const char code = p1 + 5 < product.size() ? product[p1 + 5] : '\0';
        switch (code) {
        case 'b':
            // This code and 'j' are known but leave the current unknown, so they end like an
            // unreadable letter: 3A for a hub controller, no change for another hub.
            ULOG(kLogUnexpected, "charging message:1.5A");
            break;
        case 'i':
            ULOG(kLogNormal, "charging message:2.1A");
            current = UPort::kHubCurrent2_1A;
            break;
        case 'j':
            ULOG(kLogUnexpected, "charging message:2.4A");
            break;
        case 'c':
            ULOG(kLogNormal, "charging message:3A");
            current = UPort::kHubCurrent3A;
            break;
        case 'p':
            ULOG(kLogNormal, "charging message:3A usb power delivery supported on the user port");
            current = UPort::kHubCurrent3A;
            break;
        default:
            ULOG(kLogUnexpected, "charging message:unknown:%c", code);
            break;
        }
    } else {
        ULOG(kLogUnexpected, "product parsing is invalid");
        // The serial is asked when the product text doesn't have the expected form, not when its
        // letter is unknown.
        if (GetSerial().find("953") != std::string::npos) {
            ULOG(kLogNormal, "serial include 953");
            current = UPort::kHubCurrent2_1A;
        }
    }
    if (m_notifier == nullptr || !m_list_item) {
        ULOG(kLogFailure, "no notifier(%p) or listItem(%p)", static_cast<void*>(m_notifier),
             static_cast<void*>(m_list_item.get()));
        return;
    }
    // Stops a repeated add from sending the same messages again. An unknown current is let
    // through, because for a hub controller it still becomes 3A below.
    if (current != UPort::kHubCurrentUnknown && current == UPort::m_max_current.load()) {
        ULOG(kLogNormal, "max current is same");
        return;
    }
    // Reached through the letter 'i' as well as through the serial. Diagnosis gets true here and
    // false for 3A, and the voltage item uses a section of its own.
    if (current == UPort::kHubCurrent2_1A) {
        ULOG(kLogNormal, "max current is 2.1A because of 953 hub");
        UPort::m_max_current = UPort::kHubCurrent2_1A;
        m_notifier->SendDiagHubSupport(true);
        m_list_item->AddVoltageItem(VOLTAGE_SECTION_NON_CRITICAL_2_1);
        return;
    }
    if (!isHubController && current != UPort::kHubCurrent3A) {
        return;
    }
    ULOG(kLogNormal, current == UPort::kHubCurrent3A ? "max current is 3A" : "isHubController, default 3A");
    UPort::m_max_current = UPort::kHubCurrent3A;
    m_notifier->SendDiagHubSupport(false);
    m_list_item->AddVoltageItem(VOLTAGE_SECTION_NON_CRITICAL);
}

// Catches an overcurrent that is already present when a device is added, since ActionChange sees
// just those that come with an event. It covers the two ports right below the hub 1-1; for other
// paths it returns at once.
void UNodeUsb::CheckUdevOvercurrent()
{
    const std::string host = UPort::GetBoardHostPath();
    if (m_devpath != host + "/usb1/1-1/1-1.1" && m_devpath != host + "/usb1/1-1/1-1.2") {
        return;
    }
    if (!m_list_item) {
        ULOG(kLogFailure, "listItem is null");
        return;
    }
    // The path matched one of the two above, so its last character is '1' or '2' and the
    // difference is the port number. For ".../1-1.2" this is 2, and the attribute read is that of
    // "1-1-port2", which belongs to the hub and not to the device.
    const int port = m_devpath.back() - '0';
    const std::string attribute = "/usb1/1-1/1-1:1.0/1-1-port" + std::to_string(port) + "/overcurrent";
    const std::uint32_t value = UString::GetInterfaceValue(host, attribute.c_str());
    ULOG(kLogDetail, "%s%s overcurrent:%d", host.c_str(), attribute.c_str(), static_cast<int>(value));
    if (value == 1) {
        m_list_item->AddOverCurrentItem(static_cast<std::uint8_t>(port), m_devpath.c_str());
        NotifyEventToMedia(E_CMD_POPUP, E_SUB_CMD_OVER_CURRENT, E_DEV_TYPE_UNKNOWN);
    }
}

void UNodeUsb::ActionChange(UEventData* data)
{
    if (data == nullptr || !m_list_item) {
        ULOG(kLogFailure, "no event_data(%p) or listItem(%p)", static_cast<void*>(data),
             static_cast<void*>(m_list_item.get()));
        return;
    }
    data->PrintData(false);
    if (data->GetCustomEvent() == CUSTOM_EVENT_OVERCURRENT) {
        // Here the port comes with the event, as the node is the hub and its path doesn't say
        // which port is meant. The entry is filed under this path, the one PerformDeviceHub uses
        // to delete it when the hub goes.
        m_list_item->AddOverCurrentItem(data->GetCustomEventPort(), m_devpath.c_str());
        NotifyEventToMedia(E_CMD_POPUP, E_SUB_CMD_OVER_CURRENT, E_DEV_TYPE_UNKNOWN);
    }
}

void UNodeUsb::ActionRemove()
{
    // The removal of an interface is passed over; the device's own removal reports for all of
    // them, so one unplugged device gives one report.
    if (m_usb_dev_type.load() == USB_TYPE_DEVICE) {
        Perform(ACTION_REMOVE);
    }
}

// Called with false when the head unit's hub arrives and with true when it goes. While the low
// battery line reads 1 neither is sent; any other value lets the message through.
void UNodeUsb::CheckFaultyCommunication(bool fault)
{
    const std::uint32_t lowBattery = UString::GetInterfaceString2Value("/class/gpio/gpio152", "/value");
    ULOG(kLogNormal, "low_battery:%d", static_cast<int>(lowBattery));
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    if (lowBattery == 1) {
        ULOG(kLogNormal, "skip SendFaultyCommunication because of low_battery");
        return;
    }
    m_notifier->SendFaultyCommunication(fault);
}

// Sends diagnosis the full state on an add, and on a removal just state 0 with the other fields at
// their defaults. Reached for all types but hubs, also for those whose node is about to be
// removed.
void UNodeUsb::NotifyDeviceStateToDiag(E_ACTION action)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    StDiagUsbDeviceStateData state;
    if (action == ACTION_ADD) {
        const std::optional<std::string> level = Attribute("/power/level");
        state.speed = GetSpeed();
        // Without this attribute the power field keeps its default; the speed above is filled in
        // either way.
        if (level) {
            state.power = *level == "on" ? 1 : 0;
            ULOG(kLogDetail, "power_level:%s speed:%d", level->c_str(), state.speed);
        }
        std::vector<std::shared_ptr<UNode>> children;
        if (m_lists && m_lists->FindChildNode(this, children) > 0) {
            const auto* first = dynamic_cast<const UNodeUsb*>(children.front().get());
            const UInterfaceInfo info = first != nullptr ? first->GetInterfaceInfo() : UInterfaceInfo{};
            state.interfaceClass = info.isInterface ? info.interfaceClass : 0;
            state.interfaceSubclass = info.isInterface ? info.interfaceSubclass : 0;
            state.interfaceProtocol = info.isInterface ? info.interfaceProtocol : 0;
        }
        state.vid = m_vid;
        state.pid = m_pid;
        state.state = 1;
    } else if (action == ACTION_REMOVE) {
        state.state = 0;
    } else {
        ULOG(kLogUnexpected, "unknown action:%d", action);
        return;
    }
    m_notifier->SendDeviceState(state);
}

void UNodeUsb::NotifyEventToMedia(E_CMD cmd, E_SUB_CMD subCmd, E_DEV_TYPE devType)
{
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    st_usb_pkt packet{};
    packet.origin = MSG_ORIGIN_UEVENT;
    packet.cmd = cmd;
    packet.subCmd = subCmd;
    // E_DEV_TYPE_UNKNOWN asks for the node's own type. A customer hub passes
    // E_DEV_TYPE_UNSUPPORTED instead, since its own type would be shown as a hub.
    packet.devType = devType == E_DEV_TYPE_UNKNOWN ? m_dev_type.load() : devType;
    // The media service gets just the last digit of the port, so 12 becomes 2; the port machine
    // gets the number whole in NotifyEventToUsb.
    packet.port = GetPort() % 10;
    packet.vid = m_vid;
    packet.pid = m_pid;
    UString::CopyText(packet.serial, sizeof packet.serial, GetSerial());
    UString::CopyText(packet.product, sizeof packet.product, GetProduct());
    UString::CopyText(packet.manufacturer, sizeof packet.manufacturer, GetManufacturer());
    UString::CopyText(packet.devpath, sizeof packet.devpath, m_devpath);
    packet.interfaceClass = m_class;
    packet.speed = GetSpeed();
    ULOG(kLogDetail, "cmd:%d sub_cmd:%d dev_type:%d port:%d vid:%x pid:%x support:%d:%d:%d class:%x speed:%d", cmd,
         subCmd, packet.devType, packet.port, packet.vid, packet.pid, 0, 0, 0, packet.interfaceClass, packet.speed);
    ULOG(kLogDetail, "serial:%s product:%s manu:%s dev_path:%s", packet.serial, packet.product, packet.manufacturer,
         packet.devpath);
    m_notifier->Send(&packet);
}

// Uses the notifier without a test: it is reached from Perform through PerformPortDevice, and
// Perform has returned before that if the notifier is null.
void UNodeUsb::NotifyEventToUsb(E_MSGID msgId)
{
    UMsgNode message{};
    message.header.origin = MSG_ORIGIN_UEVENT;
    message.header.msgId = msgId;
    message.port = GetPort();
    message.devType = m_dev_type;
    message.vendorId = m_vid;
    message.productId = m_pid;
    message.deviceClass = m_class;
    message.speed = GetSpeed();
    UString::CopyText(message.serial, sizeof message.serial, GetSerial());
    UString::CopyText(message.product, sizeof message.product, GetProduct());
    UString::CopyText(message.manufacturer, sizeof message.manufacturer, GetManufacturer());
    UString::CopyText(message.devPath, sizeof message.devPath, m_devpath);
    ULOG(kLogDetail, "msgID:%d dev_type:%d port:%d vid:%x pid:%x class:%x speed:%d", msgId, message.devType,
         message.port, message.vendorId, message.productId, message.deviceClass, message.speed);
    ULOG(kLogDetail, "serial:%s product:%s manu:%s dev_path:%s", message.serial, message.product, message.manufacturer,
         message.devPath);
    // The message goes out as raw bytes with its full size, so the struct has to stay plain data
    // without pointers or strings of its own.
    m_notifier->Push2USB(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
}

// Asks the port machine to remove this node. With force the setting is logged but doesn't count;
// without it, any value other than 0 keeps the node.
void UNodeUsb::NotifyNodeRemovalToUsb(bool force)
{
    if (!m_setting) {
        ULOG(kLogFailure, "setting is null");
        return;
    }
    if (m_notifier == nullptr) {
        ULOG(kLogFailure, "notifier is null");
        return;
    }
    const std::int32_t customerHubSupport = m_setting->GetCustomerHubSupport();
    if (customerHubSupport != 0 && !force) {
        ULOG(kLogNormal, "don't remove it because customer_hub is supported");
        return;
    }
    ULOG(kLogNormal, "remove it. isForce:%d customer_hub_support:%d path:%s port:%d", force, customerHubSupport,
         m_devpath.c_str(), GetPort());
    UMsgRemoveNode message{};
    message.header.origin = MSG_ORIGIN_UEVENT;
    message.header.msgId = MSGID_USB_REMOVE_NODE;
    message.port = GetPort();
    UString::CopyText(message.devPath, sizeof message.devPath, m_devpath);
    m_notifier->Push2USB(kInternalMsgEventType, sizeof message, reinterpret_cast<const char*>(&message));
}

void UNodeUsb::NotifyResetHubToUsb()
{
    ULOG(kLogNormal, "reset hub");
    // Port 0, because the reset concerns the hub as a whole and not one of its ports.
    PushNodeMessage(MSGID_USB_RESET_HUB, 0);
}

// Blocks the calling thread for kEngPopupMs between opening and closing. A failed start is logged
// and the rest still runs; the pop-up is closed by its program name, so other running copies of it
// end too.
void UNodeUsb::RunEngPopup()
{
    ULOG(kLogNormal, "Open Eng Popup");
    if (USpawn::RunCmd({UPaths::EngPopup(), "USB"}) != 0) {
        ULOG(kLogFailure, "error in OpenEngPopup %s", std::strerror(errno));
    }
    UClock::Get()->SleepMs(kEngPopupMs);
    ULOG(kLogNormal, "Close Eng Popup");
    if (USpawn::RunCmd({"killall", "engineering-popup"}) != 0) {
        ULOG(kLogFailure, "error in CloseEngPopup %s", std::strerror(errno));
    }
}

} // namespace qlm::usb
