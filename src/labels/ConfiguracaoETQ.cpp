#include "labels/ConfiguracaoETQ.h"

#include "platform/error.h"
#include "platform/ini.h"
#include "platform/paths.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace labels {

QString brisvaneIniPath()
{
    // Named after the shipped program, not after whichever executable runs (a test, a tool): the layouts and
    // the shelf-label window read "Modelo" from this same file.
    return platform::appPath(QStringLiteral("Brisvane.ini"));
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

// The list keys and the values each takes: the indexes of its list and, where the list may stand without a
// selection, -1 (what a list without a selection is written as).
struct ChaveDeLista
{
    const QString &chave;
    int ParametrosETQ::*membro;
    int minimo, maximo;
};
const ChaveDeLista kChavesDeLista[] = {
    // Without a language nothing prints, and a model stored as such would turn every later print over to
    // the report templates: "Modelo" always names one of the seven.
    {ChaveETQ::Modelo, &ParametrosETQ::Modelo, etqNenhum, etqTSPL},
    {ChaveETQ::DPI, &ParametrosETQ::DPI, -1, dpi600},
    {ChaveETQ::BackFeed, &ParametrosETQ::BackFeed, -1, bfOff},
    {ChaveETQ::PaginaDeCodigo, &ParametrosETQ::PaginaDeCodigo, -1, pce1252},
    {ChaveETQ::Origem, &ParametrosETQ::Origem, -1, ogBottom},
};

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
    if (!ini.readable())
        return;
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
            valores << QStringLiteral("a chave \"%1\" tem o valor \"%2\", que não é um dos aceitos (%3 a %4)")
                           .arg(chave, texto)
                           .arg(c.minimo)
                           .arg(c.maximo);
        }
    }
    if (valores.isEmpty())
        return {};
    return QStringLiteral("Na seção [%1] do arquivo \"%2\", %3. Corrija o arquivo ou escolha o valor na janela "
                          "de configuração da impressora; o arquivo não foi alterado.")
        .arg(SecaoETQ, brisvaneIniPath(), valores.join(QStringLiteral("; ")));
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
    // A value the user wrote by hand and the settings cannot show stays as written until a choice replaces it.
    if (gravado)
        std::erase_if(valores, [&](const auto &v) { return gravado->mantido(v.first, p); });
    platform::IniFile ini(brisvaneIniPath());
    // Every print stores the settings; when the file already holds them all, rewriting it (a locked
    // replacement made durable on disk) would change nothing but cost each print a disk flush.
    bool iguais = true;
    for (const auto &[chave, valor] : valores)
        iguais = iguais && ini.valueExists(SecaoETQ, chave) && ini.readString(SecaoETQ, chave) == valor;
    if (!iguais)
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
