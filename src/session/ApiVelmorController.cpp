#include "session/ApiVelmorController.h"

#include "platform/error.h"
#include "platform/json.h"
#include "session/Biblioteca.h"
#include "session/JsonReply.h"

#include <QJsonArray>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;
using platform::Exception;

namespace {

Exception semSessao()
{
    return Exception(QStringLiteral(
        "Não há sessão com o servidor Velmor: o login não foi feito. Verifique o CNPJ em Conexao.ini e reinicie o programa."));
}

Exception respostaInesperada(const QString &body)
{
    return Exception(QStringLiteral("Resposta inesperada do servidor Velmor: %1").arg(jsonreply::excerpt(body)));
}

} // namespace

template <class Produto>
BasicApiVelmorController<Produto>::BasicApiVelmorController(const TToken *Tk)
    : FBaseUrl(UrlApiVelmor())
{
    RestClient.setBaseUrl(FBaseUrl);
    ConfiguraRest(RestClient, Request, Response);
    if (Tk)
        Token = *Tk;
    // The header is fixed now and goes with every request of this client.
    if (Token)
        FAuthorization = Token->authorization;
}

template <class Produto>
QString BasicApiVelmorController<Produto>::cad(const QString &caminho) const
{
    if (!Token)
        throw semSessao();
    return QStringLiteral("cad/") + Token->NomeBanco + caminho;
}

template <class Produto>
void BasicApiVelmorController<Produto>::executar(const QString &recurso, const Query &query)
{
    if (!Token)
        throw semSessao();
    Request.clearParameters();
    Request.addHeader(QStringLiteral("Authorization"), FAuthorization);
    Request.setMethod(platform::http::HttpMethod::Get);
    Request.setResource(recurso);
    for (const auto &[name, value] : query)
        Request.addQueryParameter(name, value);
    Request.execute();
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::lista(const QString &recurso, const Query &query)
{
    executar(recurso, query);
    // The bytes go to the parser as they came whenever they are UTF-8, with no round trip through text.
    return LerListaProdutos(Response.utf8Content());
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProduto(const QString &Texto, int Pagina)
{
    return lista(cad(QStringLiteral("/produtos/produtos")), {{QStringLiteral("Texto"), Texto},
                                                             {QStringLiteral("CampoOrdem"), QStringLiteral("Nome")},
                                                             {QStringLiteral("Limite"), QStringLiteral("50")},
                                                             {QStringLiteral("Pagina"), QString::number(Pagina)}});
}

template <class Produto>
std::optional<Produto> BasicApiVelmorController<Produto>::BuscarProdutoCodigo(const QString &Codigo)
{
    executar(cad(QStringLiteral("/produtos/ProdutoPorCodigo")), {{QStringLiteral("Codigo"), Codigo}});
    const QString body = Response.content();
    if (body.trimmed().isEmpty())
        return std::nullopt;
    // A body that is not JSON (an HTML or text error page) is an error, never a product without data.
    const auto doc = jsonreply::parse(body);
    if (!doc || !doc->isObject())
        throw respostaInesperada(body);
    Produto produto;
    const QJsonObject object = doc->object();
    LerProduto(&object, produto);
    return produto;
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::produtosDaView(TDateTime DataIni, const QString &fim)
{
    const QString filtro = QStringLiteral("( Dataalteracao ge ") + DataHoraIso(DataIni) + QStringLiteral(" and IdEmpresa eq ")
                           + QString::number(Token ? Token->IdEmpresa : 0) + fim;
    return lista(cad(QStringLiteral("/ViewProdutoEssencialVO")), {{QStringLiteral("$filter"), filtro}});
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutoData(TDateTime DataIni)
{
    return produtosDaView(DataIni, QStringLiteral(")"));
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosAlterados(TDateTime DataIni)
{
    TDateTime fim = platform::now();
    if (DataIni > fim)
        fim = DataIni + 1.0;
    return lista(cad(QStringLiteral("/produtos/ComPrecoAlterado")),
                 {{QStringLiteral("DataIni"), DataHoraIso(DataIni)}, {QStringLiteral("DataFim"), DataHoraIso(fim)}});
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosDaPromocao(const QString &IdPromocab)
{
    return lista(cad(QStringLiteral("/produtos/EmPromocao")), {{QStringLiteral("IdPromocab"), IdPromocab}});
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosDaBalanca(TDateTime DataIni)
{
    return produtosDaView(DataIni, QStringLiteral(" and CodigoBalanca gt 0 )"));
}

template <class Produto>
QString BasicApiVelmorController<Produto>::BuscarClienteNome(const QString &Texto, int pagina)
{
    executar(cad(QStringLiteral("/pessoas/Essencials")), {{QStringLiteral("Texto"), Texto},
                                                          {QStringLiteral("campoordem"), QStringLiteral("Nome")},
                                                          {QStringLiteral("pagina"), QString::number(pagina)},
                                                          {QStringLiteral("limite"), QStringLiteral("50")}});
    return Response.content();
}

template <class Produto>
void BasicApiVelmorController<Produto>::LerProduto(const QJsonObject *Json, Produto &p)
{
    if (!Json)
        return;
    using namespace jsonreply;
    const QJsonObject &o = *Json;
    const QString nulo = QStringLiteral("null");

    p.Id = integer(o, "Id"_L1);
    // Plain texts never keep a JSON null as the word "null": it would end up on a label or poster.
    p.Nome = textOrEmpty(o, "Nome"_L1);
    const QString codigo = text(o, "Codigo"_L1);
    const QString gtin = text(o, "Gtin"_L1);
    p.Gtin = gtin == nulo ? QString() : gtin;
    p.Codigo = codigo == nulo ? QString::number(p.Id) : codigo;
    p.ValorVenda = number(o, "ValorVenda"_L1);
    p.ValorVenda2 = number(o, "ValorVenda2"_L1);
    p.Unid = textOrEmpty(o, "Unid"_L1);
    const QString referencia = text(o, "Referencia"_L1);
    p.Referencia = referencia == nulo ? QString() : referencia;
    p.Localizacao = textOrEmpty(o, "Localizacao"_L1);
    p.UId = textOrEmpty(o, "Uid"_L1);
    p.UsaSerial = boolean(o, "UsaSerial"_L1);
    p.CustoMedio = number(o, "CustoMedio"_L1);
    p.Estoque = number(o, "Estoque"_L1);
    p.EstDisponivel = number(o, "EstDisponivel"_L1);
    p.CodigoBalanca = integer64(o, "CodigoBalanca"_L1);
    p.QtdAtacado = number(o, "QtdAtacado"_L1);
    if constexpr (std::is_same_v<Produto, TViewProdutoEssencialVO>)
        p.DescricaoPDV = textOrEmpty(o, "DescricaoPDV"_L1);

    // Read when the reply has them, so weighed goods reach the scale as weighed and with their shelf life.
    if (const auto it = o.constFind("PodeFracionar"_L1); it != o.constEnd()) {
        if (it->isNull())
            p.PodeFracionar.SetNull();
        else
            p.PodeFracionar = platform::jsonText(*it);
    }
    if (const auto it = o.constFind("Validade"_L1); it != o.constEnd()) {
        bool ok = false;
        const qlonglong validade = it->isDouble() ? it->toInteger(0) : platform::jsonText(*it).trimmed().toLongLong(&ok);
        p.Validade = it->isDouble() || ok ? validade : 0;
    }
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::LerListaProdutos(const QString &Json)
{
    return LerListaProdutos(Json.toUtf8());
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::LerListaProdutos(const QByteArray &Utf8)
{
    const auto inesperada = [&Utf8] { return respostaInesperada(QString::fromUtf8(Utf8.left(4096))); };
    const auto doc = jsonreply::parse(Utf8);
    if (!doc || !doc->isObject())
        throw inesperada();
    const QJsonObject raiz = doc->object();
    const auto lista = raiz.constFind("value"_L1);
    if (lista == raiz.constEnd() || !lista->isArray())
        throw inesperada();
    const QJsonArray array = lista->toArray();
    std::vector<Produto> produtos;
    produtos.reserve(size_t(array.size()));
    for (const QJsonValueConstRef item : array) {
        if (!item.isObject())
            throw inesperada();
        const QJsonObject object = item.toObject();
        LerProduto(&object, produtos.emplace_back());
    }
    return produtos;
}

template class BasicApiVelmorController<TViewProdutoEssencialVO>;
template class BasicApiVelmorController<quelvar::TViewProdutoEssencialVO>;
