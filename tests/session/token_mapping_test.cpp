// The session token's mapping and its registration with the mapper.
#include "platform/orm/Metadata.h"
#include "platform/orm/Registry.h"
#include "session/BrisvaneClass.h"
#include "session/BrisvaneClassMapping.h"

#include <gtest/gtest.h>

TEST(TokenMapping, KeyedEntityWithoutTableWhoseLastFiveMembersAreNotMapped)
{
    const auto &info = BrisvaneClass::TTokenMetadata();
    EXPECT_STREQ(info.unit, "BrisvaneClass");
    EXPECT_STREQ(info.name, "TToken");
    EXPECT_FALSE(info.hasTable());
    EXPECT_EQ(info.idGeneration, platform::orm::IdGeneration::IdentityOrSequence);
    ASSERT_EQ(info.columnCount, 16);
    // Of the 16 columns, 11 are stored and 5 are not, so moving a member between the groups
    // changes this count while columnCount stays 16.
    int stored = 0;
    for (int i = 0; i < info.columnCount; ++i) {
        stored += info.columns[i].stored() ? 1 : 0;
    }
    EXPECT_EQ(stored, 11);
    EXPECT_STREQ(info.findColumnByProperty("Idusr")->column, "ID_USR");
    EXPECT_STREQ(info.findColumnByProperty("authorization")->column, "authorization");
    EXPECT_FALSE(info.findColumnByProperty("Fantasia")->stored());

    // The pointer is untyped, so it is cast to read the members and released through destroy();
    // delete on a void pointer would not run the destructor.
    void *token = info.create();
    EXPECT_EQ(static_cast<TToken *>(token)->authorization, QString());
    EXPECT_EQ(static_cast<TToken *>(token)->IdEmpresa, 0);
    info.destroy(token);
}

TEST(TokenMapping, RegistrationIsIdempotent)
{
    auto &registry = platform::orm::entityRegistry();
    // Emptied first because RegistrarEntidades() fills this shared registry: the size of 1 below
    // then counts only what the two calls added.
    registry.clear();
    BrisvaneClass::RegistrarEntidades();
    BrisvaneClass::RegistrarEntidades();
    EXPECT_TRUE(registry.isRegistered("BrisvaneClass", "TToken"));
    EXPECT_EQ(registry.classes().size(), 1u);
    // Leaves no registration behind for later tests in the same process.
    registry.clear();
}
