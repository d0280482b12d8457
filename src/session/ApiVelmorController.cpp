#include "session/ApiVelmorController.h"

#include "platform/error.h"
#include "platform/http/ServerClock.h"
#include "platform/json.h"
#include "platform/text.h"
#include "session/Biblioteca.h"
#include "session/CarregaDadosToken.h"
#include "session/JsonReply.h"
#include "session/JsonStream.h"

#include <QJsonArray>
#include <QScopeGuard>
#include <algorithm>
#include <array>
#include <exception>
#include <span>
#include <type_traits>

using namespace Qt::Literals::StringLiterals;
using platform::Exception;

namespace {

// How far past the ERP's present a search of price changes reaches, in days: the changes the ERP makes while the
// search is on its way, and a present told from a reply of a while ago, are in; an end at the top of what date
// types hold is not, for an ERP whose query adds a day to the end or shifts it to UTC fails on it.
constexpr TDateTime FolgaDoFim = 2.0;

// The end of a search of price changes from `inicio`. The ERP dates a change by its own clock, and this PC's may
// be behind it by hours (another time zone), days (set wrong) or years (a flat clock battery); but the Date its
// replies carry may be wrong too (a front server's clock set wrong or reset to 1970, a cache's stored reply, a
// web server whose clock is not its database's). So the end counts from the later of the two: the ERP's present
// as its latest reply stated it and this PC's clock. Either clock behind then cannot leave out what the ERP did
// since the start. A start later than both asks for the day that follows it.
TDateTime FimDasMudancasDePreco(TDateTime inicio)
{
    TDateTime agora = platform::now();
    if (const std::optional<QDateTime> noErp = platform::http::serverNow())
        agora = std::max(agora, platform::fromQDateTime(noErp->toLocalTime()));
    return std::max(agora + FolgaDoFim, inicio + 1.0);
}

Exception respostaInesperada(const QString &body)
{
    return Exception(QStringLiteral("Resposta inesperada do servidor Velmor: %1").arg(jsonreply::excerpt(body)));
}

} // namespace

template <class Produto>
BasicApiVelmorController<Produto>::BasicApiVelmorController(platform::orm::TObjectManager *Man,
                                                            platform::orm::TObjectSet *Mad, const TToken *)
    : Manager(Man), Managed(Mad), FBaseUrl(UrlApiVelmor())
{
    RestClient.setBaseUrl(FBaseUrl);
    ConfiguraRest(RestClient, Request, Response);
}

template <class Produto>
void BasicApiVelmorController<Produto>::executar(const QString &caminho, const MontaQuery &query, qint64 limite)
{
    for (int tentativa = 1;; ++tentativa) {
        // A copy: the renewal below replaces the session's token.
        const TToken token = TCarregaDadosToken::TokenParaRequisicao();
        Request.clearParameters();
        Request.addHeader(QStringLiteral("Authorization"), token.authorization);
        Request.setMethod(platform::http::HttpMethod::Get);
        Request.setResource(QStringLiteral("cad/") + token.NomeBanco + caminho);
        for (const auto &[name, value] : query(token))
            Request.addQueryParameter(name, value);
        Request.setMaxReplyBytes(limite);
        Request.execute();
        if (!TokenRecusado(Response))
            return;
        if (tentativa == 2)
            throw Exception(MensagemTokenRecusado(Response));
        TCarregaDadosToken::RenovaToken();
    }
}

template <class Produto>
void BasicApiVelmorController<Produto>::executar(const QString &caminho, const Query &query, qint64 limite)
{
    executar(caminho, [&query](const TToken &) { return query; }, limite);
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::lista(const QString &caminho, const MontaQuery &query)
{
    executar(caminho, query, MaxRespostaLista);
    // A list may be hundreds of megabytes: it does not stay with the client once read.
    const auto solta = qScopeGuard([this] { Response.releaseBody(); });
    // The bytes are read as they came: the direct reader takes only valid UTF-8 without a byte-order mark,
    // which is then what utf8Content() would give. Any other reply is decoded first.
    if (auto produtos = lerListaDiretaOuErro(Response.rawBytes()))
        return std::move(*produtos);
    return LerListaProdutos(Response.utf8Content());
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::lista(const QString &caminho, const Query &query)
{
    return lista(caminho, [&query](const TToken &) { return query; });
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProduto(const QString &Texto, int Pagina)
{
    return lista(QStringLiteral("/produtos/produtos"), {{QStringLiteral("Texto"), Texto},
                                                             {QStringLiteral("CampoOrdem"), QStringLiteral("Nome")},
                                                             {QStringLiteral("Limite"), QStringLiteral("50")},
                                                             {QStringLiteral("Pagina"), QString::number(Pagina)}});
}

template <class Produto>
std::optional<Produto> BasicApiVelmorController<Produto>::BuscarProdutoCodigo(const QString &Codigo)
{
    executar(QStringLiteral("/produtos/ProdutoPorCodigo"), {{QStringLiteral("Codigo"), Codigo}}, MaxRespostaProduto);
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
    return lista(QStringLiteral("/ViewProdutoEssencialVO"), [&](const TToken &token) {
        const QString filtro = QStringLiteral("( Dataalteracao ge ") + DataHoraIso(DataIni) + QStringLiteral(" and IdEmpresa eq ")
                               + QString::number(token.IdEmpresa) + fim;
        return Query{{QStringLiteral("$filter"), filtro}};
    });
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutoData(TDateTime DataIni)
{
    return produtosDaView(DataIni, QStringLiteral(")"));
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosAlterados(TDateTime DataIni)
{
    // The end is told once the session is there, so that a login made for this search already states the
    // ERP's clock.
    return lista(QStringLiteral("/produtos/ComPrecoAlterado"), [DataIni](const TToken &) {
        return Query{{QStringLiteral("DataIni"), DataHoraIso(DataIni)},
                     {QStringLiteral("DataFim"), DataHoraIso(FimDasMudancasDePreco(DataIni))}};
    });
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosDaPromocao(const QString &IdPromocab)
{
    return lista(QStringLiteral("/produtos/EmPromocao"), {{QStringLiteral("IdPromocab"), IdPromocab}});
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::BuscarProdutosDaBalanca(TDateTime DataIni)
{
    return produtosDaView(DataIni, QStringLiteral(" and CodigoBalanca gt 0 )"));
}

template <class Produto>
QString BasicApiVelmorController<Produto>::BuscarClienteNome(const QString &Texto, int pagina)
{
    executar(QStringLiteral("/pessoas/Essencials"), {{QStringLiteral("Texto"), Texto},
                                                          {QStringLiteral("campoordem"), QStringLiteral("Nome")},
                                                          {QStringLiteral("pagina"), QString::number(pagina)},
                                                          {QStringLiteral("limite"), QStringLiteral("50")}},
             MaxRespostaLista);
    return Response.content();
}

namespace {

// The members of a product reply that the readers take, in one table for both of them.
enum Chave : size_t {
    Id, Nome, Codigo, Gtin, ValorVenda, ValorVenda2, Unid, Referencia, Localizacao, Uid, UsaSerial, CustoMedio,
    Estoque, EstDisponivel, CodigoBalanca, QtdAtacado, DescricaoPDV, PodeFracionar, Validade, NumeroDeChaves
};

constexpr QLatin1StringView Chaves[NumeroDeChaves] = {
    "Id"_L1,         "Nome"_L1,       "Codigo"_L1,        "Gtin"_L1,          "ValorVenda"_L1,
    "ValorVenda2"_L1, "Unid"_L1,      "Referencia"_L1,    "Localizacao"_L1,   "Uid"_L1,
    "UsaSerial"_L1,  "CustoMedio"_L1, "Estoque"_L1,       "EstDisponivel"_L1, "CodigoBalanca"_L1,
    "QtdAtacado"_L1, "DescricaoPDV"_L1, "PodeFracionar"_L1, "Validade"_L1,
};

// A product object of a parsed document.
class CamposDoDocumento
{
public:
    explicit CamposDoDocumento(const QJsonObject &object) : m_object(object) {}
    std::optional<jsonreply::Value> find(Chave chave) const
    {
        const auto it = m_object.constFind(Chaves[chave]);
        if (it == m_object.constEnd())
            return std::nullopt;
        return jsonreply::valueOf(*it);
    }

private:
    const QJsonObject &m_object;
};

// The texts of the previous product, by key: texts repeated from one product to the next (a unit, a shelf)
// are made once and shared.
struct UltimosTextos
{
    std::array<QByteArrayView, NumeroDeChaves> bytes{};
    std::array<QString, NumeroDeChaves> textos;
};

// A product object where it lies in the reply's bytes.
class CamposDosBytes
{
public:
    CamposDosBytes(std::span<const jsonreply::RawValue> membros, UltimosTextos &ultimos)
        : m_membros(membros), m_ultimos(ultimos)
    {
    }
    std::optional<jsonreply::Value> find(Chave chave) const
    {
        const jsonreply::RawValue &membro = m_membros[chave];
        if (membro.kind == jsonreply::RawValue::Kind::Absent)
            return std::nullopt;
        if (membro.kind != jsonreply::RawValue::Kind::String)
            return jsonreply::valueOf(membro);
        const QByteArrayView bytes(membro.begin, membro.size);
        QByteArrayView &antes = m_ultimos.bytes[chave];
        if (!antes.data() || antes != bytes) {
            m_ultimos.textos[chave] = jsonreply::stringOf(membro);
            antes = bytes;
        }
        jsonreply::Value texto;
        texto.type = jsonreply::Value::Type::String;
        texto.text = m_ultimos.textos[chave];
        return texto;
    }

private:
    std::span<const jsonreply::RawValue> m_membros;
    UltimosTextos &m_ultimos;
};

template <class Campos>
jsonreply::Value exigido(const Campos &campos, Chave chave)
{
    auto value = campos.find(chave);
    if (!value)
        jsonreply::missingKey(Chaves[chave]);
    return std::move(*value);
}

// One product from its members, whichever reader found them: the same conversions in the same order, so
// both give the same product or the same first error.
template <class Produto, class Campos>
void lerProduto(const Campos &c, Produto &p)
{
    using namespace jsonreply;
    // A text kept in the product: a huge one (a broken or hostile reply) would go on to every label, memo
    // line and message that shows the product.
    const auto campo = [](QString texto) {
        return platform::cutText(std::move(texto), BasicApiVelmorController<Produto>::MaxTextoCampo);
    };
    const auto texto = [&c, &campo](Chave chave) { return campo(textOrEmpty(exigido(c, chave))); };
    const auto textoOuNulo = [&c, &campo](Chave chave) -> std::optional<QString> {
        // The word "null" read as text stands for no value, whether the reply sent null or the word.
        QString lido = textOf(exigido(c, chave));
        return lido == QLatin1String("null") ? std::nullopt : std::optional<QString>(campo(std::move(lido)));
    };
    const auto numero = [&c](Chave chave) { return number(exigido(c, chave), Chaves[chave]); };

    p.Id = integer(exigido(c, Id), Chaves[Id]);
    // Plain texts never keep a JSON null as the word "null": it would end up on a label or poster.
    p.Nome = texto(Nome);
    const auto codigo = textoOuNulo(Codigo);
    const auto gtin = textoOuNulo(Gtin);
    p.Gtin = gtin.value_or(QString());
    p.Codigo = codigo ? *codigo : QString::number(p.Id);
    p.ValorVenda = numero(ValorVenda);
    p.ValorVenda2 = numero(ValorVenda2);
    p.Unid = texto(Unid);
    p.Referencia = textoOuNulo(Referencia).value_or(QString());
    p.Localizacao = texto(Localizacao);
    p.UId = texto(Uid);
    p.UsaSerial = boolean(exigido(c, UsaSerial));
    p.CustoMedio = numero(CustoMedio);
    p.Estoque = numero(Estoque);
    p.EstDisponivel = numero(EstDisponivel);
    p.CodigoBalanca = integer64(exigido(c, CodigoBalanca), Chaves[CodigoBalanca]);
    p.QtdAtacado = numero(QtdAtacado);
    if constexpr (std::is_same_v<Produto, TViewProdutoEssencialVO>)
        p.DescricaoPDV = texto(DescricaoPDV);

    // Read when the reply has them, so weighed goods reach the scale as weighed and with their shelf life.
    if (const auto fracionar = c.find(PodeFracionar)) {
        if (fracionar->type == Value::Type::Null)
            p.PodeFracionar.SetNull();
        else
            p.PodeFracionar = campo(textOf(*fracionar));
    }
    if (const auto validade = c.find(Validade)) {
        if (validade->isNumber()) {
            p.Validade = wholeNumber(*validade).value_or(0);
        } else {
            bool ok = false;
            const qlonglong n = textOf(*validade).trimmed().toLongLong(&ok);
            p.Validade = ok ? n : 0;
        }
    }
}

} // namespace

template <class Produto>
std::optional<std::vector<Produto>> BasicApiVelmorController<Produto>::lerListaDiretaOuErro(QByteArrayView Utf8)
{
    std::vector<Produto> produtos;
    // The list's room taken once, for as many products as the reply has objects (never more than its bytes
    // can hold): growing it by doubling would hold the old and the new room at once, which is the peak of a
    // long list. Room never used takes no memory.
    constexpr qsizetype MenorProduto = 200; // every key a product must have, with empty values, takes more
    const auto objetos = std::count(Utf8.begin(), Utf8.end(), '{');
    produtos.reserve(size_t(std::min<qsizetype>(objetos, Utf8.size() / MenorProduto + 1)));
    UltimosTextos ultimos;
    std::exception_ptr erro;
    try {
        jsonreply::scanList(Utf8, Chaves, [&produtos, &ultimos, &erro](std::span<const jsonreply::RawValue> campos) {
            if (erro)
                return; // the rest is only walked, to know that the whole reply is of the plain shape
            try {
                lerProduto(CamposDosBytes(campos, ultimos), produtos.emplace_back());
            } catch (const platform::Exception &) {
                erro = std::current_exception();
                std::vector<Produto>().swap(produtos);
            }
        });
    } catch (const jsonreply::NotPlainShape &) {
        return std::nullopt;
    }
    if (erro)
        std::rethrow_exception(erro);
    return produtos;
}

template <class Produto>
std::optional<std::vector<Produto>> BasicApiVelmorController<Produto>::lerListaDireta(QByteArrayView Utf8)
{
    try {
        return lerListaDiretaOuErro(Utf8);
    } catch (const platform::Exception &) {
        return std::nullopt;
    }
}

template <class Produto>
void BasicApiVelmorController<Produto>::LerProduto(const QJsonObject *Json, Produto &p)
{
    if (Json)
        lerProduto(CamposDoDocumento(*Json), p);
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::LerListaProdutos(const QString &Json)
{
    return LerListaProdutos(Json.toUtf8());
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::LerListaProdutos(const QByteArray &Utf8)
{
    if (auto produtos = lerListaDiretaOuErro(Utf8))
        return std::move(*produtos);
    return lerListaDoDocumento(Utf8);
}

template <class Produto>
std::vector<Produto> BasicApiVelmorController<Produto>::lerListaDoDocumento(const QByteArray &Utf8)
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
