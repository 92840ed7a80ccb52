#pragma once

#include <string>

namespace kelp::detail {

// The answer to one HTTP request, as a request thread makes it; the server's loop sends it.
struct HttpAnswer {
    int status = 0;  // 0 until the request is answered
    std::string contentType;
    std::string location;
    std::string body;
    // Headers besides those above, each line with its end ("Upgrade: websocket\r\n").
    std::string extraHeaders;
};

// The bytes that go out: status line, headers (Connection: close unless `keepAlive`), body.
// The answer to a request of `method` HEAD, and one of status 1xx, 204 or 304, has no body
// (RFC 9110): its bytes would be read as the start of the next answer on the connection.
std::string answerBytes(const HttpAnswer& answer, bool keepAlive, const std::string& method);
// An error answer with the body {"errCode": status, "errMsg": text}.
HttpAnswer errorAnswer(int status, const std::string& text);

} // namespace kelp::detail
