#pragma once
// What Quelvar's two timers do, without the window: answer the next scanned barcode with the product's
// name and price (or not found), and read the table of connected terminals into list rows. The window
// shows the results; the benchmark and the tests drive these bodies directly.
#include "priceterminal/TerminalLibrary.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <optional>

// The two things of a product that a terminal shows.
struct ProdutoConsultado
{
    QString Nome;
    double ValorVenda = 0;
};

// Looks a scanned code up in the web ERP; none or an error means "not found". Blocks until the ERP answers.
using BuscaPrecoFn = std::function<std::optional<ProdutoConsultado>(const QString &Codigo)>;

class PriceCheckService
{
public:
    PriceCheckService(ITerminalLibrary &library, BuscaPrecoFn buscaPreco);

    ITerminalLibrary &library() { return m_library; }

    // Takes at most one scanned barcode from the library and answers its terminal. The memo line of the
    // answer; none when no scan was waiting. A failed lookup is answered not found like an unknown product,
    // and its line adds "|Falha na consulta: " and the reason.
    std::optional<QString> answerNextScan();

    struct TerminalRows
    {
        QStringList rows;     // "ip:socket" of each occupied slot, in slot order
        int selectedRow = -1; // first row whose socket is the selected one; -1 when none
    };
    // Copies the library's table into TabTerms and builds the rows. Errors of the library reach the caller.
    TerminalRows refreshTerminals(std::int32_t selectedSocket);
    // The socket of the terminal shown in `row` of the last rows built; 0 when there is no such row.
    std::int32_t socketOfRow(int row) const;
    const TTABSOCK &TabTerms() const { return m_tabTerms; }

    // The dotted text of an address, as the library writes it.
    QString address(std::uint32_t ip);
    // "R$ " and the price with two decimals and a point.
    static QString priceText(double valorVenda);

private:
    // Slots of the last table to look at: NumSockConec clamped to the table.
    int slotCount() const;

    ITerminalLibrary &m_library;
    BuscaPrecoFn m_buscaPreco;
    TTABSOCK m_tabTerms{};
};
