// The entity model as a whole: totals per unit, resolution of every association and list, registration.
#include "entities/Model.h"
#include "platform/orm/Metadata.h"
#include "platform/orm/Registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

using platform::orm::ClassInfo;
using platform::orm::UnitInfo;

namespace {

// A null on either side means not equal, even when both are null, because strcmp must not be given
// a null pointer.
bool same(const char *a, const char *b) { return a && b && std::strcmp(a, b) == 0; }

// Gives null for an unknown unit. Callers that go on to use the unit have to check for that first.
const UnitInfo *unitNamed(const char *name)
{
    for (const UnitInfo *u : entities::units()) {
        if (same(u->name, name)) {
            return u;
        }
    }
    return nullptr;
}

// The unit is part of the search because a class name alone is ambiguous: TPaises, for one, exists
// in both TabelasFiscais and ClassBaseFiscal.
const ClassInfo *findClass(const char *unit, const char *name)
{
    const UnitInfo *u = unitNamed(unit);
    return u ? u->findClass(name) : nullptr;
}

// Visits the units in their order and the classes of each in declaration order. An ASSERT in the
// callback only leaves the callback, so the walk goes on with the next class. Tests that count
// their visits notice such an early exit by the total.
template <class F>
void forEachClass(F f)
{
    for (const UnitInfo *u : entities::units()) {
        for (int i = 0; i < u->classCount; ++i) {
            f(*u, *u->classes[i]);
        }
    }
}

// The tables of expected values fill this by position, so a new field must go at the end or those
// rows have to be changed with it.
struct Totals
{
    int classes = 0, tables = 0, columns = 0, associations = 0, lists = 0, registrationCalls = 0, registered = 0;
};

// Sums up what the class metadata declares. The number of registration calls is the one figure
// taken from the unit itself.
Totals totalsOf(const UnitInfo &u)
{
    Totals t;
    t.classes = u.classCount;
    for (int i = 0; i < u.classCount; ++i) {
        const ClassInfo &c = *u.classes[i];
        t.tables += c.hasTable() ? 1 : 0;
        for (int k = 0; k < c.columnCount; ++k) {
            // Members that are not stored are left out. The join columns of associations are not
            // counted here either, since they belong to the association entries.
            t.columns += c.columns[k].stored() ? 1 : 0;
        }
        t.associations += c.associationCount;
        t.lists += c.listCount;
        // Counts a class once, however often it is registered. ClassBase thus has 120 calls but
        // 119 registered classes, because TAntecipacaoDTO is registered twice.
        t.registered += c.registrationCalls > 0 ? 1 : 0;
    }
    t.registrationCalls = u.registrationCount;
    return t;
}

} // namespace

TEST(EntityModel, UnitsInTheOrderOfTheirInitialisation)
{
    const char *expected[] = {"ClassBase",  "TabelasFiscais", "ClassBaseFiscal",   "ImendesClass",
                              "ClassTarnel", "TokenClass2",   "RelListaEstoqueVO", "KpiClass"};
    // ASSERT, since the loop below would read past the end of a shorter list.
    ASSERT_EQ(entities::units().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_STREQ(entities::units()[i]->name, expected[i]);
    }
}

TEST(EntityModel, TotalsPerUnit)
{
    const struct
    {
        const char *unit;
        Totals expected;
    } cases[] = {
        // unit               classes tables columns assoc lists calls registered
        {"ClassBase", {124, 117, 1143, 21, 5, 120, 119}},
        {"TabelasFiscais", {5, 5, 38, 0, 0, 5, 5}},
        {"ClassBaseFiscal", {46, 46, 262, 6, 5, 46, 46}},
        {"ImendesClass", {5, 5, 69, 4, 1, 5, 5}},
        {"ClassTarnel", {316, 316, 4264, 669, 174, 311, 310}},
        {"TokenClass2", {1, 0, 15, 0, 0, 1, 1}},
        {"RelListaEstoqueVO", {2, 2, 34, 0, 0, 2, 2}},
        {"KpiClass", {15, 15, 167, 10, 2, 15, 15}},
    };
    // `registered` is not added up here. The registration test checks that figure, 503, on the
    // registry itself.
    Totals all;
    for (const auto &c : cases) {
        const UnitInfo *u = unitNamed(c.unit);
        // The unit is dereferenced on the next line, so a missing one has to end the test.
        ASSERT_NE(u, nullptr) << c.unit;
        const Totals t = totalsOf(*u);
        EXPECT_EQ(t.classes, c.expected.classes) << c.unit;
        EXPECT_EQ(t.tables, c.expected.tables) << c.unit;
        EXPECT_EQ(t.columns, c.expected.columns) << c.unit;
        EXPECT_EQ(t.associations, c.expected.associations) << c.unit;
        EXPECT_EQ(t.lists, c.expected.lists) << c.unit;
        EXPECT_EQ(t.registrationCalls, c.expected.registrationCalls) << c.unit;
        EXPECT_EQ(t.registered, c.expected.registered) << c.unit;
        all.classes += t.classes;
        all.tables += t.tables;
        all.columns += t.columns;
        all.associations += t.associations;
        all.lists += t.lists;
        all.registrationCalls += t.registrationCalls;
    }
    // The totals repeat the sums of the rows above, here 124 + 5 + 46 + 5 + 316 + 1 + 2 + 15 =
    // 514. After a schema change, the row of the unit and these figures have to be adapted
    // together.
    EXPECT_EQ(all.classes, 514);
    EXPECT_EQ(all.tables, 506);
    EXPECT_EQ(all.columns, 5992);
    EXPECT_EQ(all.associations, 710);
    EXPECT_EQ(all.lists, 187);
    EXPECT_EQ(all.registrationCalls, 505);
}

TEST(EntityModel, EveryAssociationTargetAndListDetailResolves)
{
    int checked = 0;
    forEachClass([&](const UnitInfo &u, const ClassInfo &c) {
        for (int i = 0; i < c.associationCount; ++i) {
            const auto &a = c.associations[i];
            // The target is looked up by unit and class, so a name that exists only in a different
            // unit counts as unresolved.
            EXPECT_NE(findClass(a.targetUnit, a.targetClass), nullptr) << c.name << "." << a.property;
            ++checked;
        }
        for (int i = 0; i < c.listCount; ++i) {
            const auto &l = c.lists[i];
            EXPECT_NE(findClass(l.detailUnit, l.detailClass), nullptr) << c.name << "." << l.property;
            ++checked;
        }
    });
    // Shows that the walk met every association and list, 897 in all. Without it an empty model
    // would pass.
    EXPECT_EQ(checked, 710 + 187);
}

TEST(EntityModel, EveryListIsMappedByAnAssociationBackToItsMaster)
{
    forEachClass([&](const UnitInfo &u, const ClassInfo &master) {
        for (int i = 0; i < master.listCount; ++i) {
            const auto &l = master.lists[i];
            const ClassInfo *detail = findClass(l.detailUnit, l.detailClass);
            // Leaves only the callback for this master. Its remaining lists go unchecked, but the
            // test has already failed by then.
            ASSERT_NE(detail, nullptr);
            // `mappedBy` holds the name of the member, as in `FIdMaster`, and not that of the
            // property, hence the search by member.
            const auto *back = detail->findAssociationByMember(l.mappedBy);
            ASSERT_NE(back, nullptr) << master.name << "." << l.property << " by " << l.mappedBy;
            EXPECT_STREQ(back->targetClass, master.name) << master.name << "." << l.property;
            // The class name alone would also accept an association to a class of the same name in
            // a different unit.
            EXPECT_STREQ(back->targetUnit, u.name) << master.name << "." << l.property;
        }
    });
}

TEST(EntityModel, EveryClassConstructsAndDestroysWithItsMembersAtTheirDefaults)
{
    int made = 0;
    forEachClass([&](const UnitInfo &, const ClassInfo &c) {
        ASSERT_NE(c.create, nullptr) << c.name;
        // The object is only known as void*, so it has to go back to the `destroy` of the same
        // ClassInfo. A delete on the void pointer could not run the destructor.
        void *object = c.create();
        ASSERT_NE(object, nullptr) << c.name;
        c.destroy(object);
        ++made;
    });
    // A class that failed one of the ASSERTs above was not counted, so it shows here too.
    EXPECT_EQ(made, 514);
}

TEST(EntityModel, RegistrationIsIdempotentAndLeavesOutTheDeclaredOnlyClasses)
{
    auto &registry = platform::orm::entityRegistry();
    // The registry is one object shared by the whole program. It is emptied here and again at the
    // end, so that neither this test nor a later one depends on what ran before.
    registry.clear();
    entities::registrarModelo();
    // 503 classes take 505 calls, because two of them are registered twice.
    EXPECT_EQ(registry.registrationCalls(), 505);
    EXPECT_EQ(registry.classes().size(), 503u); // 514 less the eleven declared only
    entities::registrarModelo();
    // The call counter goes on to 2 * 505 while the set of classes stays the same: registering
    // again adds nothing.
    EXPECT_EQ(registry.registrationCalls(), 1010);
    EXPECT_EQ(registry.classes().size(), 503u);

    // The five classes of ClassBase and six of ClassTarnel that make up the difference between 514
    // declared and 503 registered.
    const struct
    {
        const char *unit, *name;
    } notRegistered[] = {
        {"ClassBase", "TNaturezaFinGrupo"},       {"ClassBase", "TAtributoTipoValor"},
        {"ClassBase", "TAtributoTag"},            {"ClassBase", "TAtributoTipo"},
        {"ClassBase", "TAtributoUnidade"},        {"ClassTarnel", "TFechamento"},
        {"ClassTarnel", "TContabilOrcDetVendaVendedor"}, {"ClassTarnel", "TParametrosMercado"},
        {"ClassTarnel", "TPedidoConsignadoDet"},  {"ClassTarnel", "TSangria"},
        {"ClassTarnel", "TSuprimento"},
    };
    for (const auto &n : notRegistered) {
        ASSERT_NE(findClass(n.unit, n.name), nullptr) << n.name; // declared all the same
        EXPECT_FALSE(registry.isRegistered(n.unit, n.name)) << n.name;
    }
    // Class names that occur in two units are two registered classes.
    EXPECT_TRUE(registry.isRegistered("ClassBase", "TMoedaCotacao"));
    // The registry is keyed by unit and class together. With the class name alone, the second
    // TMoedaCotacao would replace the first or be dropped.
    EXPECT_TRUE(registry.isRegistered("ClassBaseFiscal", "TMoedaCotacao"));
    EXPECT_TRUE(registry.isRegistered("TabelasFiscais", "TPaises"));
    EXPECT_TRUE(registry.isRegistered("ClassBaseFiscal", "TPaises"));
    EXPECT_TRUE(registry.isRegistered("TokenClass2", "TToken"));
    // This count comes from the class metadata and not from the registry, so it stays 2 although
    // the model has been registered twice by now.
    EXPECT_EQ(findClass("ClassBase", "TAntecipacaoDTO")->registrationCalls, 2);
    EXPECT_EQ(findClass("ClassTarnel", "TFinParcelaCheque")->registrationCalls, 2);
    registry.clear();
}

TEST(EntityModel, SmallUnitsRegisterInTheirOwnOrder)
{
    const UnitInfo *tabelas = unitNamed("TabelasFiscais");
    const char *tabelasOrder[] = {"TEstados", "TCfop", "TCidades", "TPaises", "TTipoItemSped"};
    // Guards the five index accesses below.
    ASSERT_EQ(tabelas->registrationCount, 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_STREQ(tabelas->registrationOrder[i]->name, tabelasOrder[i]);
    }
    const UnitInfo *imendes = unitNamed("ImendesClass");
    // For the two other units only the first and the last entry are compared: 0 and 4 of five, and
    // below 0 and 14 of fifteen.
    EXPECT_STREQ(imendes->registrationOrder[0]->name, "TIMendesProdutoRegra");
    EXPECT_STREQ(imendes->registrationOrder[4]->name, "TIMendesProdutoManutencao");
    const UnitInfo *kpi = unitNamed("KpiClass");
    EXPECT_STREQ(kpi->registrationOrder[0]->name, "TBiKpiVendaHora");
    EXPECT_STREQ(kpi->registrationOrder[14]->name, "TContabilKpiCadastro");
}

TEST(EntityModel, AttributeTotalsOfTheWholeModel)
{
    int sequences = 0, defaultSequences = 0, generated = 0, uniqueKeys = 0, withUnique = 0, filtered = 0,
        tabelasDefault = 0, noModel = 0, automapped = 0, memo = 0, transient = 0, restExcluded = 0, described = 0,
        cascadeAll = 0, partialListCascade = 0, fkNamedByTable = 0, int64Keys = 0, int32Keys = 0, textKeys = 0;
    forEachClass([&](const UnitInfo &, const ClassInfo &c) {
        // A null sequence means that the class names none, so only set ones are counted.
        if (c.sequence) {
            ++sequences;
            // The default name is built from the table: a table ITEM would have GEN_ITEM_ID.
            // Sequences with a different name only enter the first count.
            if (c.table && std::string(c.sequence) == "GEN_" + std::string(c.table) + "_ID") {
                ++defaultSequences;
            }
        }
        generated += c.idGeneration == platform::orm::IdGeneration::IdentityOrSequence ? 1 : 0;
        uniqueKeys += c.uniqueKeyCount;
        withUnique += c.uniqueKeyCount > 0 ? 1 : 0;
        if (c.where) {
            ++filtered;
            // All filters of the model have this one text. The SQLite tests build on that when
            // they look for an EXCLUIDO column in every filtered class.
            EXPECT_STREQ(c.where, "{excluido} =false") << c.name;
        }
        // Exactly these two models. A class that belongs to a third one as well, or to just one of
        // them, is not counted.
        tabelasDefault += (c.modelCount == 2 && c.inModel("TABELAS") && c.inModel("DEFAULT")) ? 1 : 0;
        noModel += c.modelCount == 0 ? 1 : 0;
        automapped += c.automapping ? 1 : 0;
        for (int i = 0; i < c.columnCount; ++i) {
            const auto &col = c.columns[i];
            // The traits are bit flags, so one column can add to several of these counters.
            memo += (col.traits & platform::orm::Memo) ? 1 : 0;
            transient += (col.traits & platform::orm::Transient) ? 1 : 0;
            restExcluded += (col.traits & platform::orm::RestExcluded) ? 1 : 0;
            described += col.description ? 1 : 0;
            if (col.isKey()) {
                int64Keys += col.type == platform::orm::MemberType::Int64 ? 1 : 0;
                int32Keys += col.type == platform::orm::MemberType::Int32 ? 1 : 0;
                textKeys += col.type == platform::orm::MemberType::String ? 1 : 0;
            }
        }
        for (int i = 0; i < c.associationCount; ++i) {
            // Compares the complete set of flags. An association with only some of the cascades
            // doesn't count.
            cascadeAll += c.associations[i].cascade == platform::orm::AllCascades ? 1 : 0;
            // Stays empty for a class without a table. The test for an empty prefix then skips it,
            // since otherwise every name would match.
            const std::string prefix = c.table ? "FK_" + std::string(c.table) + "_" : "";
            const std::string fk = c.associations[i].foreignKey;
            // For table ITEM the prefix is "FK_ITEM_". "FK_ITEM_1" counts, as only digits follow,
            // while "FK_ITEM_DET_1" does not, because of the D. The size check rejects a bare
            // "FK_ITEM_", for which the search for a non-digit would find nothing and so look like
            // a match.
            if (!prefix.empty() && fk.rfind(prefix, 0) == 0 && fk.size() > prefix.size() &&
                fk.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
                ++fkNamedByTable;
            }
        }
        for (int i = 0; i < c.listCount; ++i) {
            partialListCascade += c.lists[i].cascade != platform::orm::AllCascades ? 1 : 0;
        }
    });
    EXPECT_EQ(sequences, 498);
    // The other 90 sequences have names of their own that can't be derived from the table.
    EXPECT_EQ(defaultSequences, 408);
    EXPECT_EQ(generated, 506);
    EXPECT_EQ(uniqueKeys, 108);
    EXPECT_EQ(withUnique, 82);
    EXPECT_EQ(filtered, 27);
    // With the 25 classes in no model this makes 511. The remaining three belong to a different
    // set of models.
    EXPECT_EQ(tabelasDefault, 486);
    EXPECT_EQ(noModel, 25);
    EXPECT_EQ(automapped, 4);
    EXPECT_EQ(memo, 6);
    EXPECT_EQ(transient, 3);
    EXPECT_EQ(restExcluded, 4);
    EXPECT_EQ(described, 139);
    EXPECT_EQ(cascadeAll, 20);
    EXPECT_EQ(partialListCascade, 3);
    EXPECT_EQ(fkNamedByTable, 565);
    // The three key types add up to 501 + 8 + 5 = 514, one key for each class.
    EXPECT_EQ(int64Keys, 501);
    EXPECT_EQ(int32Keys, 8);
    EXPECT_EQ(textKeys, 5); // four keyed by a text Id, and TRelEstoqueAnaliticoDTO by its internal code
}

TEST(EntityModel, EachStoredColumnIsEmittedOncePerClass)
{
    forEachClass([&](const UnitInfo &, const ClassInfo &c) {
        std::set<std::string> columns;
        for (int i = 0; i < c.columnCount; ++i) {
            const auto &col = c.columns[i];
            // A column marked SharedColumn is a second member on a column that is already mapped,
            // so it would always be reported as a duplicate here.
            if (!col.stored() || (col.traits & platform::orm::SharedColumn)) {
                continue;
            }
            // Names are compared in upper case, so that "gtin" and "GTIN" count as the same
            // column.
            std::string upper = col.column;
            for (char &ch : upper) {
                // toupper is undefined for negative values, which a plain char can have for bytes
                // outside ASCII.
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
            // insert reports false in `second` when the name is already in the set.
            EXPECT_TRUE(columns.insert(upper).second) << c.name << "." << col.column;
        }
    });
}

TEST(EntityModel, TotalsPerDomainInDeclarationOrder)
{
    // Each domain's classes follow one another in the unit's declaration order.
    const struct
    {
        // A null `firstClass` means that the start of the domain is not compared by name. Its
        // totals still depend on the right start, which follows from the rows before it.
        const char *unit, *firstClass;
        int classes, columns, associations, lists;
    } cases[] = {
        {"ClassBase", "TCupomDesconto", 76, 666, 3, 2},          // registers, sales indicators, code tables
        {"ClassBase", "TSubCategoria", 48, 477, 18, 3},          // catalogue, templates, integrations, BI
        {"ClassTarnel", "TContabilBalancete", 38, 402, 91, 21},  // accounting
        {"ClassTarnel", nullptr, 41, 421, 62, 33},               // CT-e and MDF-e
        {"ClassTarnel", "TNfeAutorizacaoXml", 24, 356, 32, 19},  // NF-e header and its details
        {"ClassTarnel", nullptr, 19, 472, 29, 15},               // NF-e items and other fiscal documents
        {"ClassTarnel", nullptr, 32, 418, 64, 11},               // finance
        {"ClassTarnel", nullptr, 20, 179, 49, 15},               // purchases, orders, technical sheets
        {"ClassTarnel", nullptr, 21, 423, 46, 11},               // company, configuration, parameters
        {"ClassTarnel", nullptr, 10, 132, 19, 0},                // customers, suppliers, taxation
        {"ClassTarnel", nullptr, 23, 320, 54, 15},               // sales documents
        {"ClassTarnel", nullptr, 21, 142, 79, 12},               // production
        {"ClassTarnel", nullptr, 16, 224, 48, 13},               // service orders
        {"ClassTarnel", nullptr, 12, 237, 23, 0},                // people, users, sellers
        {"ClassTarnel", nullptr, 15, 284, 41, 3},                // products and stock
        {"ClassTarnel", nullptr, 15, 190, 22, 3},                // fiscal operations, tax rules, prices
        {"ClassTarnel", nullptr, 9, 64, 10, 3},                  // chart of accounts, financial documents
    };
    const UnitInfo *unit = nullptr;
    int next = 0;
    for (const auto &c : cases) {
        // Starts again at the first class when the unit changes. The rows of one unit must
        // therefore stand together and in declaration order.
        if (!unit || !same(unit->name, c.unit)) {
            unit = unitNamed(c.unit);
            next = 0;
        }
        // Keeps the loop below inside the class array when the counts of the rows add up to more
        // than the unit has.
        ASSERT_LE(next + c.classes, unit->classCount);
        if (c.firstClass) {
            // The position is the sum of the rows before: TSubCategoria is expected at 76, and
            // TNfeAutorizacaoXml at 38 + 41 = 79.
            EXPECT_STREQ(unit->classes[next]->name, c.firstClass);
        }
        int columns = 0, associations = 0, lists = 0;
        for (int i = next; i < next + c.classes; ++i) {
            const ClassInfo &cls = *unit->classes[i];
            for (int k = 0; k < cls.columnCount; ++k) {
                columns += cls.columns[k].stored() ? 1 : 0;
            }
            associations += cls.associationCount;
            lists += cls.listCount;
        }
        EXPECT_EQ(columns, c.columns) << c.unit << " from class " << next;
        EXPECT_EQ(associations, c.associations) << c.unit << " from class " << next;
        EXPECT_EQ(lists, c.lists) << c.unit << " from class " << next;
        // Moving a class between domains shifts this position for all rows after it in the unit,
        // so one wrong count can make several rows fail.
        next += c.classes;
    }
}
