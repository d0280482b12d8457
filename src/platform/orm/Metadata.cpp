/*
 * Looks names up in the constant mapping tables by scanning from the front, so the first match
 * wins and an unknown name gives nullptr or false. Returned pointers lead into those tables and
 * must not be freed.
 */
#include "platform/orm/Metadata.h"

#include <cstring>

namespace platform::orm {

namespace {
// An absent text matches nothing, not even another absent one, so a null name never finds a member
// without a property.
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }
} // namespace

bool ClassInfo::inModel(const char *model) const
{
    for (int i = 0; i < modelCount; ++i) {
        if (same(models[i], model)) {
            return true;
        }
    }
    return false;
}

const ColumnInfo *ClassInfo::findColumnByProperty(const char *property) const
{
    for (int i = 0; i < columnCount; ++i) {
        if (same(columns[i].property, property)) {
            return &columns[i];
        }
    }
    return nullptr;
}

const AssociationInfo *ClassInfo::findAssociationByMember(const char *member) const
{
    for (int i = 0; i < associationCount; ++i) {
        if (same(associations[i].member, member)) {
            return &associations[i];
        }
    }
    return nullptr;
}

const ClassInfo *UnitInfo::findClass(const char *className) const
{
    for (int i = 0; i < classCount; ++i) {
        if (same(classes[i]->name, className)) {
            return classes[i];
        }
    }
    return nullptr;
}

} // namespace platform::orm
