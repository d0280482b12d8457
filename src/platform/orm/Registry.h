#pragma once
// The classes the object manager knows. Each entity unit hands its classes one by one to RegisterEntity from
// its registration routine, which the programs call explicitly at start, in the units' order, before any
// window exists (never through static initialisation). Classes are keyed by unit and name, since a class
// name may occur in two units; registering a class again has no further effect.
#include "platform/orm/Metadata.h"

#include <unordered_set>
#include <vector>

namespace platform::orm {

class EntityRegistry
{
public:
    // Throws MappingError "TMS Aurelius entity registration failed - class is nil" for a null class.
    void registerEntity(const ClassInfo *cls);
    bool isRegistered(const char *unit, const char *className) const;
    const ClassInfo *find(const char *unit, const char *className) const;
    // Every class found by name alone, in whichever unit (for lookups that do not name the unit).
    std::vector<const ClassInfo *> findByName(const char *className) const;
    // Registered classes in the order of their first registration.
    const std::vector<const ClassInfo *> &classes() const { return m_classes; }
    // Calls made, repeated ones included.
    int registrationCalls() const { return m_calls; }
    void clear();

private:
    std::vector<const ClassInfo *> m_classes;
    std::unordered_set<const ClassInfo *> m_known;
    int m_calls = 0;
};

// The program's registry, created on first use.
EntityRegistry &entityRegistry();

// The mapper's entity registration routine, on the program's registry.
void RegisterEntity(const ClassInfo *cls);

} // namespace platform::orm
