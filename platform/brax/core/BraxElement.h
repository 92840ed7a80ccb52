#pragma once

#include "platform/brax/core/BraxObject.h"
#include "platform/brax/util/ReadWriteLock.h"

#include <Poco/Dynamic/Var.h>

#include <mutex>
#include <set>
#include <string>

namespace kelp {

// A data object of a resource. It gets a fresh UUID as its id when constructed and is
// registered under that id in the process-wide reference map until it is destroyed.
class BraxElement : public BraxObject {
public:
    // Depth at which the server writes elements: attributes, and referenced elements one
    // level shallower (their base keys only).
    static const int DEFAULT_DEPTH;

    explicit BraxElement(BraxObject* parent = nullptr);
    ~BraxElement() override;

    // Gives the element an id of its own (for example one that a peer reported); the
    // reference map follows.
    virtual void setUUID(const std::string& id);
    std::string getUUID() const;

    // The element at the server's default depth.
    virtual void toJSON(Poco::JSON::Object& object, const BraxQueryOption& option) const;
    // The base keys; elements write their attributes after them.
    void toJSON(Poco::JSON::Object& object, const BraxQueryOption& option, int depth) const override;

    // Settings that the element's owner keeps with it (key, value), apart from its attributes:
    // the library neither reads nor writes them on the wire.
    virtual Poco::JSON::Object getBraxConfiguration() const;
    virtual void set(const std::string& key, const Poco::Dynamic::Var& value);

    // Applies the library's own keys of a client's body: a "name" text renames the element;
    // "id" and "uri" are read only and ignored. A null body changes nothing.
    virtual BraxElement* fromJSON(const Poco::JSON::Object* body);

    // The live element registered under `idOrUri`: an id, or the URI of an element
    // ("/service/resource/id"; it must be the element's URI). Null when there is none.
    static BraxElement* findFromRefMap(const std::string& idOrUri);

    // Names of attributes changed since the owner last emptied the set; elements add to it
    // under m_rwLock, their resources empty it. The library does not read it.
    mutable Util::ReadWriteLock m_rwLock;
    std::set<std::string> m_changedAttributes;

protected:
    // The resource's URI followed by the id.
    void appendURI(std::string& uri) const override;

private:
    mutable std::mutex mConfigurationMutex;
    Poco::JSON::Object mConfiguration;
};

} // namespace kelp
