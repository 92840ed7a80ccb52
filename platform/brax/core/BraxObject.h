#pragma once

#include <Poco/JSON/Object.h>

#include <mutex>
#include <string>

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
    // Empty for services and resources.
    std::string getId() const;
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

private:
    mutable std::mutex mMutex;  // name, id and parent may be read on server threads
    std::string mName;
    std::string mId;
    BraxObject* mParent;
};

} // namespace kelp
