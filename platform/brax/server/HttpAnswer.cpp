/*
 * Writes an answer out as one HTTP/1.1 response, and builds error answers whose JSON body takes
 * the same way out.
 */
#include "platform/brax/server/HttpAnswer.h"

#include "platform/brax/core/Json.h"
#include "platform/brax/wire/WireNames.h"

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/JSON/Object.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Timestamp.h>

namespace kelp::detail {

std::string answerBytes(const HttpAnswer& answer, bool keepAlive, const std::string& method)
{
    const bool informational = answer.status >= 100 && answer.status < 200;
    const bool bodiless = informational || answer.status == 204 || answer.status == 304;
    const auto status = static_cast<Poco::Net::HTTPResponse::HTTPStatus>(answer.status);
    std::string bytes = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                        Poco::Net::HTTPResponse::getReasonForStatus(status) + "\r\n";
    bytes += "Date: " + Poco::DateTimeFormatter::format(Poco::Timestamp(), Poco::DateTimeFormat::HTTP_FORMAT) + "\r\n";
    if (!answer.contentType.empty()) {
        bytes += "Content-Type: " + answer.contentType + "\r\n";
    }
    if (!answer.location.empty()) {
        bytes += std::string(wire::HEADER_LOCATION) + ": " + answer.location + "\r\n";
    }
    // Goes in as it stands: a line without its own line end would run into the next header.
    bytes += answer.extraHeaders;
    // A 1xx answer gets no Connection line here; a 101 that needs one brings it in extraHeaders.
    if (!informational) {
        // A HEAD's answer tells the length its GET would have; 204 and 304 tell none.
        if (!bodiless) {
            bytes += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
        }
        bytes += keepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
    }
    bytes += "\r\n";
    // For a HEAD whose body is 120 bytes, Content-Length says 120 and nothing follows the empty
    // line.
    if (!bodiless && method != "HEAD") {
        bytes += answer.body;
    }
    return bytes;
}

HttpAnswer errorAnswer(int status, const std::string& text)
{
    Poco::JSON::Object body;
    body.set(wire::FIELD_ERR_CODE, status);
    body.set(wire::FIELD_ERR_MSG, text);
    // In the order of HttpAnswer's fields: status, contentType, location, body, extraHeaders.
    return {status, "application/json", "", std::string(writeJSONText(body)), ""};
}

} // namespace kelp::detail
