#pragma once
// The mapping of entity classes as constant data: what the object manager (and the SQLite schema builder)
// needs to know of a class, its table, key, columns, associations and detail lists. The entity model's
// generator emits one ClassInfo per class; nothing here is built at run time. Texts are UTF-8 literals;
// an absent text is nullptr. Flag and cascade sets are bit sets of the enumerations below. Every field starts
// out empty (nullptr, 0, false), so the generated tables name only the fields a declaration sets.
#include <cstdint>

namespace platform::orm {

struct ClassInfo;

// Column flags (the Column attribute's flag set, also used for join columns).
enum ColumnFlag : std::uint8_t {
    Unique = 1,
    Required = 2,
    NoInsert = 4,
    NoUpdate = 8,
    LazyColumn = 16,
};

// Association and detail list flags.
enum AssociationFlag : std::uint8_t {
    LazyAssociation = 1,
    RequiredAssociation = 2,
};

// Cascade kinds of associations and detail lists. They are kept as declared; a Remove of a master never removes
// records that others may share (no ON DELETE action reaches the database).
enum Cascade : std::uint8_t {
    SaveUpdate = 1,
    Merge = 2,
    Remove = 4,
    RemoveOrphan = 8,
    Refresh = 16,
    Evict = 32,
    Flush = 64,
};
inline constexpr std::uint8_t CommonAssociationCascade = SaveUpdate | Merge | Refresh | Evict | Flush;
inline constexpr std::uint8_t AllCascades = SaveUpdate | Merge | Remove | RemoveOrphan | Refresh | Evict | Flush;

enum class IdGeneration : std::uint8_t { None, IdentityOrSequence };

// The stored type of a member.
enum class MemberType : std::uint8_t {
    Int64,       // L
    Int32,       // I
    String,      // S
    Double,      // F
    Extended,    // X
    Boolean,     // B
    DateTime,    // DT
    Date,        // DA
    Blob,        // BLOB
    Enumeration, // one of the mapped enumerations
};

// Member traits beyond the Column attribute.
enum MemberTrait : std::uint16_t {
    KeyMember = 1,          // the class's key
    Memo = 2,               // DBTypeMemo
    Transient = 4,          // not stored
    Computed = 8,           // the property's accessors compute its value
    Unmapped = 16,          // no mapping attribute in a class without automapping: not stored
    MemberOnly = 32,        // a mapped member without a property
    RestExcluded = 64,      // the REST service layer leaves it out
    RestIncluded = 128,     // the REST service layer includes the property although it has no column
    SharedColumn = 256,     // mapped to the same column as an earlier member: the column is emitted once
    OwnStorage = 512,       // declared with the member of an earlier property: given storage of its own
};

enum class EnumerationStorage : std::uint8_t { Character, Integer };

struct EnumerationInfo
{
    const char *unit = nullptr;
    const char *name = nullptr;
    EnumerationStorage storage{};
    const char *const *members = nullptr;      // in declaration order
    int memberCount = 0;
    const char *declaredValues = nullptr;      // the stored values exactly as declared, e.g. "F,N,P,T,C,H,R,B, V"
    const char *const *storedValues = nullptr; // the stored value of each member, without blanks ("9" for Outras)
};

struct ColumnInfo
{
    const char *property = nullptr;               // property name; nullptr for a member without a property
    const char *member = nullptr;                 // member name, e.g. "FValorTotal"
    const char *column = nullptr;                 // column name; nullptr when the member is not stored
    MemberType type{};
    const EnumerationInfo *enumeration = nullptr; // for MemberType::Enumeration
    bool nullable = false;                        // a Nullable member (stores null when it holds no value)
    std::uint8_t flags = 0;                       // ColumnFlag set
    int length = 0;                               // declared length, 0 when none
    int precision = 0;                            // declared precision, 0 when none
    int scale = 0;                                // declared scale
    const char *description = nullptr;
    std::uint16_t traits = 0;                     // MemberTrait set

    bool stored() const { return column != nullptr; }
    bool isKey() const { return (traits & KeyMember) != 0; }
    bool required() const { return (flags & Required) != 0; }
};

struct AssociationInfo
{
    const char *property = nullptr;
    const char *member = nullptr;
    const char *targetUnit = nullptr;
    const char *targetClass = nullptr;
    const char *joinColumn = nullptr;
    std::uint8_t joinColumnFlags = 0;       // ColumnFlag set
    const char *referencedColumn = nullptr; // "ID" unless declared otherwise
    const char *foreignKey = nullptr;       // constraint name
    std::uint8_t flags = 0;                 // AssociationFlag set
    std::uint8_t cascade = 0;               // Cascade set
    const char *description = nullptr;
};

struct DetailListInfo
{
    const char *property = nullptr;
    const char *member = nullptr;
    const char *detailUnit = nullptr;
    const char *detailClass = nullptr;
    const char *mappedBy = nullptr;       // member of the detail class that points back to the master, as declared
    std::uint8_t flags = 0;               // AssociationFlag set
    std::uint8_t cascade = 0;             // Cascade set
    const char *const *orderBy = nullptr; // member names ordering the list
    int orderByCount = 0;
};

struct ClassInfo
{
    const char *unit = nullptr;
    const char *name = nullptr;
    const char *table = nullptr;             // nullptr: no table
    const char *const *models = nullptr;
    int modelCount = 0;
    const char *sequence = nullptr;          // nullptr: no Sequence attribute
    IdGeneration idGeneration{};
    const char *keyMember = nullptr;         // e.g. "FId"
    const char *keyProperty = nullptr;       // e.g. "Id"
    const char *const *uniqueKeys = nullptr; // each as declared: a comma-separated column list
    int uniqueKeyCount = 0;
    const char *where = nullptr;             // filter added to every query; {member} stands for its column
    const char *description = nullptr;
    bool automapping = false;
    const char *classLevelColumn = nullptr;  // a Column attribute on the class, without member
    const ColumnInfo *columns = nullptr;
    int columnCount = 0;
    const AssociationInfo *associations = nullptr;
    int associationCount = 0;
    const DetailListInfo *lists = nullptr;
    int listCount = 0;
    int registrationCalls = 0;               // 0: declared only; 2: registered twice
    void *(*create)() = nullptr;             // a new object with its members at their defaults (and its detail lists)
    void (*destroy)(void *) = nullptr;

    bool hasTable() const { return table != nullptr; }
    bool inModel(const char *model) const;
    const ColumnInfo *findColumnByProperty(const char *property) const;
    const AssociationInfo *findAssociationByMember(const char *member) const;
};

// All declarations of one entity unit, in declaration order, with its own registration order.
struct UnitInfo
{
    const char *name = nullptr;
    const ClassInfo *const *classes = nullptr;
    int classCount = 0;
    const ClassInfo *const *registrationOrder = nullptr; // one entry per registration call
    int registrationCount = 0;
    const EnumerationInfo *const *enumerations = nullptr;
    int enumerationCount = 0;

    const ClassInfo *findClass(const char *className) const;
};

} // namespace platform::orm
