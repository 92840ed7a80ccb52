// The connections collection: the user interface's requests and the manager's answers.

#include "vynd/phone/VynPhoneResConnection.h"

#include "vynd/common/VynLog.h"
#include "vynd/hmi/HandlerHmi.h"
#include "vynd/resources/ListAsItIs.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace vyn {

namespace {

constexpr int kStatusBadRequest = 400;
const char* const kOnlyOneConnection = "Only one connection at a time allowed";
// Requests replaced by writes whose answers never come are forgotten beyond this many, so that
// a client writing without end does not grow the element's bookkeeping without end.
constexpr std::size_t kMaxRequestsInFlight = 16;

std::string deviceIdOf(const qlm::QlmBraxConnection& record)
{
    return std::string(record.mDeviceId, strnlen(record.mDeviceId, sizeof(record.mDeviceId)));
}

void forwardConnection(const qlm::QlmBraxConnection& record)
{
    const core::eHmiMsgType type = core::eHmiConnection;
    const eTechnology technology = technologyNone;
    core::CHandlerHmi::getInstance().msgHandler(type, &record, technology);
}

// Applies a body to the element and builds its record; a refusal undoes the body whole, so
// that a request answered 400 changes nothing and sends nothing.
qlm::QlmBraxConnection applyRequest(VynPhoneElementConnection& element, const Poco::JSON::Object* body)
{
    if (body == nullptr) {
        throw kelp::BraxBadRequestException("a connection request needs a body");
    }
    const VynPhoneElementConnection::Request before = element.request();
    qlm::QlmBraxConnection record{};
    try {
        element.fromJSON(body);
        if (!element.convertToJornData(record)) {
            throw kelp::BraxBadRequestException();
        }
    } catch (...) {
        element.restore(before);
        throw;
    }
    return record;
}

} // namespace

VynPhoneResConnection::VynPhoneResConnection() : ElementCollection("connections") {}

ElementOrder<VynPhoneElementConnection> VynPhoneResConnection::attributeOrder(const std::string& member)
{
    using E = VynPhoneElementConnection;
    if (member == "m_errorReason") {
        return [](const E& a, const E& b) { return a.m_errorReason < b.m_errorReason; };
    }
    if (member == "m_type") {
        return [](const E& a, const E& b) { return a.m_type < b.m_type; };
    }
    return {};
}

void VynPhoneResConnection::onCreateElement(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    kelp::Util::ScopedWriteLock writing(mLock);
    if (!mElements.empty()) {
        VYN_LOG(kLogError, "[VYN][Server] %s", kOnlyOneConnection);
        response.send(kStatusBadRequest, kOnlyOneConnection);
        return;
    }
    auto element = std::make_unique<VynPhoneElementConnection>(this);
    element->setName("Connection");
    const qlm::QlmBraxConnection record = applyRequest(*element, request.getBodyAsJSON().get());
    // A new request starts with neither half of the pair: the clearing of the one before
    // publishes that element once more, and the publication marks it served again.
    m_hmiSubscribed = false;
    m_resultReceived = false;
    m_requestsInFlight.assign(1, RequestInFlight{record.mType, true});
    VynPhoneElementConnection* stored = element.release();
    addElement(stored);
    response.sendCreated(stored);
    VYN_LOG(kLogInfo, "[VYN][Server] Create new Pontilo connection element %s", stored->getId().c_str());
    forwardConnection(record);
}

void VynPhoneResConnection::onUpdateElement(const std::string& id, kelp::BraxRequest& request,
                                            kelp::BraxResponse& response)
{
    qlm::QlmBraxConnection record{};
    bool forward = true;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        auto* element = dynamic_cast<VynPhoneElementConnection*>(getElement(id));
        if (element == nullptr) {
            throw kelp::BraxNotFoundException();
        }
        const uint8_t previousType = element->m_type;
        record = applyRequest(*element, request.getBodyAsJSON().get());
        response.sendOk(element);
        // An abort cannot overtake a disconnect that is already under way.
        if (previousType == 1 && element->m_type == 2) {
            VYN_LOG(kLogInfo, "[VYN][Server] Ignore Abort request");
            forward = false;
        }
        if (forward) {
            awaitAnswer_l(*element, record);
        }
        publishElement(element);
    }
    if (forward) {
        forwardConnection(record);
    }
}

void VynPhoneResConnection::onUpdateElementList(kelp::BraxRequest& request, kelp::BraxResponse& response)
{
    const Poco::JSON::Object::Ptr body = request.getBodyAsJSON();
    kelp::Util::ScopedWriteLock writing(mLock);
    const std::vector<VynPhoneElementConnection*> selected = selectElements(mElements, request.getQueryOption());
    std::vector<VynPhoneElementConnection::Request> before;
    std::vector<qlm::QlmBraxConnection> records;
    if (selected.empty()) {
        // Nothing to change, but a body that no request could take is refused all the same.
        VynPhoneElementConnection probe(nullptr);
        applyRequest(probe, body.get());
    }
    try {
        for (VynPhoneElementConnection* element : selected) {
            before.push_back(element->request());
            records.push_back(applyRequest(*element, body.get()));
        }
    } catch (...) {
        // Every element goes back to its state before the request, not only the refused one.
        for (std::size_t i = 0; i < records.size(); ++i) {
            selected[i]->restore(before[i]);
        }
        throw;
    }
    for (std::size_t i = 0; i < selected.size(); ++i) {
        awaitAnswer_l(*selected[i], records[i]);
        publishElement(selected[i]);
        forwardConnection(records[i]);
    }
    response.sendOk();
}

void VynPhoneResConnection::awaitAnswer_l(VynPhoneElementConnection& element, const qlm::QlmBraxConnection& sent)
{
    // A changed request is a new one: the answer to the request before it, which an element
    // without a subscriber keeps or which is still to come, neither completes it nor is shown
    // with it.
    element.clearAnswer();
    m_resultReceived = false;
    for (RequestInFlight& request : m_requestsInFlight) {
        request.current = false;
    }
    if (m_requestsInFlight.size() >= kMaxRequestsInFlight) {
        m_requestsInFlight.pop_front();
    }
    m_requestsInFlight.push_back(RequestInFlight{sent.mType, true});
}

bool VynPhoneResConnection::takeOwedAnswer_l(const VynPhoneElementConnection& element,
                                             const qlm::QlmBraxConnection& answer)
{
    if (m_requestsInFlight.empty()) {
        VYN_LOG(kLogInfo,
                "[VYN][Server] connection %s: answer (type %d, serviceType %d, device %s, errorCode %d) dropped: no "
                "request sent for the element waits for an answer",
                element.getId().c_str(), answer.mType, answer.mServiceType, deviceIdOf(answer).c_str(),
                answer.mErrorCode);
        return false;
    }
    // The manager keeps one request of each kind and answers them in the order it got them; its
    // answer repeats the request of that kind it holds at the time, which for an earlier connect
    // is already the changed one: neither the phone nor the technology tells two connects
    // apart, their order does. An answer of a kind nothing waits for is counted as the oldest
    // request's.
    auto owed = std::find_if(m_requestsInFlight.begin(), m_requestsInFlight.end(),
                             [&](const RequestInFlight& request) { return request.type == answer.mType; });
    if (owed == m_requestsInFlight.end()) {
        owed = m_requestsInFlight.begin();
    }
    const bool current = owed->current;
    m_requestsInFlight.erase(owed);
    if (!current) {
        VYN_LOG(kLogInfo,
                "[VYN][Server] connection %s: answer (type %d, serviceType %d, device %s, errorCode %d) is that of a "
                "request replaced by a write; dropped, the element waits for its own answer (%lu still owed)",
                element.getId().c_str(), answer.mType, answer.mServiceType, deviceIdOf(answer).c_str(),
                answer.mErrorCode, static_cast<unsigned long>(m_requestsInFlight.size()));
    }
    return current;
}

bool VynPhoneResConnection::takeCompletedPair_l()
{
    if (!m_hmiSubscribed || !m_resultReceived) {
        return false;
    }
    m_hmiSubscribed = false;
    m_resultReceived = false;
    VYN_LOG(kLogInfo, "[VYN][Server] Clear connection");
    return true;
}

void VynPhoneResConnection::updateElement(const qlm::QlmBraxConnection& record)
{
    bool completed = false;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        if (mElements.size() != 1) {
            VYN_LOG(kLogError,
                    "[VYN][Server] VYNPhoneResConnection::HandleJORN_UpdateElement FAIL: Only one connectionObject at "
                    "a time allowed");
            return;
        }
        VYN_LOG(kLogInfo, "[VYN][Server] VYNPhoneResConnection:: element size: %lu",
                static_cast<unsigned long>(mElements.size()));
        VynPhoneElementConnection* element = mElements.begin()->second;
        if (!takeOwedAnswer_l(*element, record)) {
            return;
        }
        element->convertFromJornData(record);
        completed = answered_l(*element);
    }
    if (completed) {
        clearElements();
    }
}

void VynPhoneResConnection::answerUnanswered(const std::string& why)
{
    bool completed = false;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        if (mElements.size() != 1 || m_resultReceived) {
            return;
        }
        VynPhoneElementConnection* element = mElements.begin()->second;
        VYN_LOG(kLogError, "[VYN][Server] connection %s answered as failed: %s", element->getId().c_str(),
                why.c_str());
        element->answerAsFailed(why);
        // No answer comes any more for the requests sent.
        m_requestsInFlight.clear();
        completed = answered_l(*element);
    }
    if (completed) {
        clearElements();
    }
}

bool VynPhoneResConnection::answered_l(VynPhoneElementConnection& element)
{
    m_resultReceived = true;
    VYN_LOG(kLogInfo, "[VYN][Server][VYN][Server] publishElement %s", element.getId().c_str());
    const bool completed = takeCompletedPair_l();
    // The answer is a change of the element: its subscribers and the list's receive it now. A
    // plain list publication is written when it runs, by when a completed pair has emptied the
    // collection, so the list goes as it is; the element of a completed pair is published by
    // the clearing that follows.
    if (!completed) {
        publishElement(&element);
    }
    publishListAsItIs<VynPhoneResConnection, VynPhoneElementConnection>(*this, mElements);
    return completed;
}

void VynPhoneResConnection::onPublishElement(kelp::WsSubscription* subscription)
{
    if (subscription == nullptr) {
        return;
    }
    bool completed = false;
    {
        // The write lock: the flags are tested and reset by the manager thread too.
        kelp::Util::ScopedWriteLock writing(mLock);
        auto* element = dynamic_cast<VynPhoneElementConnection*>(getElement(subscription->getElementId()));
        if (element == nullptr) {
            return;
        }
        subscription->sendElement(element);
        m_hmiSubscribed = true;
        VYN_LOG(kLogInfo, "[VYN][Server] HMI subscribed element %s", element->getId().c_str());
        completed = takeCompletedPair_l();
    }
    if (completed) {
        // The publishing thread must not wait for the clearing, which publishes itself.
        std::thread([this] { clearElements(); }).detach();
    }
}

void VynPhoneResConnection::clearElements()
{
    {
        kelp::Util::ScopedReadLock reading(mLock);
        for (auto& [id, element] : mElements) {
            publishElement(element);
        }
    }
    ElementMap<VynPhoneElementConnection> removed;
    {
        kelp::Util::ScopedWriteLock writing(mLock);
        removed.swap(mElements);
        m_requestsInFlight.clear();
    }
    for (auto& [id, element] : removed) {
        delete element;
    }
    publishList();
}

} // namespace vyn
