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
    {"Id", "FId", "ID", MemberType::Int64, nullptr, false, Required, 0, 0, 0, nullptr, KeyMember},
    {"Idusr", "FIdusr", "ID_USR", MemberType::Int64, nullptr, false, 0, 0, 0, 0, nullptr, 0},
    {"IdHolding", "FIdHolding", "ID_HOLDING", MemberType::Int64, nullptr, false, 0, 0, 0, 0, nullptr, 0},
    {"IdEmpresa", "FIdEmpresa", "ID_EMPRESA", MemberType::Int64, nullptr, false, 0, 0, 0, 0, nullptr, 0},
    {"IdPapel", "FIdPapel", "ID_PAPEL", MemberType::Int64, nullptr, false, 0, 0, 0, 0, nullptr, 0},
    {"IdClienteDalvix", "FIdClienteDalvix", "ID_CLIENTE_DALVIX", MemberType::Int64, nullptr, false, 0, 0, 0, 0, nullptr, 0},
    {"usr", "Fusr", "USR", MemberType::String, nullptr, false, 0, 50, 0, 0, nullptr, 0},
    {"Uri", "FUri", "URI", MemberType::String, nullptr, false, 0, 255, 0, 0, nullptr, 0},
    {"NomeBanco", "FNomeBanco", "NOME_BANCO", MemberType::String, nullptr, false, 0, 255, 0, 0, nullptr, 0},
    {"authorization", "Fauthorization", "authorization", MemberType::String, nullptr, false, 0, 255, 0, 0, nullptr, 0},
    {"Acesso", "FAcesso", "ACESSO", MemberType::String, nullptr, false, 0, 255, 0, 0, nullptr, 0},
    {"Dominio", "FDominio", nullptr, MemberType::String, nullptr, false, 0, 0, 0, 0, nullptr, Unmapped},
    {"IdContador", "FIdContador", nullptr, MemberType::Int64, nullptr, false, 0, 0, 0, 0, nullptr, Unmapped},
    {"IdDivulgador", "FIdDivulgador", nullptr, MemberType::String, nullptr, false, 0, 0, 0, 0, nullptr, Unmapped},
    {"Empresa", "FEmpresa", nullptr, MemberType::String, nullptr, false, 0, 0, 0, 0, nullptr, Unmapped},
    {"Fantasia", "FFantasia", nullptr, MemberType::String, nullptr, false, 0, 0, 0, 0, nullptr, Unmapped},
};

void *createToken() { return new TToken; }
void destroyToken(void *object) { delete static_cast<TToken *>(object); }

constexpr ClassInfo tokenInfo = {
    "BrisvaneClass", "TToken", nullptr, nullptr, 0, nullptr, IdGeneration::IdentityOrSequence, "FId", "Id",
    nullptr, 0, nullptr, nullptr, false, nullptr, tokenColumns, static_cast<int>(std::size(tokenColumns)),
    nullptr, 0, nullptr, 0, 1, createToken, destroyToken,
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
