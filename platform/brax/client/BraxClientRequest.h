#pragma once

#include <Poco/JSON/Object.h>
#include <Poco/Net/HTTPResponse.h>

#include <string>

namespace kelp {

// A REST request for BraxClient::send: method, request target (path and query) and an
// optional JSON body.
class BraxClientRequest {
public:
    static const std::string METHOD_GET;
    static const std::string METHOD_POST;
    static const std::string METHOD_PUT;
    static const std::string METHOD_DELETE;

    BraxClientRequest(const std::string& method, const std::string& uri);
    virtual ~BraxClientRequest();

    void setBody(const Poco::JSON::Object& body);
    const std::string& getMethod() const;
    const std::string& getURI() const;
    // The body as JSON text; empty without a body.
    const std::string& getBody() const;

private:
    std::string mMethod;
    std::string mUri;
    std::string mBody;
};

class BraxClientGetRequest : public BraxClientRequest {
public:
    explicit BraxClientGetRequest(const std::string& uri);
};

class BraxClientPostRequest : public BraxClientRequest {
public:
    explicit BraxClientPostRequest(const std::string& uri);
};

class BraxClientPutRequest : public BraxClientRequest {
public:
    explicit BraxClientPutRequest(const std::string& uri);
};

class BraxClientDeleteRequest : public BraxClientRequest {
public:
    explicit BraxClientDeleteRequest(const std::string& uri);
};

// The answer to a BraxClientRequest: status, reason and headers (of Poco's HTTPResponse) and
// the body, filled by BraxClient::send.
class BraxServerResponse : public Poco::Net::HTTPResponse {
public:
    static const std::string HTTP_HEADER_LOCATION;  // "Location"

    explicit BraxServerResponse(const BraxClientRequest& request);

    const std::string& getBody() const;
    void setBody(const std::string& body);
    // The body as a JSON object; an empty body gives an empty object. A body that is not a
    // JSON object throws kelp::BraxClientException.
    Poco::JSON::Object::Ptr getBodyAsJSON() const;
    // The header's value, or "" when the answer has none.
    std::string getHeader(const std::string& name) const;

private:
    std::string mBody;
};

} // namespace kelp
