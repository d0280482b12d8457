/*
 * Describes TToken to the object mapper as constant tables: a column list, a pair of create and
 * destroy functions and the ClassInfo that ties them together. RegistrarEntidades hands the
 * registry the address of that ClassInfo, and TTokenMetadata returns a reference to the same
 * object. The tables have static storage, so the address holds for the whole run.
 */
#include "session/BrisvaneClassMapping.h"

#include "platform/orm/Metadata.h"
#include "platform/orm/Registry.h"
#include "session/BrisvaneClass.h"

#include <iterator>

namespace BrisvaneClass {

namespace {

using namespace platform::orm;

// An entity with a key and no table: plain members, the last five not mapped.
constexpr ColumnInfo tokenColumns[] = {
    {.property = "Id", .member = "FId", .column = "ID", .type = MemberType::Int64, .flags = Required, .traits = KeyMember},
    {.property = "Idusr", .member = "FIdusr", .column = "ID_USR", .type = MemberType::Int64},
    {.property = "IdHolding", .member = "FIdHolding", .column = "ID_HOLDING", .type = MemberType::Int64},
    {.property = "IdEmpresa", .member = "FIdEmpresa", .column = "ID_EMPRESA", .type = MemberType::Int64},
    {.property = "IdPapel", .member = "FIdPapel", .column = "ID_PAPEL", .type = MemberType::Int64},
    {.property = "IdClienteDalvix", .member = "FIdClienteDalvix", .column = "ID_CLIENTE_DALVIX", .type = MemberType::Int64},
    {.property = "usr", .member = "Fusr", .column = "USR", .type = MemberType::String, .length = 50},
    {.property = "Uri", .member = "FUri", .column = "URI", .type = MemberType::String, .length = 255},
    {.property = "NomeBanco", .member = "FNomeBanco", .column = "NOME_BANCO", .type = MemberType::String, .length = 255},
    {.property = "authorization", .member = "Fauthorization", .column = "authorization", .type = MemberType::String, .length = 255},
    {.property = "Acesso", .member = "FAcesso", .column = "ACESSO", .type = MemberType::String, .length = 255},
    {.property = "Dominio", .member = "FDominio", .type = MemberType::String, .traits = Unmapped},
    {.property = "IdContador", .member = "FIdContador", .type = MemberType::Int64, .traits = Unmapped},
    {.property = "IdDivulgador", .member = "FIdDivulgador", .type = MemberType::String, .traits = Unmapped},
    {.property = "Empresa", .member = "FEmpresa", .type = MemberType::String, .traits = Unmapped},
    {.property = "Fantasia", .member = "FFantasia", .type = MemberType::String, .traits = Unmapped},
};

// The mapper sees objects as void pointers, so what createToken made must come back to
// destroyToken, whose cast restores the type that delete needs.
void *createToken() { return new TToken; }
void destroyToken(void *object) { delete static_cast<TToken *>(object); }

// keyMember and keyProperty repeat the names in the row marked KeyMember and have to change with
// it. columnCount is taken from the array, 16 at present, and follows when a row is added.
constexpr ClassInfo tokenInfo = {
    .unit = "BrisvaneClass",
    .name = "TToken",
    .idGeneration = IdGeneration::IdentityOrSequence,
    .keyMember = "FId",
    .keyProperty = "Id",
    .columns = tokenColumns,
    .columnCount = static_cast<int>(std::size(tokenColumns)),
    .registrationCalls = 1,
    .create = createToken,
    .destroy = destroyToken,
};

} // namespace

const platform::orm::ClassInfo &TTokenMetadata()
{
    return tokenInfo;
}

void RegistrarEntidades()
{
    platform::orm::RegisterEntity(&tokenInfo);
}

} // namespace BrisvaneClass
