// The removals collection: the user interface's requests and the manager's answers.

#include "vynd/phone/VynPhoneResDevRemoval.h"

#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"

#include <Poco/Exception.h>

#include <memory>
#include <vector>

namespace vyn {

namespace {

constexpr int kRemovalStatusBadRequest = 400;
constexpr int kStatusInternalError = 500;
// The word "errorGeneral" of the removal's error codes.
constexpr uint8_t kRemovalErrorGeneral = 0;
const char* const kOnlyOneRemoval = "Only one devRemovalObject at a time allowed";

void forwardRemoval(const qlm::QlmBraxDeviceRemoval& record)
{
    const core::eHmiMsgType type = core::eHmiDeviceRemoval;
    const eTechnology technology = technologyNone;
    core::CHandlerHmi::getInstance().msgHandler(type, &record, technology);
}

// The record of a body applied to the element. A body that names no phone the connection
// manager knows by a whole id is a bad request.
qlm::QlmBraxDeviceRemoval requestOf(VynPhoneElementDevRemoval& element, const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        throw kelp::BraxBadRequestException("a removal needs a body");
    }
    element.fromJSON(body);
    qlm::QlmBraxDeviceRemoval record{};
    if (!element.convertToJornData(record)) {
        throw kelp::BraxBadRequestException("no device to remove");
    }
    return record;
}

// Logs the failure of a request and ends it with an answer: the library's own exceptions keep
// their status, anything else is a failure of the service (500). Called inside a catch block.
[[noreturn]] void answerFailure()
{
    try {
        throw;
    } catch (const Poco::NullPointerException& error) {
        VYN_LOG(kLogError, "[VYN][Server][Poco::NullPointerException] : %s", error.displayText().c_str());
        throw kelp::BraxException(error.displayText(), kStatusInternalError);
    } catch (const kelp::BraxException& error) {
        VYN_LOG(kLogError, "[VYN][Server][kelp::BraxException]: %s ", error.what());
        throw;
    } catch (const std::exception& error) {
        VYN_LOG(kLogError, "[VYN][Server][exception]: %s ", error.what());
        throw kelp::BraxException(error.what(), kStatusInternalError);
    } catch (...) {
        VYN_LOG(kLogError, "[VYN][Server] Unknow excpetion occur!");
        throw kelp::BraxException("unknown failure", kStatusInternalError);
    }
}

// A refused body changes no element and sends no request, not even for the elements that took
// it before the refusal.
void restoreDevices(const std::vector<VynPhoneElementDevRemoval*>& elements,
                    const std::vector<kelp::BraxElementRef>& devices)
{
    for (std::size_t i = 0; i < devices.size(); ++i) {
        elements[i]->m_device = devices[i];
    }
}

} // namespace

VynPhoneResDevRemoval::VynPhoneResDevRemoval() : ElementCollection("deviceRemovals", "[VYN][Server] Error: element is null") {}

ElementOrder<VynPhoneElementDevRemoval> VynPhoneResDevRemoval::attributeOrder(const std::string& member)
{
    using E = VynPhoneElementDevRemoval;
    if (member == "m_errorReason") {
        return [](const E& a, const E& b) { return a.m_errorReason < b.m_errorReason; };
    }
    return {};
}

void VynPhoneResDevRemoval::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (!mElements.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] %s", kOnlyOneRemoval);
        response.send(kRemovalStatusBadRequest, kOnlyOneRemoval);
        return;
    }
    try {
        auto element = std::make_unique<VynPhoneElementDevRemoval>(this);
        element->setName("DevRemoval");
        const qlm::QlmBraxDeviceRemoval record = requestOf(*element, request.getBodyAsJSON().get());
        VynPhoneElementDevRemoval* stored = element.release();
        addElement(stored);
        response.sendCreated(stored);
        VYN_LOG(kLogInfo, "[VYN][Server] Create new device removal %s", stored->getId().c_str());
        forwardRemoval(record);
    } catch (...) {
        answerFailure();
    }
}

void VynPhoneResDevRemoval::onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    kelp::Util::ScopedWriteLock writing(mLock);
    const std::vector<VynPhoneElementDevRemoval*> selected = selectElements(mElements, request.getQueryOption());
    std::vector<kelp::BraxElementRef> before;
    std::vector<qlm::QlmBraxDeviceRemoval> records;
    try {
        if (selected.empty()) {
            // Nothing to change, but a body that no removal could take is refused all the same.
            VynPhoneElementDevRemoval probe(nullptr);
            requestOf(probe, body.get());
        }
        for (VynPhoneElementDevRemoval* element : selected) {
            before.push_back(element->m_device);
            records.push_back(requestOf(*element, body.get()));
        }
    } catch (const kelp::BraxException& error) {
        restoreDevices(selected, before);
        VYN_LOG(kLogError, "[VYN][Server][kelp::BraxException]: %s ", error.what());
        throw kelp::BraxBadRequestException(error.message());
    } catch (...) {
        restoreDevices(selected, before);
        answerFailure();
    }
    for (std::size_t i = 0; i < selected.size(); ++i) {
        publishElement(selected[i]);
        forwardRemoval(records[i]);
    }
    response.sendOk();
}

void VynPhoneResDevRemoval::updateElement(const qlm::QlmBraxDeviceRemoval& record)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    for (auto& [id, element] : mElements) {
        element->convertFromJornData(record);
        m_resultReceived = true;
        VYN_LOG(kLogInfo, "[VYN][Server]update element from jorn");
    }
    clearWhenCompleted_l();
}

void VynPhoneResDevRemoval::answerUnanswered(const std::string& why)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (mElements.empty() || m_resultReceived) {
        return;
    }
    for (auto& [id, element] : mElements) {
        VYN_LOG(kLogError, "[VYN][Server] device removal %s answered as failed: %s", id.c_str(), why.c_str());
        element->m_errorReason = kRemovalErrorGeneral;
    }
    m_resultReceived = true;
    clearWhenCompleted_l();
}

void VynPhoneResDevRemoval::onPublishElement(kelp::WsSubscription* subscription)
{
    if (subscription == nullptr) {
        return;
    }
    // The write lock: the flags are tested and reset by the manager thread too.
    kelp::Util::ScopedWriteLock writing(mLock);
    auto* element = dynamic_cast<VynPhoneElementDevRemoval*>(getElement(subscription->getElementId()));
    if (element == nullptr) {
        return;
    }
    subscription->sendElement(element);
    VYN_LOG(kLogInfo, "[VYN][Server] HMI subscribed element %s", element->getId().c_str());
    m_elementSubscribed = true;
    clearWhenCompleted_l();
}

void VynPhoneResDevRemoval::clearWhenCompleted_l()
{
    if (!m_elementSubscribed || !m_resultReceived) {
        return;
    }
    VYN_LOG(kLogInfo, "[VYN][Server] Clear device removal");
    clear_l();
    m_elementSubscribed = false;
    m_resultReceived = false;
}

void VynPhoneResDevRemoval::clear_l()
{
    // A publication keeps the element's last state: the subscriber receives the result even
    // though the element is gone when the publication runs.
    for (auto& [id, element] : mElements) {
        publishElement(element);
        delete element;
    }
    mElements.clear();
    publishList();
}

} // namespace vyn
