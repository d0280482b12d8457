#pragma once
// The scale load writer: a list of scale items (and, for two Toledo models, operators) turned into the text
// files that one scale maker's load software imports. The caller fills Produtos (and Operadores), picks
// Modelo and calls GerarArquivos with a folder. Each model's file writer is registered in ScaleModels.cpp.
#include "platform/error.h"
#include "scale/Currency.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum class TBrsCargaBalModelo {
    modFilizola,
    modToledo,
    modUrano,
    modUranoS,
    modToledoMGV5,
    modToledoMGV6,
    modToledoMGV7,
    modUranoURF32,
    modRamuza,
    modToledoMGV5Ver1,
    modTriunfoRdc429
};
using enum TBrsCargaBalModelo;

enum class TBrsCargaBalTipoVenda { tpvPeso, tpvUnidade, tpvEAN13, tpvEAN13Und };
using enum TBrsCargaBalTipoVenda;

enum class TBrsCargaBalTipoValidade { tpvDias, tpvMeses };
using enum TBrsCargaBalTipoValidade;

enum class TBrsCargaBalNutriUndPorcao { tpGramas, tpMililitros, tpUnidades };
using enum TBrsCargaBalNutriUndPorcao;

enum class TBrsCargaBalNutriUndPorcao429 { tpGramas429, tpMililitros429 };
using enum TBrsCargaBalNutriUndPorcao429;

enum class TBrsCargaBalNutriPartdecimal { tpPara0, tpPara14, tpPara13, tpPara12, tpPara23, tpPara34 };
using enum TBrsCargaBalNutriPartdecimal;

enum class TBrsCargaBalNutriPartdecimal429 {
    tpPara0_429,
    tpPara14_429,
    tpPara13_429,
    tpPara12_429,
    tpPara23_429,
    tpPara34_429
};
using enum TBrsCargaBalNutriPartdecimal429;

enum class TBrsCargaBalNutriMedCaseira {
    tpColherSopa, tpColherCafe, tpColherCha, tpXicara, tpDeXicara, tpUnidade, tpPacote, tpFatia, tpFatiaFina,
    tpPedaco, tpFolha, tpPao, tpBiscoito, tpBisnaguinha, tpDisco, tpCopo, tpPorcao, tpTablete, tpSache,
    tpAlmodega, tpBife, tpFile, tpConcha, tpBala, tpPratoFundo, tpPitada, tpLata
};
using enum TBrsCargaBalNutriMedCaseira;

enum class TBrsCargaBalNutriMedCaseira429 {
    tpColherSopa429, tpColherCafe429, tpColherCha429, tpXicara429, tpDeXicara429, tpUnidade429, tpPacote429,
    tpFatia429, tpFatiaFina429, tpPedaco429, tpFolha429, tpPao429, tpBiscoito429, tpBisnaguinha429, tpDisco429,
    tpCopo429, tpPorcao429, tpTablete429, tpSache429, tpAlmodega429, tpBife429, tpFile429, tpConcha429,
    tpBala429, tpPratoFundo429, tpPitada429, tpLata429, tpXicaraCha429, tpPratoRaso429
};
using enum TBrsCargaBalNutriMedCaseira429;

// Progress of a generation: a message, the current position and the total.
using TBrsCargaBalProgresso =
    std::function<void(const QString &Mensagem, std::int32_t ProgressoAtual, std::int32_t ProgressoTotal)>;

// Input the writer refuses (no folder, no items, a sale type the model cannot express, ...).
class EBrsCargaBal : public platform::Exception
{
public:
    using platform::Exception::Exception;
};

struct TBrsCargaBalSetor
{
    std::int32_t Codigo = 0;
    QString Descricao;
};

struct TBrsCargaBalTaras
{
    std::int32_t Codigo = 0;
    QString Descricao;
    Currency Valor;            // tare weight
    std::int32_t TipoTara = 0;
    Currency ValorMaximoTara;
};

struct TBrsCargaBalFornecedor
{
    std::int16_t Codigo = 0;
    QString Observacao;
    QString Descricao1;
    QString Descricao2;
    QString Descricao3;
    QString Descricao4;
    QString Descricao5;
};

struct TBrsCargaBalFracionador
{
    std::int16_t Codigo = 0;
    QString Observacao;
    QString Descricao1;
    QString Descricao2;
    QString Descricao3;
};

struct TBrsCargaBalConservacao : TBrsCargaBalFracionador
{
};

struct TBrsCargaBalInformacaoExtra
{
    std::int32_t Codigo = 0;
    QString Observacao;
    QString Receita;
};

struct TBrsCargaBalTeclado
{
    std::int32_t Tecla = 0;
    std::int32_t Pagina_Teclado = 1;
    std::int32_t Codigo_Teclado = 1;
};

struct TBrsCargaBalExtra1
{
    std::int16_t Codigo = 0;
    QString Observacao;
    QString Linha1;
    QString Linha2;
    QString Linha3;
    QString Linha4;
    QString Linha5;
};

struct TBrsCargaBalExtra2 : TBrsCargaBalExtra1
{
};

struct TBrsCargaBalNutricional
{
    TBrsCargaBalNutricional() { Limpar(); }
    // Resets the classic nutrition fields; the description and the RDC 429 fields stay.
    void Limpar();

    std::int32_t Codigo = 0;
    QString Descricao;
    std::int32_t Qtd = 0;
    TBrsCargaBalNutriUndPorcao UndPorcao = tpGramas;
    std::int32_t PartInteira = 0;
    TBrsCargaBalNutriPartdecimal PartDecimal = tpPara0;
    TBrsCargaBalNutriMedCaseira MedCaseira = tpColherSopa;
    std::int32_t ValorEnergetico = 0;
    Currency Carboidrato;
    Currency Proteina;
    Currency GorduraTotal;
    Currency GorduraSaturada;
    Currency GorduraTrans;
    Currency Fibra;
    Currency Sodio;

    bool QtdeAutomaticaPorcao429 = false;
    std::int32_t QtdePorcEmb429 = 0;
    std::int32_t PartIntMedidaCaseira429 = 0;
    std::int32_t QtdePorcao429 = 0;
    TBrsCargaBalNutriMedCaseira429 MedCaseira429 = tpColherSopa429;
    double FibraAlimentar429 = 0;
    double AcucaresAdicionados429 = 0;
    double Lactose429 = 0;
    std::int32_t AltoSodio429 = 0;
    std::int32_t ValorEnergetico429 = 0;
    double AcucaresTotais429 = 0;
    std::int32_t AltoGordura429 = 0;
    double GordurasTrans429 = 0;
    Currency Carboidrato429;
    double Proteinas429 = 0;
    std::int32_t AltoAcucar429 = 0;
    double GordurasTotais429 = 0;
    double Sodio429 = 0;
    double Galactose429 = 0;
    double GordurasSaturadas429 = 0;
    TBrsCargaBalNutriUndPorcao429 UndPorcao429 = tpGramas429;
    TBrsCargaBalNutriPartdecimal429 PartDecMedidaCaseira429 = tpPara0_429;
    std::int32_t ImprimeLactoseGalactose = 0;
    double ProteinasEstendido429 = 0;
    double GordurasTotaisEstendido429 = 0;
    double AcucaresAdicionadosEstendido429 = 0;
    double AcucaresTotaisEstendido429 = 0;
    bool ImprimeCamposEstendido = false;
};

// One product of the scale.
class TBrsCargaBalItem
{
public:
    Currency ValorVenda;                 // sale price (per kilogram for weighed items)
    std::int16_t ModeloEtiqueta = 0;
    QString Descricao;
    std::int32_t Codigo = 0;
    TBrsCargaBalTipoVenda Tipo = tpvPeso;
    std::int16_t Validade = 0;
    QString Lote = QStringLiteral("0");
    TBrsCargaBalTipoValidade TipoValidade = tpvDias;
    TBrsCargaBalSetor Setor;
    TBrsCargaBalNutricional Nutricional;
    TBrsCargaBalTaras Tara;
    TBrsCargaBalFornecedor Fornecedor;
    TBrsCargaBalFracionador Fracionador;
    TBrsCargaBalConservacao Conservacao;
    TBrsCargaBalExtra1 Extra1;
    TBrsCargaBalExtra2 Extra2;
    std::int32_t CodigoTexto1 = 0;       // kept for the caller; no writer reads them
    std::int32_t CodigoTexto2 = 0;
    std::int32_t CodigoTexto3 = 0;
    std::int32_t CodigoInfoNutr = 0;
    std::int32_t CodigoTara = 0;
    std::int16_t CodigoFornecedor = 0;
    std::int16_t CodigoFracionador = 0;
    std::int16_t CodigoConservacao = 0;
    std::int16_t ImpValidade = 1;
    std::int16_t ImpEmbalagem = 1;
    QString EAN13Fornecedor;
    TBrsCargaBalInformacaoExtra InformacaoExtra;
    TBrsCargaBalTeclado Teclado;
    std::int16_t CodigoExtra1 = 0;
    std::int16_t CodigoExtra2 = 0;

    // The extra information (recipe) code the given model writes. For the Filizola and Toledo models a
    // recipe shorter than 3 characters clears the code and a recipe without a code takes the item's code;
    // the change stays in the item.
    std::int32_t CodigoInformacaoExtra(TBrsCargaBalModelo Modelo);
};

struct TBrsCargaBalOperador
{
    QString Codigo;
    QString Nome;
    QChar Tipo;
    QChar Bloqueado;
    QString Senha;
    QChar Logoff;
    QString MinutosLogoff;
    QString NomeCompleto;
    QString CodigoBarras;
};

// A list that owns its elements; positions are zero-based and checked.
template <class T>
class TBrsCargaBalLista
{
public:
    TBrsCargaBalLista() = default;
    TBrsCargaBalLista(const TBrsCargaBalLista &) = delete;
    TBrsCargaBalLista &operator=(const TBrsCargaBalLista &) = delete;

    // A new element with its default values, appended and returned.
    T &New()
    {
        m_items.push_back(std::make_unique<T>());
        return *m_items.back();
    }
    T &Items(int Index) { return *m_items[checked(Index)]; }
    const T &Items(int Index) const { return *m_items[checked(Index)]; }
    T &operator[](int Index) { return Items(Index); }
    const T &operator[](int Index) const { return Items(Index); }
    T &GetItem(int Index) { return Items(Index); }
    // Replaces the element at Index; the old one is freed.
    void SetItem(int Index, std::unique_ptr<T> Item) { m_items[checked(Index)] = std::move(Item); }
    void Delete(int Index) { m_items.erase(m_items.begin() + std::ptrdiff_t(checked(Index))); }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::size_t checked(int Index) const
    {
        if (Index < 0 || std::size_t(Index) >= m_items.size())
            throw platform::Exception(QStringLiteral("Índice da lista fora dos limites (%1)").arg(Index));
        return std::size_t(Index);
    }

    std::vector<std::unique_ptr<T>> m_items;
};

class TBrsCargaBalItens : public TBrsCargaBalLista<TBrsCargaBalItem>
{
};
class TBrsCargaBalOperadores : public TBrsCargaBalLista<TBrsCargaBalOperador>
{
};

class TBrsCargaBal
{
public:
    TBrsCargaBal() = default;
    TBrsCargaBal(const TBrsCargaBal &) = delete;
    TBrsCargaBal &operator=(const TBrsCargaBal &) = delete;

    TBrsCargaBalModelo Modelo = modFilizola;
    TBrsCargaBalItens Produtos;
    TBrsCargaBalOperadores Operadores;   // written by the MGV6 and MGV7 models only
    TBrsCargaBalProgresso OnProgresso;
    // Decimal separator of the Urano prices ("," or "."). The load software reads the separator the shop's
    // Windows settings used, so it is chosen here, never taken from the system's locale. Urano (S) always
    // writes ".".
    QChar SeparadorDecimalUrano = u',';

    // The model's display text ("Toledo MGV6", ...).
    QString ModeloStr() const;
    // Full paths of the files saved by the last GerarArquivos.
    const QStringList &ArquivosGerados() const { return m_arquivosGerados; }

    // Writes the files of Modelo into ADiretorio. Every file is written whole through a temporary file.
    void GerarArquivos(const QString &ADiretorio);

    // Calls OnProgresso when it is set.
    void Progresso(const QString &Mensagem, std::int32_t ProgressoAtual, std::int32_t ProgressoTotal) const
    {
        if (OnProgresso)
            OnProgresso(Mensagem, ProgressoAtual, ProgressoTotal);
    }

private:
    QStringList m_arquivosGerados;
};
