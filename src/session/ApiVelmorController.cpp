#include "session/ApiVelmorController.h"

#include "platform/error.h"
#include "session/Biblioteca.h"
#include "session/JsonReply.h"

#include <QJsonArray>
#include <type_traits>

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
QString BasicApiVelmorController<Produto>::executar(const QString &recurso, const Query &query)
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
    return Response.content();
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProduto(const QString &Texto, int Pagina)
{
    return LerListaProdutos(executar(cad(QStringLiteral("/produtos/produtos")),
                                     {{QStringLiteral("Texto"), Texto},
                                      {QStringLiteral("CampoOrdem"), QStringLiteral("Nome")},
                                      {QStringLiteral("Limite"), QStringLiteral("50")},
                                      {QStringLiteral("Pagina"), QString::number(Pagina)}}));
}

template <class Produto>
std::optional<Produto> BasicApiVelmorController<Produto>::BuscarProdutoCodigo(const QString &Codigo)
{
    const QString body =
        executar(cad(QStringLiteral("/produtos/ProdutoPorCodigo")), {{QStringLiteral("Codigo"), Codigo}});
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
    return LerListaProdutos(
        executar(cad(QStringLiteral("/ViewProdutoEssencialVO")), {{QStringLiteral("$filter"), filtro}}));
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
    return LerListaProdutos(executar(cad(QStringLiteral("/produtos/ComPrecoAlterado")),
                                     {{QStringLiteral("DataIni"), DataHoraIso(DataIni)},
                                      {QStringLiteral("DataFim"), DataHoraIso(fim)}}));
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosDaPromocao(const QString &IdPromocab)
{
    return LerListaProdutos(
        executar(cad(QStringLiteral("/produtos/EmPromocao")), {{QStringLiteral("IdPromocab"), IdPromocab}}));
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosDaBalanca(TDateTime DataIni)
{
    return produtosDaView(DataIni, QStringLiteral(" and CodigoBalanca gt 0 )"));
}

template <class Produto>
QString BasicApiVelmorController<Produto>::BuscarClienteNome(const QString &Texto, int pagina)
{
    return executar(cad(QStringLiteral("/pessoas/Essencials")), {{QStringLiteral("Texto"), Texto},
                                                                  {QStringLiteral("campoordem"), QStringLiteral("Nome")},
                                                                  {QStringLiteral("pagina"), QString::number(pagina)},
                                                                  {QStringLiteral("limite"), QStringLiteral("50")}});
}

template <class Produto>
void BasicApiVelmorController<Produto>::LerProduto(const QJsonObject *Json, Produto &p)
{
    if (!Json)
        return;
    using namespace jsonreply;
    const QJsonObject &o = *Json;
    const QString nulo = QStringLiteral("null");

    p.Id = integer(o, QStringLiteral("Id"));
    // Plain texts never keep a JSON null as the word "null": it would end up on a label or poster.
    p.Nome = textOrEmpty(o, QStringLiteral("Nome"));
    const QString codigo = text(o, QStringLiteral("Codigo"));
    const QString gtin = text(o, QStringLiteral("Gtin"));
    p.Gtin = gtin == nulo ? QString() : gtin;
    p.Codigo = codigo == nulo ? QString::number(p.Id) : codigo;
    p.ValorVenda = number(o, QStringLiteral("ValorVenda"));
    p.ValorVenda2 = number(o, QStringLiteral("ValorVenda2"));
    p.Unid = textOrEmpty(o, QStringLiteral("Unid"));
    const QString referencia = text(o, QStringLiteral("Referencia"));
    p.Referencia = referencia == nulo ? QString() : referencia;
    p.Localizacao = textOrEmpty(o, QStringLiteral("Localizacao"));
    p.UId = textOrEmpty(o, QStringLiteral("Uid"));
    p.UsaSerial = TextoParaBoolean(text(o, QStringLiteral("UsaSerial")));
    p.CustoMedio = number(o, QStringLiteral("CustoMedio"));
    p.Estoque = number(o, QStringLiteral("Estoque"));
    p.EstDisponivel = number(o, QStringLiteral("EstDisponivel"));
    p.CodigoBalanca = integer64(o, QStringLiteral("CodigoBalanca"));
    p.QtdAtacado = number(o, QStringLiteral("QtdAtacado"));
    if constexpr (std::is_same_v<Produto, TViewProdutoEssencialVO>)
        p.DescricaoPDV = textOrEmpty(o, QStringLiteral("DescricaoPDV"));

    // Read when the reply has them, so weighed goods reach the scale as weighed and with their shelf life.
    if (const QJsonValue v = o.value(QStringLiteral("PodeFracionar")); !v.isUndefined()) {
        if (v.isNull())
            p.PodeFracionar.SetNull();
        else
            p.PodeFracionar = textOrEmpty(o, QStringLiteral("PodeFracionar"));
    }
    if (o.contains(QStringLiteral("Validade"))) {
        bool ok = false;
        const qlonglong validade = text(o, QStringLiteral("Validade")).trimmed().toLongLong(&ok);
        p.Validade = ok ? validade : 0;
    }
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::LerListaProdutos(const QString &Json)
{
    const auto doc = jsonreply::parse(Json);
    if (!doc || !doc->isObject())
        throw respostaInesperada(Json);
    const QJsonValue lista = doc->object().value(QStringLiteral("value"));
    if (!lista.isArray())
        throw respostaInesperada(Json);
    std::vector<Produto> produtos;
    const QJsonArray array = lista.toArray();
    produtos.reserve(size_t(array.size()));
    for (const QJsonValue &item : array) {
        if (!item.isObject())
            throw respostaInesperada(Json);
        const QJsonObject object = item.toObject();
        LerProduto(&object, produtos.emplace_back());
    }
    return produtos;
}

template class BasicApiVelmorController<TViewProdutoEssencialVO>;
template class BasicApiVelmorController<quelvar::TViewProdutoEssencialVO>;
