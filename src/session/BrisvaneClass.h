#pragma once
// The data that the web ERP session and the product queries exchange: the session token, the web user, the
// maker's customer record, the company, the product summary and the client record. The types mirror tables
// and views of the web ERP's database; here they are only filled from JSON replies. Every member starts at
// its default (zero, empty text, false, or no value for the Nullable ones).
#include "platform/datetime.h"
#include "platform/orm/Nullable.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

using platform::Nullable;
using platform::TDateTime;

// The web ERP session token.
struct TToken
{
    int64_t Id = 0;
    int64_t Idusr = 0;          // column ID_USR
    int64_t IdHolding = 0;
    int64_t IdEmpresa = 0;      // the company whose products are queried
    int64_t IdPapel = 0;
    int64_t IdClienteDalvix = 0;
    QString usr;
    QString Uri;
    QString NomeBanco;          // the company's database name, second segment of every resource path
    QString authorization;      // "Bearer " and the access token, sent as header "Authorization"
    QString Acesso;
    QString Dominio;            // the shop's name printed on labels
    int64_t IdContador = 0;
    QString IdDivulgador;
    QString Empresa;
    QString Fantasia;           // the same text as Dominio
};

// The web user (table USUARIO_WEB).
struct TUSUARIO_WEB
{
    int64_t ID = 0;
    QString NOME;
    Nullable<QString> CPF_CNPJ;
    Nullable<QString> EMAIL;
    Nullable<QString> LOGIN;
    Nullable<QString> SENHA;
    Nullable<QString> CELULAR;
    Nullable<QString> ATIVO;
    Nullable<int64_t> ID_PAPEL;
    Nullable<QString> ACESSO;
    Nullable<QString> CHAVE_ATIVACAO;
    Nullable<TDateTime> DATA_CADASTRO;
    Nullable<QString> TIPO;
};

// The maker's customer record, one per customer of the web ERP (table CLIENTE_DALVIX).
struct TCLIENTE_DALVIX
{
    int64_t ID = 0;
    Nullable<int64_t> ID_REVENDA;
    Nullable<QString> STATUS; // 0 = Inativo, 1 = Ativo, 2 = Expirado, 3 = Bloqueado, 4 = Cancelado
    Nullable<QString> RAZAO_SOCIAL;
    Nullable<QString> NOME_FANTASIA;
    Nullable<QString> CPF_CNPJ;
    Nullable<QString> IE;
    Nullable<QString> VERSAO_SISTEMA;
    Nullable<QString> URI;
    Nullable<QString> NOME_BANCO;
    Nullable<int> QTD_EMPRESAS_GRUPO;
    Nullable<QString> SENHA_MASTER;
    Nullable<QString> ENDERECO;
    Nullable<QString> COMPLEMENTO;
    Nullable<QString> NUMERO;
    Nullable<QString> BAIRRO;
    Nullable<QString> CEP;
    Nullable<QString> CIDADE;
    Nullable<QString> UF;
    Nullable<QString> EMAIL;
    Nullable<QString> TELEFONE;
    Nullable<QString> CELULAR;
    Nullable<QString> CELULAR_CONTATO;
    Nullable<QString> CONTATO;
    Nullable<TDateTime> DATA_INI;
    Nullable<TDateTime> DATA_FIN;
    Nullable<QString> VALIDADE;
    Nullable<TDateTime> DATA_ATIVACAO;
    Nullable<TDateTime> DATA_BLOQUEIO;
    Nullable<TDateTime> DATA_DESATIVACAO;
    Nullable<int> REGIME_TRIBUTARIO;
    Nullable<int> QTD_ESTACOES;
    Nullable<int> QTD_CAIXAS;
    Nullable<QString> CHAVE_ATIVACAO;
    Nullable<int64_t> ID_EMPRESA;
    Nullable<int64_t> ID_HOLDING;
    Nullable<int64_t> CodigoIbgeCidade;
    Nullable<int64_t> CodigoIbgeUf;
    Nullable<QString> CONSUMER_KEY;
    Nullable<QString> CONSUMER_SECRET;
    Nullable<QString> API_ADRESS;
    Nullable<QString> CODE;
    Nullable<QString> ACCSESS_TOKEN;
    Nullable<QString> REFRESH_TOKEN;
    Nullable<TDateTime> date_expiration_access_token;
    Nullable<TDateTime> date_expiration_refresh_token;
    Nullable<TDateTime> date_activated;
    Nullable<QString> UrlDominio;
    Nullable<int64_t> IdContador;
    Nullable<int64_t> ID_LOJA_TRAY;
};

// A company. Only Cnpj is ever set by the session; the rest describes the server's record.
class TEmpresa
{
public:
    int64_t Id = 0;
    Nullable<QString> RazaoSocial;
    Nullable<QString> NomeFantasia;
    Nullable<QString> Cnpj;
    Nullable<QString> InscricaoEstadual;
    Nullable<QString> InscricaoMunicipal;
    Nullable<QString> InscricaoJuntaComercial;
    Nullable<TDateTime> DataInscJuntaComercial;
    Nullable<TDateTime> DataCadastro;
    Nullable<TDateTime> DataInicioAtividades;
    Nullable<QString> Suframa;
    Nullable<QString> Email;
    Nullable<QString> Crt;
    Nullable<QString> TipoRegime;
    Nullable<QString> Logradouro;
    Nullable<QString> Numero;
    Nullable<QString> Complemento;
    Nullable<QString> Cep;
    Nullable<QString> Bairro;
    Nullable<QString> Cidade;
    Nullable<QString> Fone;
    Nullable<QString> Fax;
    Nullable<QString> Contato;
    Nullable<int64_t> CodigoIbgeCidade;
    Nullable<int64_t> CodigoIbgeUf;
    Nullable<QString> CaminhoLogo;
    Nullable<QString> Celular;
    Nullable<QString> Fone1;
    Nullable<double> AliquotaCreditoSn;
    Nullable<QString> Validade;
    Nullable<TDateTime> DataIni;
    Nullable<TDateTime> DataFim;
    Nullable<int64_t> IdMatriz;
    Nullable<QString> IndicadorAtivSped;
    Nullable<double> DescontoAntecIcms;
    Nullable<QString> MesInventario;
    Nullable<int64_t> IdClienteDalvix;
    Nullable<QString> Uf;
    bool CalcularDifal = false;
    Nullable<QString> PerfilSped;
    bool ContribuinteIpi = false;
    Nullable<QString> MetodoCusteio; // 0= custo medio, 1 = UEPS, 2= PEPS
    Nullable<QString> BaseMarkup;    // 0= Sobre o Custo, 1 = Sobre a Venda
    bool DescontoIcmsBasePis = false;
    Nullable<QString> EfdPisNaturezaPj;
    Nullable<QString> EfdPisIndAtividadePrepond;
    Nullable<QString> EfdPisCodScp;
    Nullable<QString> EfdPisMetodoApropCredCom;
    Nullable<QString> EfdPisIndTipoEscrituracao;
    Nullable<QString> EfdPisCriterioApuracao;
    Nullable<double> PercentualCustoFixo;
    bool DescontarImpostoCusto = false;
    Nullable<bool> Filial;
    Nullable<bool> GerarSped;
    Nullable<bool> GerarSpedContribuicoes; // column GERAR_CONTRIBUICOES
    Nullable<bool> GerarSintegra;
    Nullable<bool> Ativo;
    Nullable<int64_t> IdHolding;
    Nullable<QString> UrlDominio;
    Nullable<QString> CnpjMatriz;
    Nullable<int64_t> IndicadorSegmento;
    Nullable<int64_t> ParametroSegmento;
    Nullable<int64_t> IdUserFiscal;
    Nullable<int64_t> IdUserContabil;
    Nullable<int64_t> IdUserDp;
    Nullable<QString> CodAcessoSimples;
    Nullable<QString> CpfRespReceitaFederal;
    Nullable<int64_t> CodControle;
    QByteArray ImagemLogo; // loaded on demand by the server's mapper

private:
    // Columns SINTEGRA and SPED_FISCAL have members but no properties.
    Nullable<QString> FSintegra;
    Nullable<QString> FSpedFiscal;
};

// The product summary (view VIEW_PRODUTO_ESSENCIAL) as Quelvar compiles it: everything but the short sales
// description. Brisvane's type below adds that one member; both builds keep the name
// TViewProdutoEssencialVO, Quelvar's inside namespace quelvar.
struct ViewProdutoEssencialComum
{
    int Id = 0;                    // internal product id
    QString Nome;
    Nullable<QString> Gtin;        // EAN-8, EAN-13 or other GTIN
    Nullable<QString> Codigo;      // the shop's internal product code
    double ValorVenda = 0;         // retail price
    double ValorVenda2 = 0;        // wholesale price
    double CustoMedio = 0;
    Nullable<QString> Unid;
    double Estoque = 0;
    double EstDisponivel = 0;
    Nullable<QString> Referencia;
    Nullable<QString> Localizacao;
    QString UId;
    TDateTime DataAlteracao = 0;
    int IdEmpresa = 0;
    int64_t CodControle = 0;
    int64_t ProdutoServico = 0;
    int IdProdutoEmpresa = 0;
    bool UsaSerial = false;
    int QtdReg = 0;                // not stored
    Nullable<QString> Foto;
    int64_t IdCategoria = 0;
    int64_t IdGrupo = 0;
    Nullable<QString> TipoItemSped;
    Nullable<QString> PodeFracionar;
    int64_t CodigoBalanca = 0;     // greater than 0 for scale products
    int64_t Validade = 0;
    double QtdAtacado = 0;         // minimum quantity for the wholesale price
};

// Brisvane's product summary.
struct TViewProdutoEssencialVO : ViewProdutoEssencialComum
{
    QString DescricaoPDV; // short sales description used on labels and posters
};

namespace quelvar {
// Quelvar's product summary: no DescricaoPDV.
struct TViewProdutoEssencialVO : ViewProdutoEssencialComum
{
};
} // namespace quelvar

// A client of the shop, declared for a client search.
struct RCliente
{
    int id = 0;
    QString nome;
    QString logradouro;
    QString numero;
    QString bairro;
    QString cidade;
    QString cep;
    QString uf;
};
