#pragma once
// The client through which the windows query the web ERP for products and clients. Each user creates its
// own over the session token; every query sends one GET, synchronously, and returns products read from the
// JSON reply. Brisvane's product type carries DescricaoPDV; Quelvar's client (quelvar::TApiVelmorController)
// returns quelvar::TViewProdutoEssencialVO, which does not.
#include "platform/http/RestClient.h"
#include "platform/orm/ObjectManager.h"
#include "session/BrisvaneClass.h"

#include <QJsonObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

template <class Produto>
class BasicApiVelmorController
{
public:
    // `Tk` is the session token at creation (TokenSessao(), null when no login succeeded). The client does
    // not keep it: each request takes the session as it is then, so a window opened before a new login
    // goes on with the new token, and nothing points at a token a login has released. A request without a
    // session logs in first; a token the ERP refuses is renewed by a new login and the request sent once
    // more. `Man` and `Mad` are kept, never used nor owned.
    BasicApiVelmorController(platform::orm::TObjectManager *Man, platform::orm::TObjectSet *Mad, const TToken *Tk);
    explicit BasicApiVelmorController(const TToken *Tk) : BasicApiVelmorController(nullptr, nullptr, Tk) {}
    virtual ~BasicApiVelmorController() = default;
    BasicApiVelmorController(const BasicApiVelmorController &) = delete;
    BasicApiVelmorController &operator=(const BasicApiVelmorController &) = delete;

    // Products whose name, code or GTIN match the text, 50 a page, ordered by name.
    std::vector<Produto> BuscarProduto(const QString &Texto, int Pagina);
    // The product of that code or GTIN; nothing when the reply is empty.
    std::optional<Produto> BuscarProdutoCodigo(const QString &Codigo);
    // The company's products changed at or after DataIni.
    std::vector<Produto> BuscarProdutoData(TDateTime DataIni);
    // Products whose price changed from DataIni on, up to two days past the later of the ERP's present as its
    // latest reply stated it and this PC's clock, or the day after DataIni when that is later: the ERP's changes
    // are all listed whichever of the two clocks is behind.
    std::vector<Produto> BuscarProdutosAlterados(TDateTime DataIni);
    std::vector<Produto> BuscarProdutosDaPromocao(const QString &IdPromocab);
    // The company's scale products (CodigoBalanca above 0) changed at or after DataIni.
    std::vector<Produto> BuscarProdutosDaBalanca(TDateTime DataIni);
    // The reply body text of a client search, unchanged.
    QString BuscarClienteNome(const QString &Texto, int pagina);

    const QString &BaseUrl() const { return FBaseUrl; }

    // What one reply may bring, so that no reply, however broken or hostile, takes the program's memory. A
    // product of a code is a few hundred bytes. The largest list, every product of a big shop changed at
    // once, is about 600 bytes a product: 500,000 products make some 300 MB, and the bound leaves room for
    // nearly 900,000. A longer reply is refused with an error. Reading a list holds its bytes and its
    // products at once: 500,000 products take about 800 MiB at the peak, which a shop's PC has.
    static constexpr qint64 MaxRespostaProduto = qint64(1) * 1024 * 1024;
    static constexpr qint64 MaxRespostaLista = qint64(512) * 1024 * 1024;
    // Texts of a product longer than this are cut to it: names, codes and units are tens of characters, and
    // what the labels, scales and terminals take is shorter still.
    static constexpr qsizetype MaxTextoCampo = 1024;

    // One product object of a reply into `Produto`; nothing happens for a null object.
    static void LerProduto(const QJsonObject *Json, Produto &Produto_);
    // A list reply ({"value": [products]}) into products, from its text or from its UTF-8 bytes.
    static std::vector<Produto> LerListaProdutos(const QString &Json);
    static std::vector<Produto> LerListaProdutos(const QByteArray &Utf8);
    // The same through a parsed document only (replies of an unusual shape, and the reference for the
    // direct reader's tests).
    static std::vector<Produto> lerListaDoDocumento(const QByteArray &Utf8);
    // The same straight from the bytes; nothing when the reply is not of the plain shape (LerListaProdutos
    // then reads it through the document) or a product does not read.
    static std::optional<std::vector<Produto>> lerListaDireta(QByteArrayView Utf8);

private:
    // lerListaDireta, except that a product that does not read in a reply wholly of the plain shape raises its
    // error: the document reader would give that same first error, after building the whole document.
    static std::optional<std::vector<Produto>> lerListaDiretaOuErro(QByteArrayView Utf8);

    using Query = std::vector<std::pair<QString, QString>>;
    // The query of a request, from the session token it goes with.
    using MontaQuery = std::function<Query(const TToken &)>;
    // Sends one GET of "cad/{NomeBanco}" + `caminho` with the session's token; the reply, refused beyond
    // `limite` bytes, is left in Response. A refused token is renewed and the request repeated once.
    void executar(const QString &caminho, const MontaQuery &query, qint64 limite);
    void executar(const QString &caminho, const Query &query, qint64 limite);
    // One GET whose reply is a product list.
    std::vector<Produto> lista(const QString &caminho, const MontaQuery &query);
    std::vector<Produto> lista(const QString &caminho, const Query &query);
    // The company's products of the view changed at or after DataIni; `fim` closes the filter.
    std::vector<Produto> produtosDaView(TDateTime DataIni, const QString &fim);

    platform::orm::TObjectManager *Manager = nullptr;
    platform::orm::TObjectSet *Managed = nullptr;
    QStringList ListErro;
    platform::http::RestClient RestClient;
    platform::http::RestResponse Response;
    platform::http::RestRequest Request;
    QString FBaseUrl;
};

// Brisvane's client.
using TApiVelmorController = BasicApiVelmorController<TViewProdutoEssencialVO>;

namespace quelvar {
// Quelvar's client: its product type has no DescricaoPDV and its reader does not read that key.
using TApiVelmorController = BasicApiVelmorController<quelvar::TViewProdutoEssencialVO>;
} // namespace quelvar

extern template class BasicApiVelmorController<TViewProdutoEssencialVO>;
extern template class BasicApiVelmorController<quelvar::TViewProdutoEssencialVO>;
