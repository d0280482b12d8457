/*
 * Answers barcode scans from price terminals and keeps a snapshot of the connected ones. A scan
 * goes from the library to the lookup function, and the reply returns to the address it came from,
 * with a line of text for the caller. The terminal list works in two steps: refreshTerminals
 * stores the table and builds the rows, and socketOfRow reads that same table, so a row number is
 * meaningful only until the next refresh.
 */
#include "priceterminal/PriceCheckService.h"

#include "platform/codepage.h"
#include "platform/error.h"
#include "session/Biblioteca.h"

#include <algorithm>
#include <exception>
#include <string>

PriceCheckService::PriceCheckService(ITerminalLibrary &library, BuscaPrecoFn buscaPreco)
    : m_library(library), m_buscaPreco(std::move(buscaPreco))
{
}

QString PriceCheckService::address(std::uint32_t ip)
{
    const char *text = m_library.Inet_NtoA(ip);
    return platform::fromAnsi(text ? text : "");
}

QString PriceCheckService::priceText(double valorVenda)
{
    return QStringLiteral("R$ ") + FormataValorPonto(2, valorVenda);
}

// Handles at most one scan per call; an empty result means that no barcode was received, and
// nothing is sent.
std::optional<QString> PriceCheckService::answerNextScan()
{
    std::uint32_t ip = 0;
    std::uint16_t port = 0;
    std::uint32_t unused = 0;
    const char *received = m_library.bReceiveBarcode(ip, port, unused);
    const QString barcode = platform::fromAnsi(received ? received : "");
    if (barcode.isEmpty())
        return std::nullopt;
    const QString prefix = address(ip) + u':' + QString::number(port) + QStringLiteral(" -> ") + barcode + u'|';
    std::optional<QString> motivo;
    try {
        const std::optional<ProdutoConsultado> produto = m_buscaPreco(barcode);
        if (produto) {
            // The converted strings are kept in locals so that the pointers passed to the library
            // stay valid during the call. The returned line is built back from them, so it shows
            // the text as the terminal was sent it.
            const std::string nome = platform::toAnsi(produto->Nome);
            const std::string preco = platform::toAnsi(priceText(produto->ValorVenda));
            m_library.bSendProdPrice(ip, nome.c_str(), preco.c_str());
            return prefix + platform::fromAnsi(nome) + u'|' + platform::fromAnsi(preco);
        }
    } catch (const platform::Exception &e) {
        motivo = e.message();
    } catch (const std::exception &e) {
        motivo = QString::fromLocal8Bit(e.what());
    } catch (...) {
        motivo = QStringLiteral("erro desconhecido");
    }
    // Any failure of the lookup or of the reply is answered as not found, like a missing product; the memo
    // tells the two apart, so that an ERP out of reach does not read as a catalogue without the product.
    m_library.bSendProdNotFound(ip);
    QString line = prefix + QStringLiteral("PRODUTO NAO ENCONTRADO");
    // An unset reason means the lookup simply found no product; a failure with an empty message
    // still gets a reason, so the two stay distinct.
    if (motivo)
        line += QStringLiteral("|Falha na consulta: ") + (motivo->isEmpty() ? QStringLiteral("erro desconhecido") : *motivo);
    return line;
}

int PriceCheckService::slotCount() const
{
    // The count comes from the library, so it is held within the table's arrays: -1 becomes 0 and
    // nothing is read past the last slot.
    return std::clamp<std::int32_t>(m_tabTerms.NumSockConec, 0, TabSockSlots);
}

PriceCheckService::TerminalRows PriceCheckService::refreshTerminals(std::int32_t selectedSocket)
{
    TTABSOCK table{};
    m_library.GetTabConectados(&table, 1);
    m_tabTerms = table;
    TerminalRows out;
    for (int i = 0; i < slotCount(); ++i) {
        if (m_tabTerms.TabIP[i] == 0)
            continue;
        // The row is the number of rows added so far, not the slot: with slots 0 and 2 occupied,
        // the terminal in slot 2 is row 1.
        if (out.selectedRow < 0 && m_tabTerms.TabSock[i] == selectedSocket)
            out.selectedRow = int(out.rows.size());
        out.rows << address(m_tabTerms.TabIP[i]) + u':' + QString::number(m_tabTerms.TabSock[i]);
    }
    return out;
}

std::int32_t PriceCheckService::socketOfRow(int row) const
{
    if (row < 0)
        return 0;
    for (int i = 0; i < slotCount(); ++i) {
        // The row counts down on occupied slots only, mirroring refreshTerminals: row 1 passes
        // slot 0, skips the empty slot 1 and stops at slot 2. A row beyond the list ends in 0.
        if (m_tabTerms.TabIP[i] != 0 && row-- == 0)
            return m_tabTerms.TabSock[i];
    }
    return 0;
}
