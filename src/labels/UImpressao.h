#pragma once
// The label layouts: label rows turned into labels on the thermal label printer through the component of
// the settings window. Layouts 0 to 4 and 6 send each row as a job of its own; layouts 7 and 8 fill the tag
// positions of a label across rows into one job; layout 5 prints the numbered shipping-volume labels of an
// invoice from the fields below.
//
// The rows are those of the window that asked for the print, found by column name without regard to case:
// CodigoInterno, GTIN, PRECO, QTD, NOME, UNIDADE, PrecoAtacado and "Qtd Atacado" (a missing column reads as
// empty). The model column (ZPL II or the other languages) follows the language the printer was set up with
// for the print, and the options follow section "Gerais" of Conexao.ini, read anew for every label; the shop's
// name comes from the session token.
#include "labels/ConfiguracaoETQ.h"

#include <QString>

namespace platform::dataset {
class MemDataset;
}
namespace labels {
class ColunasEtiqueta;
class DesenhistaEtiqueta;
class LeitorOpcoes;
} // namespace labels

class TImpressao
{
public:
    // `configuracao` is the settings window that FConfiguracao holds at the time of the print; `linhas` the
    // label rows of the window that asked (nullptr: no rows). Neither is owned; both must outlive the call of
    // Etiqueta. The rows' cursor is moved.
    explicit TImpressao(labels::ConfiguradorETQ &configuracao, platform::dataset::MemDataset *linhas = nullptr);

    // Prints every row with layout `Modelo` (0..8); any other number prints nothing and touches nothing.
    // Exceptions of the component or the dataset leave at once and reach the caller. Rows that ask for more
    // labels than one print allows (LimiteEtiquetas.h), alone or together, are refused before anything is sent;
    // so is a per-row layout's row whose copies pass what the printer language takes (NumCopias).
    void Etiqueta(int Modelo);

    // Whoever watches the print (not owned; may be null): told how far it is, in labels, and able to stop it.
    // The whole print is one print of the component (one queue job, one network connection), done only when
    // the printer has taken all of it; a print that fails or is stopped half way is abandoned at once, with a
    // message saying how many of its labels the printer took.
    void setMonitor(platform::device::PrintMonitor *monitor) { m_monitor = monitor; }

    // Read only by layout 5.
    QString NumNfe;
    QString Bairro;
    QString NomeCliente;
    QString Logradouro;
    QString Numero;
    QString Cidade;
    QString UF;
    int qtdEtiq = 0;

private:
    void ImprimirModelo(int Modelo);
    // Draws and sends the rows, job after job, within the print.
    void imprimirLinhas(TBrsETQ &etq, const labels::DesenhistaEtiqueta &desenhista, labels::LeitorOpcoes &opcoes,
                        platform::dataset::MemDataset *linhas, const labels::ColunasEtiqueta *colunas);

    labels::ConfiguradorETQ &m_configuracao;
    platform::dataset::MemDataset *m_linhas;
    platform::device::PrintMonitor *m_monitor = nullptr;
};
