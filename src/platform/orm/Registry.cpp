#include "platform/orm/Registry.h"

#include "platform/orm/Error.h"

#include <cstring>

namespace platform::orm {

namespace {
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }
} // namespace

void EntityRegistry::registerEntity(const ClassInfo *cls)
{
    if (!cls) {
        throw MappingError("TMS Aurelius entity registration failed - class is nil");
    }
    ++m_calls;
    // Each class has exactly one metadata object, so identity tells a repeated registration.
    if (m_known.insert(cls).second) {
        m_classes.push_back(cls);
    }
}

const ClassInfo *EntityRegistry::find(const char *unit, const char *className) const
{
    // A few hundred classes, looked up a handful of times at start: a scan is cheaper than a hash table.
    for (const ClassInfo *cls : m_classes) {
        if (same(cls->name, className) && same(cls->unit, unit)) {
            return cls;
        }
    }
    return nullptr;
}

bool EntityRegistry::isRegistered(const char *unit, const char *className) const
{
    return find(unit, className) != nullptr;
}

std::vector<const ClassInfo *> EntityRegistry::findByName(const char *className) const
{
    std::vector<const ClassInfo *> found;
    for (const ClassInfo *cls : m_classes) {
        if (same(cls->name, className)) {
            found.push_back(cls);
        }
    }
    return found;
}

void EntityRegistry::clear()
{
    m_classes.clear();
    m_known.clear();
    m_calls = 0;
}

EntityRegistry &entityRegistry()
{
    static EntityRegistry registry;
    return registry;
}

void RegisterEntity(const ClassInfo *cls)
{
    entityRegistry().registerEntity(cls);
}

} // namespace platform::orm
