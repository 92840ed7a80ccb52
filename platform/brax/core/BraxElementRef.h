#pragma once

#include <Poco/JSON/Object.h>

#include <string>

namespace kelp {

class BraxObject;
class BraxQueryOption;

// A reference to an element of this process by its URI; it also holds the element's id, the
// last segment of the URI. Two references are equal when their URIs are.
class BraxElementRef {
public:
    explicit BraxElementRef(BraxObject* parent = nullptr);
    explicit BraxElementRef(const std::string& uri, BraxObject* parent = nullptr);
    virtual ~BraxElementRef();
    BraxElementRef(const BraxElementRef&) = default;
    BraxElementRef& operator=(const BraxElementRef&) = default;

    virtual void set(const std::string& uri);
    const std::string& getURI() const;
    const std::string& getId() const;
    bool empty() const;
    BraxObject* getParent() const;

    // Writes the referenced element through its resource's resolver; leaves the object empty
    // when the reference is empty or the element does not exist.
    virtual void refToJSON(Poco::JSON::Object& object, const BraxQueryOption& option, int depth) const;

    bool operator==(const BraxElementRef& other) const;
    bool operator!=(const BraxElementRef& other) const;

private:
    std::string mUri;
    std::string mId;
    BraxObject* mParent;
};

// A reference to an element of another service, reached at host and port. It is written as
// {"uri", "host", "port"} (empty while it has no URI); the element itself is not fetched.
class BraxElementRemoteRef : public BraxElementRef {
public:
    static const std::string KEY_HOST;  // "host"
    static const std::string KEY_PORT;  // "port"

    BraxElementRemoteRef(unsigned short port, const std::string& host, const std::string& user,
                         BraxObject* parent = nullptr);
    BraxElementRemoteRef(const std::string& uri, unsigned short port, const std::string& host,
                         const std::string& user, BraxObject* parent = nullptr);

    unsigned short getPort() const;
    const std::string& getHost() const;
    const std::string& getUser() const;

    void refToJSON(Poco::JSON::Object& object, const BraxQueryOption& option, int depth) const override;

    bool operator==(const BraxElementRemoteRef& other) const;
    bool operator!=(const BraxElementRemoteRef& other) const;

private:
    unsigned short mPort;
    std::string mHost;
    std::string mUser;
};

} // namespace kelp
