/*
 * Turns one whole HTTP request into an answer: the target is parsed and routed by the ServerCore,
 * the query and the JSON body are read, and then the resource's hook for the method and id runs. A
 * BraxException in the first stage is answered before any hook is called. A failure in the second
 * becomes an error answer only if the hook has not sent one. The response's sent() decides whether
 * an answer is still owed, so the hook must answer before it returns.
 */
#include "platform/brax/server/RestHandler.h"

#include "platform/brax/core/BraxException.h"
#include "platform/brax/core/Json.h"
#include "platform/brax/core/Log.h"
#include "platform/brax/server/BraxRequest.h"
#include "platform/brax/server/BraxResource.h"
#include "platform/brax/server/BraxResponse.h"
#include "platform/brax/server/HttpAnswer.h"
#include "platform/brax/server/HttpRequestReader.h"
#include "platform/brax/server/ServerCore.h"

#include <Poco/Net/HTTPRequest.h>
#include <Poco/URI.h>

namespace kelp::detail {

namespace {

// An exception's code counts as an HTTP status only within 400 to 599: 404 stays 404, while 0 or
// 200 becomes 500, so a failure is not reported as a success.
int statusOf(const BraxException& e)
{
    return e.code() >= 400 && e.code() <= 599 ? e.code() : 500;
}

void callHook(BraxResource& resource, const std::string& id, const std::string& method, BraxRequest& request,
              BraxResponse& response)
{
    using Poco::Net::HTTPRequest;
    // An empty id means that the path named the collection, as for "/svc/res/".
    const bool collection = id.empty();
    if (method == HTTPRequest::HTTP_GET) {
        collection ? resource.onReadElementList(request, response) : resource.onReadElement(id, request, response);
    } else if (method == HTTPRequest::HTTP_POST) {
        collection ? resource.onCreateElement(request, response) : resource.onCreateElement(id, request, response);
    } else if (method == HTTPRequest::HTTP_PUT) {
        collection ? resource.onUpdateElementList(request, response)
                   : resource.onUpdateElement(id, request, response);
    } else if (method == HTTPRequest::HTTP_DELETE) {
        collection ? resource.onDeleteElementList(request, response)
                   : resource.onDeleteElement(id, request, response);
    } else {
        // Caught in handle() as a BraxException, so it is answered through statusOf() like a
        // refusal thrown by the hook itself.
        throw BraxForbiddenException("method " + method + " is not served");
    }
}

} // namespace

// The core is kept by reference and must outlive the handler.
RestHandler::RestHandler(ServerCore& core) : mCore(core) {}

void RestHandler::handle(const HttpRequest& httpRequest, HttpAnswer& answer)
{
    const std::string& method = httpRequest.method;
    const std::string& target = httpRequest.target;

    // Declared outside the try block because the hook runs after it; once the block ends without a
    // throw, the resource and the request are both set.
    BraxResource* resource = nullptr;
    std::string id;
    std::unique_ptr<BraxRequest> request;
    try {
        const std::string& body = httpRequest.body;
        Poco::URI uri;
        try {
            uri = Poco::URI(target);
        } catch (const Poco::Exception& e) {
            throw BraxBadRequestException("malformed request target: " + e.message());
        }
        const ServerCore::Target routed = mCore.route(uri.getPath());
        resource = routed.resource;
        id = routed.id;
        const BraxQueryOption option = BraxQueryOption::fromQuery(uri.getRawQuery());
        Poco::JSON::Object::Ptr json;
        // With an empty body json stays null, so a request without a body is not refused as
        // malformed JSON.
        if (!body.empty()) {
            json = parseJSONObject(body, "request body");
        }
        request = std::make_unique<BraxRequest>(method, target, option, json);
    } catch (const BraxException& e) {
        // Refused before its hook: answered as a request without a query or a body.
        BraxRequest plainRequest(method, target, BraxQueryOption::NO_FILTER, nullptr);
        BraxResponse plainResponse(plainRequest, answer);
        plainResponse.sendError(statusOf(e), e.message());
        if (mCore.dump) {
            BRAX_LOG(plumex::kTraceDebug, "%s %s -> %d", method.c_str(), target.c_str(), statusOf(e));
        }
        return;
    }

    BraxResponse response(*request, answer);
    try {
        callHook(*resource, id, method, *request, response);
    } catch (const BraxException& e) {
        // A hook may answer first and throw afterwards; the answer it sent then stands.
        if (!response.sent()) {
            response.sendError(statusOf(e), e.message().empty() ? e.name() : e.message());
        }
    } catch (const Poco::Exception& e) {
        BRAX_LOG(plumex::kTraceWarning, "%s %s failed: %s", method.c_str(), target.c_str(), e.displayText().c_str());
        if (!response.sent()) {
            response.sendError(500, e.displayText());
        }
    } catch (const std::exception& e) {
        BRAX_LOG(plumex::kTraceWarning, "%s %s failed: %s", method.c_str(), target.c_str(), e.what());
        if (!response.sent()) {
            response.sendError(500, e.what());
        }
    } catch (...) {
        BRAX_LOG(plumex::kTraceWarning, "%s %s failed", method.c_str(), target.c_str());
        if (!response.sent()) {
            response.sendError(500, "unknown failure");
        }
    }
    // Also reached by a hook that returned normally without sending anything: the client gets a
    // 500.
    if (!response.sent()) {
        BRAX_LOG(plumex::kTraceWarning, "%s %s was not answered", method.c_str(), target.c_str());
        response.sendError(500, "request not answered");
    }
    if (mCore.dump) {
        BRAX_LOG(plumex::kTraceDebug, "%s %s -> %d", method.c_str(), target.c_str(),
                 answer.status);
    }
}

} // namespace kelp::detail
