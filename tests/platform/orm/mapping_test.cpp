// The mapping layer on its own: the naming rule, proxies, non-owning lists, blobs and the registry.
#include "platform/orm/Blob.h"
#include "platform/orm/Error.h"
#include "platform/orm/List.h"
#include "platform/orm/Metadata.h"
#include "platform/orm/Naming.h"
#include "platform/orm/Nullable.h"
#include "platform/orm/Proxy.h"
#include "platform/orm/Registry.h"

#include <gtest/gtest.h>

#include <string>

using namespace platform::orm;

TEST(Naming, DefaultColumnNameIsThePropertyInUpperSnakeCase)
{
    // Each row is a property name and the column name expected from it. An underscore goes in only
    // where a capital follows a lower-case letter or a digit: ValorTotal breaks before T, while in
    // ContabilKPIMensal the capitals KPIM run on and give KPIMENSAL.
    const struct
    {
        const char *property;
        const char *column;
    } cases[] = {
        {"ValorTotal", "VALOR_TOTAL"},     // a capital after a lower-case letter
        {"Id", "ID"},
        {"IdEmpresa", "ID_EMPRESA"},
        {"Cbo2002", "CBO2002"},            // digits join the word before them
        {"Pis2Cofins", "PIS2_COFINS"},     // a capital after a digit
        {"PIS", "PIS"},                    // capitals in a row stay together
        {"ContabilKPIMensal", "CONTABIL_KPIMENSAL"},
        {"usr", "USR"},
        {"authorization", "AUTHORIZATION"},
        {"TOcantins", "TOCANTINS"},
        {"QtdAFaturar", "QTD_AFATURAR"},   // hence the schema names QTD_A_FATURAR explicitly
        {"mes", "MES"},
        {"", ""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(defaultColumnName(c.property), c.column) << c.property;
    }
    // The sequence name wraps the table name between GEN_ and _ID.
    EXPECT_EQ(defaultSequenceName("BORDERO_DETALHE"), "GEN_BORDERO_DETALHE_ID");
}

namespace {

struct Target
{
    int value = 0;
};

// Hands out a pointer it does not own and counts the requests, so a test can tell a fresh load
// from a kept value.
class CountingLoader : public ProxyLoader
{
public:
    explicit CountingLoader(Target *result) : m_result(result) {}
    void *load() override
    {
        ++calls;
        return m_result;
    }
    int calls = 0;

private:
    Target *m_result;
};

} // namespace

TEST(Proxy, NewProxyReadsNilWithoutFailing)
{
    // With no loader set there is nothing to fetch: the read gives nil and does not mark the proxy
    // as loaded.
    Proxy<Target> proxy;
    EXPECT_EQ(proxy.Value(), nullptr);
    EXPECT_FALSE(proxy.Loaded());
}

TEST(Proxy, ReadingAnUnloadedValueLoadsItOnce)
{
    Target loaded;
    CountingLoader loader(&loaded);
    Proxy<Target> proxy;
    proxy.SetLoader(&loader);
    EXPECT_EQ(proxy.Value(), &loaded);
    // The second read must come from the pointer kept by the first, or calls would be 2.
    EXPECT_EQ(proxy.Value(), &loaded);
    EXPECT_EQ(loader.calls, 1);
    EXPECT_TRUE(proxy.Loaded());
}

TEST(Proxy, SetterMarksLoadedAndKeepsTheLoadingInformation)
{
    Target loaded, assigned;
    CountingLoader loader(&loaded);
    Proxy<Target> proxy;
    proxy.SetLoader(&loader);

    proxy.SetValue(&assigned);
    EXPECT_EQ(proxy.Value(), &assigned);
    // An assigned nil counts as a value. If the proxy took a null pointer to mean "not loaded",
    // the next read would call the loader and return &loaded.
    proxy.SetValue(nullptr);
    EXPECT_EQ(proxy.Value(), nullptr); // nil, and no load
    EXPECT_EQ(loader.calls, 0);
    EXPECT_EQ(proxy.Loader(), &loader);
}

TEST(Proxy, InitialValueIsNotLoadedAndDestroyValueFreesIt)
{
    Proxy<TList<Target>> lists;
    // The proxy takes over this list; DestroyValue frees it, so the test has no delete of its own.
    lists.SetInitialValue(new TList<Target>);
    EXPECT_FALSE(lists.Loaded());
    ASSERT_NE(lists.Value(), nullptr);
    EXPECT_EQ(lists.Value()->Count(), 0);
    lists.DestroyValue();
    EXPECT_EQ(lists.Value(), nullptr);
}

TEST(List, DoesNotOwnItsItems)
{
    Target a{1}, b{2}, c{3};
    {
        TList<Target> list;
        // Even turns add &b and odd turns &a, five of each, so b stands first at index 0 and a at
        // index 1.
        for (int i = 0; i < 10; ++i) { // grows past its first capacity
            list.Add(i % 2 ? &a : &b);
        }
        list.Add(&c);
        EXPECT_EQ(list.Count(), 11);
        EXPECT_EQ(list[10], &c);
        EXPECT_EQ(list.IndexOf(&a), 1);
        // Takes out the first match only: 11 items become 10, the other four &b stay, and &a moves
        // down to index 0.
        EXPECT_TRUE(list.Remove(&b));
        EXPECT_EQ(list.Count(), 10);
        EXPECT_EQ(list.Items(0), &a);
        // A pointer that is not in the list is answered with false, whereas an index outside 0 to
        // 9 throws.
        EXPECT_FALSE(list.Remove(nullptr));
        EXPECT_THROW(list.Items(10), MappingError);
        EXPECT_THROW(list.Items(-1), MappingError);
    }
    // The items outlive the list (the sanitizers would report a free of a stack object otherwise).
    EXPECT_EQ(a.value + b.value + c.value, 6);
}

TEST(Blob, LazyContentIsFetchedOnFirstAccess)
{
    struct Loader : BlobLoader
    {
        int calls = 0;
        std::string load() override
        {
            ++calls;
            return "<nfeProc/>";
        }
    } loader;
    TBlob blob;
    EXPECT_TRUE(blob.IsEmpty());
    blob.SetLoader(&loader);
    // Setting the loader fetches nothing; the first AsBytes does.
    EXPECT_FALSE(blob.Loaded());
    EXPECT_EQ(blob.AsBytes(), "<nfeProc/>");
    EXPECT_EQ(blob.AsBytes(), "<nfeProc/>");
    EXPECT_EQ(loader.calls, 1);
    // The length is given because the content starts with a NUL, at which a plain C string would
    // end, leaving 0 bytes instead of 2.
    blob.SetBytes(std::string("\0\1", 2));
    EXPECT_EQ(blob.AsBytes().size(), 2u);
}

TEST(Nullable, HoldsAValueOrNone)
{
    platform::Nullable<std::string> text;
    EXPECT_TRUE(text.IsNull());
    text = std::string("x");
    EXPECT_TRUE(text.HasValue());
    text.SetNull();
    // After SetNull the earlier "x" must not show through.
    EXPECT_EQ(text.ValueOrDefault(), "");
}

namespace {
// One column array serves both classes below, which differ in unit and table but share the class
// name TSame.
ColumnInfo keyColumn[] = {{"Id", "FId", "ID", MemberType::Int64, nullptr, false, Required, 0, 0, 0, nullptr, KeyMember}};
ClassInfo classA{"UnitA", "TSame", "A", nullptr, 0, nullptr, IdGeneration::None, "FId", "Id", nullptr, 0, nullptr,
                 nullptr, false, nullptr, keyColumn, 1, nullptr, 0, nullptr, 0, 1, nullptr, nullptr};
ClassInfo classB{"UnitB", "TSame", "B", nullptr, 0, nullptr, IdGeneration::None, "FId", "Id", nullptr, 0, nullptr,
                 nullptr, false, nullptr, keyColumn, 1, nullptr, 0, nullptr, 0, 1, nullptr, nullptr};
} // namespace

TEST(Registry, KeyedByUnitAndClassAndIdempotent)
{
    EntityRegistry registry;
    registry.registerEntity(&classA);
    registry.registerEntity(&classB); // the same class name in another unit
    // A repeat adds no entry but is still counted, hence two classes and three calls.
    registry.registerEntity(&classA);
    EXPECT_EQ(registry.classes().size(), 2u);
    EXPECT_EQ(registry.registrationCalls(), 3);
    EXPECT_EQ(registry.find("UnitA", "TSame"), &classA);
    EXPECT_EQ(registry.find("UnitB", "TSame"), &classB);
    EXPECT_EQ(registry.find("UnitC", "TSame"), nullptr);
    // The bare class name is ambiguous, so the search by name returns every match, while find
    // needs the unit as well.
    EXPECT_EQ(registry.findByName("TSame").size(), 2u);
}

TEST(Registry, NilClassGivesTheMappersMessage)
{
    EntityRegistry registry;
    try {
        registry.registerEntity(nullptr);
        FAIL() << "no exception";
    } catch (const MappingError &e) {
        EXPECT_STREQ(e.what(), "TMS Aurelius entity registration failed - class is nil");
    }
    EXPECT_TRUE(registry.classes().empty());
    // The refused call is not counted: the exception leaves the registry as it was.
    EXPECT_EQ(registry.registrationCalls(), 0);
}
