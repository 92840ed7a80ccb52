/*
 * Builds the answer to one request in an HttpAnswer; nothing is written to a connection here. The
 * public send methods choose status and body and all end in sendBody, which lets the first answer
 * through and drops later ones. The completed flag lives in the request, so responses made for the
 * same request share it. Request and answer are held by reference and must outlive the response.
 */
#include "platform/brax/server/BraxResponse.h"

#include "platform/brax/core/BraxElement.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/HttpAnswer.h"
#include "platform/brax/wire/WireNames.h"


namespace kelp {

BraxResponse::BraxResponse(BraxRequest& request, detail::HttpAnswer& answer) : mRequest(request), mAnswer(answer)
{
}

void BraxResponse::sendOk()
{
    sendJSON(200, Poco::JSON::Object(), "");
}

void BraxResponse::sendOk(const BraxElement* element)
{
    if (element == nullptr) {
        sendOk();
        return;
    }
    sendJSON(200, *detail::elementToJSON(*element, mRequest.getQueryOption(), BraxElement::DEFAULT_DEPTH), "");
}

void BraxResponse::sendOk(const std::vector<BraxElement*>& list, const BraxPagingData* paging)
{
    Poco::JSON::Object body;
    // Null pointers in the list are skipped, so "data" may hold fewer entries than the list; an
    // empty list still gives an empty array.
    body.set(wire::FIELD_DATA, detail::listToJSON(list, mRequest.getQueryOption(), BraxElement::DEFAULT_DEPTH));
    if (paging != nullptr) {
        Poco::JSON::Object::Ptr pagingObject = new Poco::JSON::Object();
        pagingObject->set(wire::FIELD_PAGING_OFFSET, paging->offset);
        pagingObject->set(wire::FIELD_PAGING_LIMIT, paging->limit);
        pagingObject->set(wire::FIELD_PAGING_TOTAL, paging->total);
        body.set(wire::FIELD_PAGING, pagingObject);
    }
    sendJSON(200, body, "");
}

void BraxResponse::sendCreated(const BraxElement* element)
{
    if (element == nullptr) {
        // Unlike sendOk, which answers null with 200 and an empty object, a creation without an
        // element is reported as a failure.
        sendError(500, "nothing was created");
        return;
    }
    sendJSON(201, *detail::elementToJSON(*element, mRequest.getQueryOption(), BraxElement::DEFAULT_DEPTH),
             element->getURI());
}

void BraxResponse::send(int status, const std::string& text)
{
    sendBody(status, "text/plain; charset=utf-8", text, "");
}

void BraxResponse::send(BraxResponse& response, int status, const std::string& text, std::size_t length)
{
    // For "not found", length 3 sends "not"; a length beyond the end sends the whole text.
    response.send(status, length == 0 ? text : text.substr(0, length));
}

void BraxResponse::sendError(int status, const std::string& text)
{
    detail::HttpAnswer error = detail::errorAnswer(status, text);
    sendBody(status, error.contentType, error.body, "");
}

bool BraxResponse::sent() const
{
    return mRequest.mCompleted;
}

void BraxResponse::sendJSON(int status, const Poco::JSON::Object& body, const std::string& location)
{
    sendBody(status, "application/json", detail::writeJSONText(body), location);
}

void BraxResponse::sendBody(int status, const std::string& contentType, std::string_view body,
                            const std::string& location)
{
    // After sendOk(), a sendError(500, ...) changes nothing: the stored 200 stands.
    if (mRequest.mCompleted) {
        BRAX_LOG(plumex::kTraceWarning, "second answer %d to %s %s dropped", status, mRequest.getMethod().c_str(),
                 mRequest.getURI().c_str());
        return;
    }
    mRequest.mCompleted = true;
    mAnswer.status = status;
    mAnswer.contentType = contentType;
    mAnswer.location = location;
    // Copied because the view may point into the thread's JSON buffer, which the next writing on
    // this thread overwrites.
    mAnswer.body.assign(body.data(), body.size());
}

} // namespace kelp
