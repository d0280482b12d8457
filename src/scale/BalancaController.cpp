#include "scale/BalancaController.h"

#include "platform/atomicfile.h"
#include "platform/error.h"
#include "platform/http/Request.h"
#include "platform/paths.h"
#include "scale/BrsCargaBal.h"
#include "session/ApiVelmorController.h"
#include "session/Biblioteca.h"
#include "session/CarregaDadosToken.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

using platform::Exception;

namespace {

bool statusDeSucesso(int status)
{
    return status == 200 || status == 201 || status == 203;
}

// The largest load file taken: the item file of every product of a big shop, with its extra texts, is some
// megabytes; the reply is held whole in memory before it is saved.
constexpr qint64 MaxArquivoCarga = qint64(64) * 1024 * 1024;

// A character no saved file name may hold, whatever the name's script:
// - controls (C0, DEL, C1): in a file name they can rewrite the terminal that lists the folder;
// - format characters (bidirectional overrides, zero-width spaces and joiners, the byte order mark, soft
//   hyphens, tags): unseen, they make a name read otherwise than it is ("CARGA" U+202E "TXT.exe" shows as
//   "CARGAexe.TXT") or two names that look the same differ;
// - line and paragraph separators: the name breaks in two wherever it is listed;
// - private-use characters, non-characters, unassigned code points and unpaired surrogates: no text at all,
//   and an unassigned one may be a format character of a later Unicode than this program knows.
// Letters, marks, digits, punctuation, symbols (emoji among them) and spaces are kept: names in any script,
// accented or decomposed, are saved as the ERP sent them.
bool proibido(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph: return true;
    default: return QChar::isNonCharacter(c);
    }
}

bool temProibido(const QString &nome)
{
    for (qsizetype i = 0; i < nome.size(); ++i) {
        char32_t c = nome[i].unicode();
        // A pair is one code point; an unpaired half is read as itself, a surrogate.
        if (nome[i].isHighSurrogate() && i + 1 < nome.size() && nome[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(nome[i], nome[i + 1]);
            ++i;
        }
        if (proibido(c))
            return true;
    }
    return false;
}

// A name the download may be saved under: a plain file name, never a folder part, so the server cannot
// place the file outside the Balanca folder; no character of the kinds above; not starting with "." (hidden,
// and "." and "..") nor with "-" (read as an option by the commands that handle the folder).
bool nomeSimples(const QString &nome)
{
    return !nome.isEmpty() && !nome.startsWith(u'.') && !nome.startsWith(u'-') && !nome.contains(u'/')
           && !nome.contains(u'\\') && !temProibido(nome);
}

} // namespace

QString TBalancaController::PastaBalanca()
{
    return platform::appPath(QStringLiteral("Balanca"));
}

QString TBalancaController::PastaDownload()
{
    return QDir::current().filePath(QStringLiteral("Balanca"));
}

void TBalancaController::CargaBalanca(TDateTime DataIni)
{
    TApiVelmorController api(nullptr, nullptr, TokenSessao());
    const std::vector<TViewProdutoEssencialVO> produtos = api.BuscarProdutosDaBalanca(DataIni);

    TBrsCargaBal carga;
    carga.Produtos.Clear();
    carga.Modelo = modToledo;
    for (const TViewProdutoEssencialVO &p : produtos) {
        TBrsCargaBalItem &item = carga.Produtos.New();
        item.ModeloEtiqueta = 1;
        const bool fracionavel = !p.PodeFracionar.IsNull() && p.PodeFracionar.Value() == QLatin1String("S");
        item.Tipo = fracionavel ? tpvPeso : tpvUnidade;
        item.Codigo = std::int32_t(std::uint32_t(std::uint64_t(p.CodigoBalanca)));
        item.Descricao = p.Nome;
        item.ValorVenda = Currency::fromDouble(p.ValorVenda);
        item.Validade = std::int16_t(std::uint16_t(std::uint64_t(p.Validade)));
        item.Setor.Codigo = 1;
        item.Setor.Descricao = QStringLiteral("GERAL");
    }

    const QString pasta = PastaBalanca();
    CriaDiretorio(pasta);
    carga.GerarArquivos(pasta);
    if (!QFileInfo::exists(platform::findCaseInsensitive(pasta, QStringLiteral("txitens.txt"))))
        throw Exception(QStringLiteral("Ocorreu um Erro na Geração do Arquivo."));
}

void TBalancaController::CargaBalancaTxt()
{
    const auto baixar = [] {
        const TToken token = TCarregaDadosToken::TokenParaRequisicao();
        return platform::http::Request::create()
            .baseUrl(UrlApiVelmor())
            .resource(QStringLiteral("/cad/") + token.NomeBanco + QStringLiteral("/Produtos/CargaBalancaTxt"))
            .addHeader(QStringLiteral("Authorization"), token.authorization)
            .fallbackCharset(QStringLiteral("raw"))
            .timeout(180000)
            .accept(QStringLiteral("application/txt"))
            .maxReplyBytes(MaxArquivoCarga)
            .get();
    };
    platform::http::RestResponse resposta = baixar();
    // A token the ERP no longer takes: one new login, one more try.
    if (TokenRecusado(resposta)) {
        TCarregaDadosToken::RenovaToken();
        resposta = baixar();
        // Refused again right after a new login: the lookups' message, and the ERP's error is never saved as
        // the load file.
        if (TokenRecusado(resposta))
            throw Exception(MensagemTokenRecusado(resposta));
    }

    const int status = resposta.statusCode();
    if (statusDeSucesso(status)) {
        GravarArquivoCarga(resposta);
        return;
    }
    // A load file beyond the bound is no time-out: its own message says what happened.
    if (resposta.replyTooLarge())
        throw Exception(resposta.errorMessage());
    VerificaStatusHttp(status);
    throw Exception(ExtrairMensagemErro(resposta.content()));
}

void TBalancaController::GravarArquivoCarga(const platform::http::RestResponse &Resposta)
{
    if (!statusDeSucesso(Resposta.statusCode()))
        return;
    const QString falha = QStringLiteral("Erro ao Gravar arquivo!");
    try {
        const QString pasta = PastaDownload();
        if (!QDir().mkpath(pasta))
            throw Exception(QString());
        const QString nome = Resposta.header(QStringLiteral("file-name"));
        if (!nomeSimples(nome))
            throw Exception(QString());
        // Written whole through a temporary file: a failure never leaves a half-written load file, and an
        // older one stays as it was.
        platform::AtomicFile arquivo(QDir(pasta).filePath(nome));
        const QByteArray &bytes = Resposta.rawBytes();
        arquivo.write(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        arquivo.commit();
    } catch (const platform::FileError &e) {
        // The file is named, and why it failed, for whoever has to free the disk.
        throw Exception(falha + u'\n' + e.message());
    } catch (...) {
        throw Exception(falha);
    }
    if (OnMensagem)
        OnMensagem(QStringLiteral("Arquivo gerado com sucesso!"), QStringLiteral("Informação do Sistema"));
}
