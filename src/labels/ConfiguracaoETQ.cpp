#include "labels/ConfiguracaoETQ.h"

#include "labels/MargemEsquerda.h"
#include "platform/error.h"
#include "platform/ini.h"
#include "platform/paths.h"

#include <QRegularExpression>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace labels {

QString brisvaneIniPath()
{
    // Named after the shipped program, not after whichever executable runs (a test, a tool): the layouts and
    // the shelf-label window read "Modelo" from this same file. A file copied from Windows as "BRISVANE.INI"
    // is this file, as it was there.
    return platform::findCaseInsensitive(platform::appDir(), NomeArquivoETQ);
}

QString lerModeloETQ()
{
    return platform::IniFile(brisvaneIniPath()).readString(SecaoETQ, ChaveETQ::Modelo, QString());
}

ParametrosETQ ParametrosETQ::doComponente(const TBrsETQ &etq)
{
    ParametrosETQ p;
    p.Porta = etq.Porta();
    p.Modelo = int(etq.Modelo());
    p.Temperatura = QString::number(etq.Temperatura());
    p.MargemEsquerda = QString::number(etq.MargemEsquerda());
    p.Velocidade = QString::number(etq.Velocidade());
    p.Avanco = QString::number(etq.Avanco());
    p.DPI = int(etq.DPI());
    p.BackFeed = int(etq.BackFeed());
    p.PaginaDeCodigo = int(etq.PaginaDeCodigo());
    p.Origem = int(etq.Origem());
    p.Memoria = etq.LimparMemoria();
    return p;
}

int textoParaInteiro(const QString &texto, int padrao)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : padrao;
}

namespace {

// A list index as the enumeration member it selects; a list without a selection (or an index outside the
// list) gives the first member, so an unselected back feed or origin prints as bfNone and ogNone do.
template <typename Enum>
Enum membro(int indice, int quantidade)
{
    return Enum(indice >= 0 && indice < quantidade ? indice : 0);
}

int lerInteiro(const platform::IniFile &ini, const QString &chave, int padrao)
{
    return textoParaInteiro(ini.readString(SecaoETQ, chave, QString::number(padrao)), padrao);
}

// The list keys, the values each takes (the indexes of its list and, where the list may stand without a
// selection, -1, what a list without a selection is written as) and what each index means: the settings
// window's list shows the enumeration's member, the message says what the member stands for.
struct ChaveDeLista
{
    const QString &chave;
    int ParametrosETQ::*membro;
    int minimo, maximo;
    const char *(*nomeNaLista)(int);
    QString (*significado)(int);
};

template <typename Enum>
const char *nomeDe(int i)
{
    return enumName(Enum(i));
}
// The number in a member's name: "dpi300" is 300, "pce850" 850.
QString numeroDoNome(const char *nome)
{
    return QString::fromLatin1(nome).remove(QRegularExpression(QStringLiteral("^[a-z]+")));
}

QString significadoModelo(int i)
{
    return i == etqNenhum ? QStringLiteral("nenhuma linguagem: etiquetas pelos relatórios")
                          : nomeDaLinguagem(TBrsETQModelo(i));
}
QString significadoDPI(int i) { return numeroDoNome(enumName(TBrsETQDPI(i))) + QStringLiteral(" dpi"); }
QString significadoBackFeed(int i)
{
    static const char *const s[] = {"nenhum", "ligado", "desligado"};
    return QString::fromUtf8(s[i]);
}
QString significadoPaginaDeCodigo(int i)
{
    return i == pceNone ? QStringLiteral("nenhuma: acentos retirados")
                        : QStringLiteral("página ") + numeroDoNome(enumName(TBrsETQPaginaCodigo(i)));
}
QString significadoOrigem(int i)
{
    static const char *const s[] = {"nenhuma", "topo", "base"};
    return QString::fromUtf8(s[i]);
}

const ChaveDeLista kChavesDeLista[] = {
    // Without a language nothing prints, and a model stored as such would turn every later print over to
    // the report templates: "Modelo" always names one of the seven.
    {ChaveETQ::Modelo, &ParametrosETQ::Modelo, etqNenhum, etqTSPL, nomeDe<TBrsETQModelo>, significadoModelo},
    {ChaveETQ::DPI, &ParametrosETQ::DPI, -1, dpi600, nomeDe<TBrsETQDPI>, significadoDPI},
    {ChaveETQ::BackFeed, &ParametrosETQ::BackFeed, -1, bfOff, nomeDe<TBrsETQBackFeed>, significadoBackFeed},
    {ChaveETQ::PaginaDeCodigo, &ParametrosETQ::PaginaDeCodigo, -1, pce1252, nomeDe<TBrsETQPaginaCodigo>,
     significadoPaginaDeCodigo},
    {ChaveETQ::Origem, &ParametrosETQ::Origem, -1, ogBottom, nomeDe<TBrsETQOrigem>, significadoOrigem},
};

const ChaveDeLista &chaveDeLista(const QString &chave)
{
    for (const ChaveDeLista &c : kChavesDeLista)
        if (c.chave == chave)
            return c;
    throw platform::Exception(QStringLiteral("A chave \"%1\" não é de uma lista.").arg(chave));
}

} // namespace

QStringList itensDaLista(const QString &chave)
{
    const ChaveDeLista &c = chaveDeLista(chave);
    QStringList itens;
    for (int i = 0; i <= c.maximo; ++i)
        itens << QString::fromLatin1(c.nomeNaLista(i));
    return itens;
}

QString valoresAceitos(const QString &chave)
{
    const ChaveDeLista &c = chaveDeLista(chave);
    QStringList valores;
    if (c.minimo < 0)
        valores << QStringLiteral("-1 = nenhum escolhido");
    for (int i = std::max(c.minimo, 0); i <= c.maximo; ++i)
        valores << QStringLiteral("%1 = %2 (%3)").arg(i).arg(c.significado(i), QString::fromLatin1(c.nomeNaLista(i)));
    return valores.join(QStringLiteral(", "));
}

namespace {

// Whether the file holds list key `c` with a text that is not one of the values it takes. An empty value is
// read as a missing key is (the component's current value), as it always was.
bool foraDoConjunto(const platform::IniFile &ini, const ChaveDeLista &c, QString *texto = nullptr);

// The value of a list key as its list's index, or nothing when the text is not one of the values it takes.
std::optional<int> valorDeLista(const ChaveDeLista &c, const QString &texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    if (!ok || v < c.minimo || v > c.maximo)
        return std::nullopt;
    return v;
}

bool foraDoConjunto(const platform::IniFile &ini, const ChaveDeLista &c, QString *texto)
{
    if (!ini.valueExists(SecaoETQ, c.chave))
        return false;
    const QString valor = ini.readString(SecaoETQ, c.chave);
    if (texto)
        *texto = valor;
    return !valor.trimmed().isEmpty() && !valorDeLista(c, valor);
}

} // namespace

bool ArquivoETQ::mudou() const
{
    if (!m_registrado)
        return true;
    const platform::IniFile agora(brisvaneIniPath());
    return agora.existed() != m_existia || agora.bytes() != m_bytes;
}

void ArquivoETQ::registrar(const platform::IniFile &ini)
{
    m_registrado = true;
    m_existia = ini.existed();
    m_bytes = ini.bytes();
    m_ilegivel = ini.readError();
    m_invalidos.clear();
    m_modelo.reset();
    if (!ini.readable())
        return;
    if (ini.valueExists(SecaoETQ, ChaveETQ::Modelo))
        m_modelo = ini.readString(SecaoETQ, ChaveETQ::Modelo);
    for (const ChaveDeLista &c : kChavesDeLista) {
        QString texto;
        if (foraDoConjunto(ini, c, &texto))
            m_invalidos.emplace_back(c.chave, texto);
    }
}

bool ArquivoETQ::mantido(const QString &chave, const ParametrosETQ &p) const
{
    for (const ChaveDeLista &c : kChavesDeLista)
        if (c.chave == chave)
            for (const auto &[invalida, texto] : m_invalidos)
                if (invalida == chave)
                    return p.*c.membro == -1;
    return false;
}

QString ArquivoETQ::recusa(const ParametrosETQ &p) const
{
    if (!m_ilegivel.isEmpty())
        return m_ilegivel;
    QStringList valores;
    for (const ChaveDeLista &c : kChavesDeLista) {
        for (const auto &[chave, texto] : m_invalidos) {
            if (chave != c.chave || !mantido(chave, p))
                continue;
            valores << QStringLiteral("a chave \"%1\" tem o valor \"%2\", que não é um dos aceitos (%3)")
                           .arg(chave, texto, valoresAceitos(chave));
        }
    }
    if (valores.isEmpty())
        return {};
    return QStringLiteral("Na seção [%1] do arquivo \"%2\", %3. Corrija o arquivo ou escolha o valor na janela "
                          "\"Configuração\" (menu \"Configurações\"); o arquivo não foi alterado.")
        .arg(SecaoETQ, brisvaneIniPath(), valores.join(QStringLiteral("; ")));
}

QString ArquivoETQ::semModelo(const ParametrosETQ &p) const
{
    if (p.Modelo != etqNenhum)
        return {};
    QString onde;
    const QString chave = QStringLiteral("a chave \"%1\" da seção [%2] do arquivo \"%3\"")
                              .arg(ChaveETQ::Modelo, SecaoETQ, brisvaneIniPath());
    const bool doArquivo = m_registrado && m_existia && m_ilegivel.isEmpty();
    if (doArquivo && !m_modelo)
        onde = QStringLiteral("o arquivo \"%1\" não tem a chave \"%2\" na seção [%3]")
                   .arg(brisvaneIniPath(), ChaveETQ::Modelo, SecaoETQ);
    else if (doArquivo && m_modelo->trimmed().isEmpty())
        onde = chave + QStringLiteral(" está vazia");
    else if (doArquivo && valorDeLista(chaveDeLista(ChaveETQ::Modelo), *m_modelo) == etqNenhum)
        // "00" or "+0" is no model, as "0" is; only "0" itself turns the shelf-label window to the reports.
        onde = chave + QStringLiteral(" tem o valor \"%1\" (só \"0\", assim escrito, faz a janela de etiquetas "
                                      "imprimir pelos relatórios)")
                           .arg(*m_modelo);
    else
        onde = QStringLiteral("a lista \"Modelo:\" mostra \"%1\"").arg(QString::fromLatin1(enumName(etqNenhum)));
    return QStringLiteral("Nenhum modelo de impressora de etiquetas foi escolhido: %1. Escolha o modelo na lista "
                          "\"Modelo:\" da janela \"Configuração\" (menu \"Configurações\") e clique em \"Salvar\".")
        .arg(onde);
}

bool lerParametrosETQ(const TBrsETQ &etq, ParametrosETQ &p, ArquivoETQ *lido)
{
    // The settings come from the very bytes recorded: a hand edit made after this read is a change.
    const platform::IniFile ini(brisvaneIniPath());
    if (lido)
        lido->registrar(ini);
    if (!ini.existed() || !ini.readable())
        return false;
    const ParametrosETQ d = ParametrosETQ::doComponente(etq);
    p.Porta = ini.readString(SecaoETQ, ChaveETQ::Porta, d.Porta);
    p.Modelo = lerInteiro(ini, ChaveETQ::Modelo, d.Modelo);
    p.Temperatura = ini.readString(SecaoETQ, ChaveETQ::Temperatura, d.Temperatura);
    p.MargemEsquerda = ini.readString(SecaoETQ, ChaveETQ::MargemEsquerda, d.MargemEsquerda);
    p.Velocidade = ini.readString(SecaoETQ, ChaveETQ::Velocidade, d.Velocidade);
    p.Avanco = ini.readString(SecaoETQ, ChaveETQ::Avanco, d.Avanco);
    p.DPI = lerInteiro(ini, ChaveETQ::DPI, d.DPI);
    p.BackFeed = lerInteiro(ini, ChaveETQ::BackFeed, d.BackFeed);
    p.PaginaDeCodigo = lerInteiro(ini, ChaveETQ::PaginaDeCodigo, d.PaginaDeCodigo);
    p.Origem = lerInteiro(ini, ChaveETQ::Origem, d.Origem);
    // Any integer other than 0 is true.
    p.Memoria = lerInteiro(ini, ChaveETQ::Memoria, d.Memoria ? 1 : 0) != 0;
    // A value out of its set is shown as no choice at all, never as some other choice that a print would
    // then store in its place.
    for (const ChaveDeLista &c : kChavesDeLista)
        if (foraDoConjunto(ini, c))
            p.*c.membro = -1;
    return true;
}

bool mesmoValor(const QString &chave, const std::optional<QString> &noArquivo, const QString &valor)
{
    if (!noArquivo)
        return false;
    // The shelf-label window reads "Modelo" as text: "0" as written, and only it, turns it to the report
    // templates, so "00" is not yet what a save of "0" means.
    if (chave == ChaveETQ::Modelo && (*noArquivo == QLatin1String("0")) != (valor == QLatin1String("0")))
        return false;
    const bool lista = std::any_of(std::begin(kChavesDeLista), std::end(kChavesDeLista),
                                   [&](const ChaveDeLista &c) { return c.chave == chave; });
    if (!lista && chave != ChaveETQ::Memoria)
        return *noArquivo == valor;
    bool ok = false;
    const int lido = noArquivo->trimmed().toInt(&ok);
    if (!ok)
        return false;
    // Any integer other than 0 is a checked box.
    if (chave == ChaveETQ::Memoria)
        return (lido != 0) == (valor.toInt() != 0);
    return lido == valor.toInt();
}

void gravarParametrosETQ(const ParametrosETQ &p, ArquivoETQ *gravado)
{
    std::vector<std::pair<QString, QString>> valores = {
        {ChaveETQ::Porta, p.Porta},
        {ChaveETQ::Modelo, QString::number(p.Modelo)},
        {ChaveETQ::Temperatura, p.Temperatura},
        {ChaveETQ::MargemEsquerda, p.MargemEsquerda},
        {ChaveETQ::Velocidade, p.Velocidade},
        {ChaveETQ::Avanco, p.Avanco},
        {ChaveETQ::DPI, QString::number(p.DPI)},
        {ChaveETQ::BackFeed, QString::number(p.BackFeed)},
        {ChaveETQ::PaginaDeCodigo, QString::number(p.PaginaDeCodigo)},
        {ChaveETQ::Origem, QString::number(p.Origem)},
        {ChaveETQ::Memoria, p.Memoria ? QStringLiteral("1") : QStringLiteral("0")},
    };
    platform::IniFile ini(brisvaneIniPath());
    // A key whose value did not change keeps its line as it is, and so does a value the user wrote by hand
    // that the settings cannot show, until a choice replaces it. The file is rewritten only when some line
    // changes: every print stores the settings, and a locked replacement made durable on disk would cost each
    // print a disk flush for nothing.
    std::erase_if(valores, [&](const auto &v) {
        const auto noArquivo = ini.readable() && ini.valueExists(SecaoETQ, v.first)
                                   ? std::optional(ini.readString(SecaoETQ, v.first))
                                   : std::nullopt;
        return (gravado && gravado->mantido(v.first, p)) || mesmoValor(v.first, noArquivo, v.second);
    });
    if (!valores.empty())
        ini.writeStrings(SecaoETQ, valores);
    if (gravado)
        gravado->registrar(ini);
}

void configurarBrsETQ(TBrsETQ &etq, ParametrosETQ &p, ArquivoETQ *arquivo)
{
    // Refused before the component is touched: activation opens the port (creates a file port), and the
    // print would then store its own values over the file.
    if (arquivo) {
        if (const QString recusa = arquivo->recusa(p); !recusa.isEmpty())
            throw platform::FileError(recusa + QStringLiteral(" Nada foi enviado à impressora."));
    }
    // Without a language nothing can be drawn: the print stops before a port opens or the file is written.
    if (const QString recusa = (arquivo ? *arquivo : ArquivoETQ()).semModelo(p); !recusa.isEmpty())
        throw platform::Exception(recusa + QStringLiteral(" Nada foi enviado à impressora."));
    // A print that failed half way may have left commands behind; they must not reach the next job.
    etq.discardJob();
    etq.Desativar();
    etq.setDPI(membro<TBrsETQDPI>(p.DPI, 3));
    etq.setModelo(membro<TBrsETQModelo>(p.Modelo, 7));
    etq.setPorta(p.Porta);
    etq.setLimparMemoria(p.Memoria);
    etq.setTemperatura(textoParaInteiro(p.Temperatura, 10));
    etq.setVelocidade(textoParaInteiro(p.Velocidade, -1));
    etq.setBackFeed(membro<TBrsETQBackFeed>(p.BackFeed, 3));
    etq.setUnidade(etqMilimetros);
    etq.setMargemEsquerda(textoParaInteiro(p.MargemEsquerda, 0));
    etq.setOrigem(membro<TBrsETQOrigem>(p.Origem, 3));
    etq.setPaginaDeCodigo(membro<TBrsETQPaginaCodigo>(p.PaginaDeCodigo, 7));
    etq.Ativar();
    p.Porta = etq.Porta();
    p.Modelo = int(etq.Modelo());
    gravarParametrosETQ(p, arquivo);
}

QStringList listaPortas(const TBrsDevice &device)
{
    QStringList portas;
    for (const QString &nome : device.usbPrinterNames())
        portas << QStringLiteral("USB:") + nome;
    for (const QString &fila : TBrsDevice::rawQueueNames())
        portas << QStringLiteral("RAW:") + fila;
    portas << QStringLiteral("LPT1")                      // /dev/lp0
           << QStringLiteral("\\\\localhost\\L42")         // the CUPS queue L42 of this machine
           << QStringLiteral("/tmp/teste.txt")             // a file as port
           << QStringLiteral("TCP:192.168.0.100:9100");    // a network printer
    return portas;
}

TConfiguracaoETQ::TConfiguracaoETQ()
{
    // The component as the window keeps it before any print.
    m_etq.setOrigem(ogTop);
    lerParametrosETQ(m_etq, Parametros, &m_arquivo);
}

void TConfiguracaoETQ::ConfigurarBrsETQ()
{
    if (m_arquivo.mudou())
        lerParametrosETQ(m_etq, Parametros, &m_arquivo);
    configurarBrsETQ(m_etq, Parametros, &m_arquivo);
}

} // namespace labels
