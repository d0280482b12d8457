#pragma once
// The mapper's object manager and the set of objects a caller manages. Nothing in the programs persists
// objects through the mapper: clients and controllers receive these (always null) and keep them without
// using them, so the manager is never defined.
#include <QSet>

namespace platform::orm {

class TObjectManager;
using TObjectSet = QSet<const void *>;

} // namespace platform::orm
