#pragma once

#include "platform/brax/server/BraxPagingData.h"

#include <Poco/JSON/Object.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelp::detail {
struct HttpAnswer;
}

namespace kelp {

class BraxElement;
class BraxRequest;

// The answer to one REST request. Only the first answer is sent; a later one is logged and
// dropped. Elements are written with the request's query option.
class BraxResponse {
public:
    BraxResponse(BraxRequest& request, detail::HttpAnswer& answer);
    BraxResponse(const BraxResponse&) = delete;
    BraxResponse& operator=(const BraxResponse&) = delete;

    // 200 with an empty JSON object.
    void sendOk();
    // 200 with the element.
    void sendOk(const BraxElement* element);
    // 200 with {"data": [elements...]} and, when given, "paging".
    void sendOk(const std::vector<BraxElement*>& list, const BraxPagingData* paging);
    template <typename E>
    void sendOk(const std::vector<E*>& list, const BraxPagingData* paging)
    {
        sendOk(std::vector<BraxElement*>(list.begin(), list.end()), paging);
    }
    // 201 with the element and its URI in the "Location" header.
    void sendCreated(const BraxElement* element);
    // Any status with a plain-text body.
    void send(int status, const std::string& text);
    // The same for a hook's response: the first `length` bytes of the text, all of it for 0.
    static void send(BraxResponse& response, int status, const std::string& text, std::size_t length);
    // Any status with {"errCode": status, "errMsg": text}.
    void sendError(int status, const std::string& text);

    bool sent() const;

private:
    void sendJSON(int status, const Poco::JSON::Object& body, const std::string& location);
    void sendBody(int status, const std::string& contentType, std::string_view body, const std::string& location);

    BraxRequest& mRequest;
    detail::HttpAnswer& mAnswer;
};

} // namespace kelp
