#pragma once

#include <Poco/JSON/Object.h>

#include <mutex>
#include <string>
#include <string_view>

namespace kelp {

class BraxQueryOption;

// A named node of a server's tree: service, resource or element. The URI of a service is
// "/name/", of a resource "/service/name/", of an element "/service/resource/id". A service
// and a resource of the empty name have the URI of what is above them ("/").
class BraxObject {
public:
    static const std::string KEY_NAME;  // "name"
    static const std::string KEY_ID;    // "id"
    static const std::string KEY_URI;   // "uri"

    explicit BraxObject(const std::string& name = "", BraxObject* parent = nullptr);
    virtual ~BraxObject();
    BraxObject(const BraxObject&) = delete;
    BraxObject& operator=(const BraxObject&) = delete;

    virtual std::string getURI() const;
    virtual void setName(const std::string& name);
    std::string getName() const;
    // Whether the name is `name`, read without a copy of it: routes match names on every request.
    bool hasName(std::string_view name) const;
    // Empty for services and resources.
    std::string getId() const;
    // Whether the id is `id`, read without a copy of it: elements are looked up by id on every
    // request that names or refers to one.
    bool hasId(std::string_view id) const;
    virtual void setParent(BraxObject* parent);
    BraxObject* getParent() const;

    // The base attributes: "name" and "id" take part in a match, the name in a text search.
    virtual bool match(const BraxQueryOption& option) const;
    virtual bool textSearch(const BraxQueryOption& option) const;
    // Writes the base keys "uri", "id" (when there is one) and "name", whatever the field
    // selection and the depth.
    virtual void toJSON(Poco::JSON::Object& object, const BraxQueryOption& option, int depth) const;

protected:
    void setId(const std::string& id);
    // Appends the URI to `uri`: every level writes into the one text, where a URI built from
    // its parent's returned text copies each level's text again.
    virtual void appendURI(std::string& uri) const;
    // The parent's URI, or "/" without one.
    void appendParentURI(std::string& uri) const;
    void appendId(std::string& uri) const;

private:
    mutable std::mutex mMutex;  // name, id and parent may be read on server threads
    std::string mName;
    std::string mId;
    BraxObject* mParent;
};

} // namespace kelp
