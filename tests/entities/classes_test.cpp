// Entity classes as code: accessors, detail lists, enumerations and the special cases of the mapping.
#include "entities/ClassBase/All.h"
#include "entities/ClassBase/Enumerations.h"
#include "entities/ClassBase/Metadata.h"
#include "entities/ClassTarnel/All.h"
#include "entities/RelListaEstoqueVO/All.h"
#include "entities/TokenClass2/All.h"
#include "platform/orm/Metadata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using platform::orm::ClassInfo;
using platform::orm::ColumnInfo;

namespace {

// Throws instead of returning null, so a test can use the reference at once and a misspelt
// property fails with the class and property named. A column without a property has to be searched
// for by its member, as the KPI case below does.
const ColumnInfo &column(const ClassInfo &c, const char *property)
{
    const ColumnInfo *col = c.findColumnByProperty(property);
    if (!col) {
        throw std::runtime_error(std::string("no column ") + property + " in " + c.name);
    }
    return *col;
}

// Compares the property text entry by entry and returns a reference into the class's own metadata
// array, not a copy. As with column(), no match ends in an exception rather than a null result.
const platform::orm::AssociationInfo &association(const ClassInfo &c, const char *property)
{
    for (int i = 0; i < c.associationCount; ++i) {
        if (std::strcmp(c.associations[i].property, property) == 0) {
            return c.associations[i];
        }
    }
    throw std::runtime_error(std::string("no association ") + property + " in " + c.name);
}

// Access is part of what a requires expression checks: where the accessors are private the concept
// is simply false and compilation goes on. The static_asserts below turn that answer into a build
// error, so both the getter and the setter must stay reachable from outside the class.
template <class T>
concept PublicIdEmpresaAccessors = requires(T t) {
    t.GetIdEmpresa();
    t.SetIdEmpresa(nullptr);
};
template <class T>
concept PublicIdPessoaGetter = requires(T t) { t.GetIdPessoa(); };

} // namespace

// The five parameter classes whose company accessors are public; everywhere else they are private.
static_assert(PublicIdEmpresaAccessors<ClassTarnel::TParametrosOS>);
static_assert(PublicIdEmpresaAccessors<ClassTarnel::TParametrosZelquin>);
static_assert(PublicIdEmpresaAccessors<ClassTarnel::TParametrosCte>);
static_assert(PublicIdEmpresaAccessors<ClassTarnel::TParametrosPedido>);
static_assert(PublicIdEmpresaAccessors<ClassTarnel::TParametrosProducao>);
// The concept is false for a private getter and equally for one that does not exist; in both cases
// code outside the class cannot call it.
static_assert(!PublicIdPessoaGetter<ClassTarnel::TUsuario>);

TEST(EntityClasses, NewMasterHasEmptyListsAndFreesThemButNotTheirItems)
{
    // Declared outside the block so that it is still alive when the header is destroyed. It lives
    // on the stack, so a list that deleted its items would free memory that never came from the
    // heap.
    ClassTarnel::TOrcamentoPedidoVendaDet item;
    {
        ClassTarnel::TOrcamentoPedidoVendaCab header;
        ASSERT_NE(header.OrcamentoPedidoVendaDetList(), nullptr);
        EXPECT_EQ(header.OrcamentoPedidoVendaDetList()->Count(), 0);
        EXPECT_EQ(header.OpvcCondPagtoList()->Count(), 0);
        EXPECT_EQ(header.OpvcEntregaList()->Count(), 0);
        EXPECT_EQ(header.OrcamentoPedidoVendaCanList()->Count(), 0);
        header.OrcamentoPedidoVendaDetList()->Add(&item);
        item.IdOrcamentoVendaCabecalho(&header); // nothing links the two but the caller
    }
    // The item outlived its header's list (a double free would stop the sanitized run).
    item.IdOrcamentoVendaCabecalho(nullptr);
    // The link set inside the block pointed to a header that no longer exists, so it is cleared
    // before the getter is read again.
    EXPECT_EQ(item.IdOrcamentoVendaCabecalho(), nullptr);

    // Other masters must also come with their lists ready: Count() is called straight after
    // construction, with no set-up step.
    ClassTarnel::TOsCabecalho order;
    EXPECT_EQ(order.OsCondpagtoList()->Count(), 0);
    ClassBase::TCupomDesconto coupon;
    EXPECT_EQ(coupon.CupomDescontoDetalheList()->Count(), 0);
}

TEST(EntityClasses, AssociationReadsNilUntilSetAndTheSetterLinksNothingElse)
{
    // The coupon is declared before the detail that points to it, so it is destroyed after it and
    // the link does not outlive its target.
    ClassBase::TCupomDesconto coupon;
    ClassBase::TCupomDescontoDetalhe detail;
    EXPECT_EQ(detail.IdCupomDesconto(), nullptr);
    detail.IdCupomDesconto(&coupon);
    EXPECT_EQ(detail.IdCupomDesconto(), &coupon);
    EXPECT_EQ(coupon.CupomDescontoDetalheList()->Count(), 0); // no back-reference
    detail.IdCupomDesconto(nullptr);
    EXPECT_EQ(detail.IdCupomDesconto(), nullptr);
}

TEST(EntityClasses, MembersStartAtTheirDefaults)
{
    ClassTarnel::TBorderoDetalhe row;
    EXPECT_EQ(row.Id, 0);
    // A nullable member starts as null, which is not the same as zero; a plain one such as Id
    // starts at 0, an empty text or false. Changing a member from one kind to the other changes
    // what a new object reports.
    EXPECT_TRUE(row.TotalParcela.IsNull());
    EXPECT_TRUE(row.Vencimento.IsNull());
    TokenClass2::TToken token;
    EXPECT_EQ(token.authorization, "");
    EXPECT_EQ(token.IdEmpresa, 0);
    EXPECT_TRUE(token.Administrador.IsNull());
    ClassTarnel::TPlanoContas account;
    EXPECT_EQ(account.CodSped, ClassBase::TCodContaSped::NaoInformado); // a plain enumeration: its first member
    EXPECT_EQ(account.IdPlano(), nullptr);
    EXPECT_EQ(account.IdCentroCusto(), nullptr);
    ClassBase::TLogRequest log;
    EXPECT_TRUE(log.Json.IsEmpty()); // a plain blob, empty
    EXPECT_TRUE(log.Url.IsNull());
    ClassBase::TProjeto project;
    EXPECT_FALSE(project.Ativo);
    EXPECT_EQ(project.Id, 0);
    ClassBase::TPrimoProdutoDTO primo;
    EXPECT_EQ(primo.ID, 0);
    EXPECT_EQ(primo.PRECO, 0.0);
    EXPECT_EQ(primo.GTIN, "");
}

TEST(EntityClasses, EnumerationStoredValues)
{
    // members and storedValues run in parallel, so one index gives both the name and the value
    // kept for it. The position must not be taken for the stored value: index 7 is Outras, kept as
    // 9. The values are texts here even though the storage is Integer.
    const auto &sped = ClassBase::metadata::TCodContaSped_enum;
    ASSERT_EQ(sped.memberCount, 8);
    EXPECT_STREQ(sped.members[7], "Outras");
    EXPECT_STREQ(sped.storedValues[7], "9"); // not 7
    EXPECT_EQ(sped.storage, platform::orm::EnumerationStorage::Integer);

    const auto &modulo = ClassBase::metadata::TContabilModulo_enum;
    EXPECT_STREQ(modulo.declaredValues, "F,N,P,T,C,H,R,B, V"); // declared with the blank
    // Counting from F at index 0, V is the ninth entry, index 8, the same index as mPdv in the
    // member names.
    EXPECT_STREQ(modulo.storedValues[8], "V");                  // stored without it
    EXPECT_STREQ(modulo.members[8], "mPdv");

    const auto &parcela = ClassBase::metadata::TIndStatusParcela_enum;
    // The names are compared byte by byte, so this file and the metadata must hold the accented
    // letter in the same encoding.
    EXPECT_STREQ(parcela.members[6], "EmCobrança");
    EXPECT_STREQ(parcela.storedValues[6], "C");
    EXPECT_EQ(static_cast<int>(ClassBase::TIndStatusParcela::EmPrejuízo), 7);

    ClassTarnel::TPlanoContas account;
    account.CodSped = ClassBase::TCodContaSped::Outras;
    EXPECT_EQ(account.CodSped, ClassBase::TCodContaSped::Outras);
}

TEST(EntityClasses, SpecialCasesOfTheMapping)
{
    using platform::orm::MemberType;
    // Classes of different units on one table.
    EXPECT_STREQ(ClassBase::TTabelaPrecos::Metadata().table, ClassTarnel::TTabelaPrecoProduto::Metadata().table);
    EXPECT_STREQ(ClassBase::TVendaDet::Metadata().table, "ORCAMENTO_PEDIDO_VENDA_DET");
    EXPECT_STREQ(ClassTarnel::TOrcamentoPedidoVendaDet::Metadata().table, "ORCAMENTO_PEDIDO_VENDA_DET");
    EXPECT_EQ(ClassBase::TVendaDet::Metadata().modelCount, 1);
    EXPECT_STREQ(ClassBase::TVendaDet::Metadata().models[0], "DEFAULT");
    const ClassInfo &cancel = ClassTarnel::TOpvcCancelamento::Metadata();
    EXPECT_TRUE(cancel.inModel("PDV") && cancel.inModel("DEFAULT") && !cancel.inModel("TABELAS"));

    // Members whose names are not F + property.
    const auto &transportadora = association(ClassTarnel::TOrcamentoPedidoVendaCab::Metadata(), "IdTransportadora");
    // The member lacks the final "a" of the property: building the name as F + property would give
    // FIdTransportadora, which is not what the metadata holds. Code that needs the member has to
    // read it from here.
    EXPECT_STREQ(transportadora.member, "FIdTransportador");
    EXPECT_STREQ(transportadora.joinColumn, "ID_TRANSPORTADOR");
    // This column has no property name to look up, so the loop goes through the columns by member
    // name.
    const ClassInfo &kpi = ClassBase::TContabilKPIMensalCal::Metadata();
    const ColumnInfo *found = nullptr;
    for (int i = 0; i < kpi.columnCount; ++i) {
        if (std::strcmp(kpi.columns[i].member, "FProdutosSemVenda") == 0) {
            found = &kpi.columns[i];
        }
    }
    // An ASSERT leaves the test here on failure, before the null pointer would be dereferenced on
    // the next line.
    ASSERT_NE(found, nullptr);
    const ColumnInfo &semVenda = *found;
    EXPECT_EQ(semVenda.property, nullptr);
    EXPECT_STREQ(semVenda.member, "FProdutosSemVenda");
    EXPECT_STREQ(semVenda.column, "ProdutosSemVenda");
    EXPECT_TRUE(semVenda.traits & platform::orm::MemberOnly);

    // Unique keys, filters, the class-level column and the referenced column.
    const ClassInfo &nfe = ClassTarnel::TNfeCabecalho::Metadata();
    ASSERT_EQ(nfe.uniqueKeyCount, 2);
    // The key lists are kept as one text each, with their own spelling and letter case: Id_Empresa
    // here, Id_empresa in the next.
    EXPECT_STREQ(nfe.uniqueKeys[0], "Id_Empresa, chave_acesso");
    EXPECT_STREQ(nfe.uniqueKeys[1], "Id_empresa, Uid, situacao_nota");
    EXPECT_STREQ(nfe.classLevelColumn, "Excluido");
    // A null filter means the class declares none. The class-level column is recorded separately,
    // so having Excluido there does not by itself produce a filter.
    EXPECT_EQ(nfe.where, nullptr);
    EXPECT_STREQ(ClassBase::TCategoria::Metadata().where, "{excluido} =false");
    EXPECT_EQ(ClassTarnel::TPessoa::Metadata().where, nullptr);
    EXPECT_STREQ(association(ClassTarnel::TCteOrdemColeta::Metadata(), "Uf").referencedColumn, "SIGLA");

    // Enumeration columns.
    const ColumnInfo &codSped = column(ClassTarnel::TPlanoContas::Metadata(), "CodSped");
    EXPECT_EQ(codSped.type, MemberType::Enumeration);
    EXPECT_STREQ(codSped.enumeration->name, "TCodContaSped");
    EXPECT_EQ(codSped.length, 1);

    // Sizes, flags and defaults of columns.
    const ClassInfo &bordero = ClassTarnel::TBorderoDetalhe::Metadata();
    EXPECT_STREQ(bordero.sequence, "GEN_BORDERO_DETALHE_ID");
    EXPECT_STREQ(bordero.uniqueKeys[0], "id_parcela_receber");
    const ColumnInfo &total = column(bordero, "TotalParcela");
    EXPECT_STREQ(total.column, "TOTAL_PARCELA");
    // Precision counts all the digits and scale those after the point: 18 and 6 leave 12 digits
    // before it.
    EXPECT_EQ(total.precision, 18);
    EXPECT_EQ(total.scale, 6);
    EXPECT_TRUE(total.nullable);
    const auto &idBordero = association(bordero, "IdBordero");
    // Compared as a whole, so an extra flag fails the test as much as a missing one; the traits
    // elsewhere are tested bit by bit and may carry others.
    EXPECT_EQ(idBordero.flags, platform::orm::LazyAssociation | platform::orm::RequiredAssociation);
    EXPECT_EQ(idBordero.joinColumnFlags, platform::orm::Required);
    EXPECT_EQ(idBordero.cascade, platform::orm::CommonAssociationCascade);
    EXPECT_STREQ(idBordero.foreignKey, "FK_BORDERO_DETALHE_1");

    // Keys other than a generated Id.
    const ClassInfo &analitico = RelListaEstoqueVO::TRelEstoqueAnaliticoDTO::Metadata();
    // The key is named by its member, while the column behind it is called Codigo; three names for
    // one value that must not be mixed up.
    EXPECT_STREQ(analitico.keyMember, "FCodigointerno");
    EXPECT_EQ(analitico.idGeneration, platform::orm::IdGeneration::None);
    EXPECT_STREQ(column(analitico, "Codigointerno").column, "Codigo");

    // Members the REST layer leaves out.
    EXPECT_TRUE(column(ClassTarnel::TUsuario::Metadata(), "Login").traits & platform::orm::RestExcluded);
    EXPECT_TRUE(column(ClassTarnel::TUsuario::Metadata(), "Senha").traits & platform::orm::RestExcluded);

    // The ordered list.
    const auto &items = ClassTarnel::TOrcamentoPedidoVendaCab::Metadata().lists[2];
    // The list was taken by its position, so its name is checked too: a list inserted ahead of it
    // would shift the index and show up here.
    EXPECT_STREQ(items.property, "OrcamentoPedidoVendaDetList");
    ASSERT_EQ(items.orderByCount, 1);
    EXPECT_STREQ(items.orderBy[0], "NumeroItem");
}

TEST(EntityClasses, TwoMembersOnOneColumnAreEmittedOnce)
{
    const ClassInfo &row = RelListaEstoqueVO::TRelListaEstoqueVO::Metadata();
    const ColumnInfo &gtin = column(row, "Gtin");
    const ColumnInfo &referencia = column(row, "Referencia");
    EXPECT_STREQ(gtin.column, "gtin");
    EXPECT_STREQ(referencia.column, "gtin");
    // Only the second of the two members carries the mark, so skipping marked columns still leaves
    // gtin in the output once.
    EXPECT_FALSE(gtin.traits & platform::orm::SharedColumn);
    EXPECT_TRUE(referencia.traits & platform::orm::SharedColumn);
    // Each keeps its own value.
    RelListaEstoqueVO::TRelListaEstoqueVO vo;
    vo.Gtin = "7891234567895";
    // Set after Gtin on purpose: if the two shared storage, the check below would read REF-1.
    vo.Referencia = "REF-1";
    EXPECT_EQ(vo.Gtin, "7891234567895");
}

TEST(EntityClasses, PropertiesThatSharedAnotherMembersStorageHaveTheirOwn)
{
    ClassBase::TContabilKPIMensalCal kpi;
    // Three different values are assigned in turn and the first is read last; with shared storage
    // it would come back as 2.5 or 3.5.
    kpi.GiroAtivo = 1.5L;
    kpi.CustoPonderadoCapital = 2.5L;
    kpi.MargemBruta = 3.5L;
    EXPECT_EQ(kpi.GiroAtivo.Value(), 1.5L);
    // MargemBruta holds a value in the object, yet its metadata says it is not a stored column.
    EXPECT_FALSE(column(ClassBase::TContabilKPIMensalCal::Metadata(), "MargemBruta").stored());
}

TEST(StockListRow, ProjectedStock)
{
    RelListaEstoqueVO::TRelListaEstoqueVO vo;
    vo.Atual = 10;
    vo.Reservado = 3;
    vo.EmAndamento = 2;
    // 10 in stock, less 3 reserved, plus 2 under way, gives 9.
    EXPECT_DOUBLE_EQ(vo.projetado().Value(), 9);
    vo.projetado(100.0); // the setter keeps what the getter computes
    EXPECT_DOUBLE_EQ(vo.projetado().Value(), 9);
}

// Each test that holds overwrites the result of the ones before it, so their order is part of the
// rule. With limits 5 and 20, a quantity of 5 stays at 2, 20 gives 3, and 25 meets test 2 and then
// test 4 and ends at 4.
TEST(StockListRow, StatusRulesTheLastTestThatHoldsWins)
{
    // Every ordered comparison with NaN is false, so a test written as a negated comparison is
    // true. That is why a quantity of 3 with an unknown minimum reaches status 3, while with a
    // minimum of 5 it stays at 0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double disponivel, minimo, maximo;
        std::int64_t status;
        const char *why;
    } cases[] = {
        {-1, 5, 20, 1, "negative stock"},
        {0, 5, 20, 0, "none available, nothing holds"},
        {3, 5, 20, 0, "below the minimum"},
        {5, 5, 20, 2, "at the minimum"},
        {12, 5, 20, 3, "between minimum and maximum (2 then 3)"},
        {20, 5, 20, 3, "at the maximum"},
        {25, 5, 20, 4, "above the maximum (2 then 4)"},
        {0, 0, 0, 0, "all zero"},
        {1, 0, 0, 4, "2 holds, 3 fails on the maximum, 4 holds"},
        {-5, -10, -8, 4, "negative with negative limits: 1, 3 and 4 hold, the last wins"},
        {-9, -10, -8, 3, "1 and 3 hold"},
        {-1, 5, -3, 4, "1 and 4 hold"},
        {nan, 5, 20, 4, "an unknown quantity makes every negated test hold"},
        {3, nan, 20, 3, "unknown minimum: 2 and 3 hold"},
        {30, 5, nan, 4, "unknown maximum: 2, 3 and 4 hold"},
    };
    for (const auto &c : cases) {
        // A new object for each row, so no quantity or limit is carried over from the previous
        // case.
        RelListaEstoqueVO::TRelListaEstoqueVO vo;
        vo.Disponivel = c.disponivel;
        vo.EstMinimo = c.minimo;
        vo.EstMaximo = c.maximo;
        EXPECT_EQ(vo.status().Value(), c.status) << c.why;
    }
}

TEST(StockListRow, AssigningTheStatusKeepsItComputed)
{
    RelListaEstoqueVO::TRelListaEstoqueVO vo;
    vo.Disponivel = 12;
    vo.EstMinimo = 5;
    vo.EstMaximo = 20;
    // The 7 has no effect on the result: 12 lies between 5 and 20, so the getter still answers 3.
    vo.status(std::int64_t{7});
    EXPECT_EQ(vo.status().Value(), 3);
    // Changing only the quantity moves the status to 4, since 25 is above 20; the value is worked
    // out at each reading and not remembered from the last one.
    vo.Disponivel = 25;
    EXPECT_EQ(vo.status().Value(), 4);
}
