#pragma once
// Label prints through the real component into a capturing port: a temporary executable folder (for
// Brisvane.ini and Conexao.ini), the settings without a window, the label rows of a shelf-label window, the
// session's shop name, and the component's own log of every drawing call.
#include "labelprinter/CapturedETQ.h"
#include "labels/ConfiguracaoETQ.h"
#include "labels/UImpressao.h"
#include "platform/dataset/MemDataset.h"
#include "platform/device/CapturingPort.h"
#include "session/ConexaoIni.h"
#include "session/VariaveisSessao.h"
#include "testsupport.h"

#include <QStringList>
#include <optional>
#include <string>

using platform::dataset::FieldType;
using platform::dataset::MemDataset;

// The label rows as the shelf-label window defines them (the name is wider here, to test long names).
// `larguraTextos` above 0 widens code, name and unit to it and makes "Qtd Atacado" a text of that width.
inline void definirLinhasEtiqueta(MemDataset &ds, int larguraNome = 60, int larguraTextos = 0)
{
    const bool largas = larguraTextos > 0;
    ds.addField(QStringLiteral("CodigoInterno"), FieldType::String, largas ? larguraTextos : 20);
    ds.addField(QStringLiteral("GTIN"), FieldType::String, 20);
    ds.addField(QStringLiteral("PRECO"), FieldType::Float);
    ds.addField(QStringLiteral("QTD"), FieldType::Integer);
    ds.addField(QStringLiteral("NOME"), FieldType::String, largas ? larguraTextos : larguraNome);
    ds.addField(QStringLiteral("UNIDADE"), FieldType::String, largas ? larguraTextos : 3);
    ds.addField(QStringLiteral("ID_PRODUTO"), FieldType::Integer);
    ds.addField(QStringLiteral("PrecoAtacado"), FieldType::Float);
    if (largas)
        ds.addField(QStringLiteral("Qtd Atacado"), FieldType::String, larguraTextos);
    else
        ds.addField(QStringLiteral("Qtd Atacado"), FieldType::Float);
    ds.createDataSet();
}

// The printer languages whose streams are kept as golden files, with their file-name part.
struct Linguagem
{
    TBrsETQModelo modelo;
    const char *nome;
};
inline const Linguagem kLinguagens[] = {
    {etqZPLII, "zpl"}, {etqEscLabel, "esclabel"}, {etqPpla, "ppla"}, {etqEpl2, "epl2"}, {etqTSPL, "tspl"}};

struct Linha
{
    QString codigo, gtin;
    double preco;
    QVariant qtd;
    QString nome, unidade;
    QVariant precoAtacado = QVariant(), qtdAtacado = QVariant();
};

inline void adicionar(MemDataset &ds, const Linha &l)
{
    ds.appendRecord({l.codigo, l.gtin, l.preco, l.qtd, l.nome, l.unidade, 1, l.precoAtacado, l.qtdAtacado});
}

class LabelsFixture : public ::testing::Test
{
protected:
    LabelsFixture()
    {
        VariaveisSessao.TokenSessao = std::make_unique<TToken>();
        VariaveisSessao.TokenSessao->Dominio = QStringLiteral("SUPERMERCADO BOA COMPRA LTDA");
        VariaveisSessao.TokenSessao->Empresa = QStringLiteral("BOA COMPRA");
        definirLinhasEtiqueta(linhas);
    }
    ~LabelsFixture() override { VariaveisSessao.TokenSessao.reset(); }

    // The settings of a print on `modelo`, no margin, into the capturing port.
    labels::TConfiguracaoETQ &configuracao(TBrsETQModelo modelo)
    {
        cfg.emplace();
        cfg->BrsETQ().Device().setPortFactory(sink.factory());
        cfg->Parametros.Porta = QStringLiteral("captura");
        cfg->Parametros.Modelo = modelo;
        cfg->Parametros.MargemEsquerda = QStringLiteral("0");
        cfg->BrsETQ().OnGravarLog = [this](const QString &line, bool &tratado) {
            tratado = true;
            if (line.startsWith(QLatin1String("- Imprimir")) || line.startsWith(QLatin1String("- Finalizar")) ||
                line.startsWith(QLatin1String("- Iniciar")))
                chamadas << line.trimmed();
        };
        return *cfg;
    }

    static void opcoes(bool preco, bool atacado, bool fantasia, bool localData)
    {
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPreco, preco);
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirPrecoAtacado, atacado);
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirNomeFantasia, fantasia);
        ConexaoIni::GravaOpcao(ConexaoIni::ChaveImprimirLocalData, localData);
    }

    // Prints layout `layout` of the rows on `modelo`; the message of the failure, or "".
    QString imprimir(int layout, TBrsETQModelo modelo, TImpressao *impressao = nullptr)
    {
        configuracao(modelo);
        return reimprimir(layout, impressao);
    }

    // Prints again with the same settings and component.
    QString reimprimir(int layout, TImpressao *impressao = nullptr)
    {
        sink.writes.clear();
        chamadas.clear();
        std::optional<TImpressao> propria;
        if (!impressao)
            impressao = &propria.emplace(*cfg, &linhas);
        const QString erro = testsupport::messageOf([&] { impressao->Etiqueta(layout); });
        return erro == kNoError ? QString() : erro;
    }

    // The drawing calls of the last print, without their common arguments.
    QStringList desenhos() const
    {
        QStringList out;
        for (const QString &c : chamadas)
            if (c.startsWith(QLatin1String("- ImprimirTexto")) || c.startsWith(QLatin1String("- ImprimirBarras")))
                out << c;
        return out;
    }

    testsupport::TempAppDir dir;
    platform::device::CaptureSink sink;
    std::optional<labels::TConfiguracaoETQ> cfg;
    MemDataset linhas;
    QStringList chamadas;
};
