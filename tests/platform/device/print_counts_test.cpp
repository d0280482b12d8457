// What the clerk reads of a print's counts, composed from the counts alone: in the progress window while it
// runs, and in the message of a print stopped half way.
#include "platform/device/PrintCounts.h"

#include <gtest/gtest.h>

using platform::device::PrintProgress;

namespace {

// The defaults stand for a print whose labels are not counted: -1 taken and -1 in total. A call
// with three numbers therefore gives the texts in bytes, and one with six can give them in labels.
PrintProgress counts(std::uint64_t written, std::uint64_t taken, std::uint64_t onTheWay, long long labelsTaken = -1,
                     long long labelsOnTheWay = 0, long long labelsTotal = -1)
{
    PrintProgress p;
    p.written = written;
    p.taken = taken;
    p.onTheWay = onTheWay;
    p.labelsTaken = labelsTaken;
    p.labelsOnTheWay = labelsOnTheWay;
    p.labelsTotal = labelsTotal;
    return p;
}

} // namespace

// What is on its way is what left beyond what was taken: 4200 - 3000 = 1200. When less left than
// was taken, as in the row with 0 against 3000, the result must be 0; these counts are unsigned,
// so a bare subtraction would wrap to a huge number.
TEST(PrintCountsTest, WhatAStoppedPrintHad)
{
    struct Case
    {
        const char *what;
        std::uint64_t written, taken, left;
        // True sets both the taken and the on-the-way counts to zero, whatever the numbers given:
        // 3000 and 4200 become 0 and 0.
        bool droppedWhole;
        std::uint64_t expectedTaken, expectedOnTheWay;
    } cases[] = {
        {"all that left was taken", 5000, 3000, 3000, false, 3000, 0},
        {"more left than was taken", 5000, 3000, 4200, false, 3000, 1200},
        {"a port that knows of nothing on its way", 5000, 3000, 0, false, 3000, 0},
        {"taken back whole", 5000, 3000, 4200, true, 0, 0},
        {"nothing written", 0, 0, 0, false, 0, 0},
    };
    for (const Case &c : cases) {
        // Adds the row's name to a failure of any check below, as the checks themselves do not say
        // which row they are in.
        SCOPED_TRACE(c.what);
        const PrintProgress p = platform::device::countsAtStop(c.written, c.taken, c.left, c.droppedWhole);
        // The written count passes through unchanged, even for a print taken back whole.
        EXPECT_EQ(p.written, c.written);
        EXPECT_EQ(p.taken, c.expectedTaken);
        EXPECT_EQ(p.onTheWay, c.expectedOnTheWay);
        // countsAtStop is given bytes only, so its result must not claim to count labels.
        EXPECT_FALSE(platform::device::countsLabels(p));
    }
}

// The label form needs a known total: the last row has 4 labels taken but -1 in total, so both
// texts fall back to bytes. A part with nothing on its way is left out, not written as 0.
TEST(PrintCountsTest, TextsOfTheCounts)
{
    struct Case
    {
        PrintProgress p;
        // Both texts come from the same counts and must agree. Thousands are grouped with a dot,
        // as in 17.408. The wording follows the number of labels on their way: 4 takes "estavam"
        // and "impressas", 1 takes "estava" and "impressa", and 0 drops the clause while the 100
        // bytes are still told.
        QString progress, stopped;
    } cases[] = {
        {counts(85000, 17408, 1448), QStringLiteral("Bytes recebidos pela impressora: 17.408, 1.448 a caminho, de 85.000 enviados até agora"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 17.408 bytes, e outros 1.448 já estavam a caminho e podem "
                        "ter chegado a ela, de 85.000 enviados até a interrupção.")},
        {counts(262144, 0, 0), QStringLiteral("Bytes recebidos pela impressora: 0, de 262.144 enviados até agora"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 0 bytes, de 262.144 enviados até a interrupção.")},
        {counts(85000, 17408, 1448, 61, 4, 300),
         QStringLiteral("Etiquetas recebidas pela impressora: 61 de 300, mais 4 a caminho\n(17.408 bytes recebidos, 1.448 a caminho, "
                        "de 85.000 enviados até agora)"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 61 de 300 etiquetas, e mais 4 já estavam a caminho e podem "
                        "ter sido impressas (17.408 bytes recebidos, 1.448 a caminho, de 85.000 enviados até a interrupção).")},
        {counts(85000, 17408, 100, 61, 1, 300),
         QStringLiteral("Etiquetas recebidas pela impressora: 61 de 300, mais 1 a caminho\n(17.408 bytes recebidos, 100 a caminho, "
                        "de 85.000 enviados até agora)"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 61 de 300 etiquetas, e mais 1 já estava a caminho e pode "
                        "ter sido impressa (17.408 bytes recebidos, 100 a caminho, de 85.000 enviados até a interrupção).")},
        // Bytes on their way that end no label: no label is on its way.
        {counts(85000, 17408, 100, 61, 0, 300),
         QStringLiteral("Etiquetas recebidas pela impressora: 61 de 300\n(17.408 bytes recebidos, 100 a caminho, de 85.000 enviados até agora)"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 61 de 300 etiquetas (17.408 bytes recebidos, 100 a caminho, "
                        "de 85.000 enviados até a interrupção).")},
        {counts(1234567, 1234567, 0, 2000, 0, 2000),
         QStringLiteral("Etiquetas recebidas pela impressora: 2.000 de 2.000\n(1.234.567 bytes recebidos, de 1.234.567 enviados até agora)"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 2.000 de 2.000 etiquetas (1.234.567 bytes recebidos, de "
                        "1.234.567 enviados até a interrupção).")},
        // Labels counted without a total known are told as bytes.
        {counts(5000, 3000, 0, 4, 0, -1), QStringLiteral("Bytes recebidos pela impressora: 3.000, de 5.000 enviados até agora"),
         QStringLiteral("A impressão foi interrompida: a impressora recebeu 3.000 bytes, de 5.000 enviados até a interrupção.")},
    };
    for (const Case &c : cases) {
        // The rows have no name, so the expected progress text serves to tell them apart in a
        // failure.
        SCOPED_TRACE(c.progress.toStdString());
        EXPECT_EQ(platform::device::progressText(c.p), c.progress);
        EXPECT_EQ(platform::device::stoppedText(c.p), c.stopped);
        // Without a third argument the message is the given reason, a line break, and then the
        // same sentence stoppedText gives.
        EXPECT_EQ(platform::device::stoppedMessage(QStringLiteral("A impressora fechou a conexão (porta TCP:10.0.0.5)"), c.p),
                  QStringLiteral("A impressora fechou a conexão (porta TCP:10.0.0.5)\n") + c.stopped);
    }
}

// A print taken back whole says what its port says of that, whatever the counts.
TEST(PrintCountsTest, APrintTakenBackWholeSaysSo)
{
    // Handed in as the third argument, this takes the place of the sentence made from the counts.
    const QString dropped = QStringLiteral("A impressão foi interrompida e o seu trabalho foi cancelado na fila: nada dela será impresso.");
    // These counts have a total of 40 labels, so they could be told as "0 de 40". The expected
    // message holds only the reason and the port's own text, which shows that the counts are
    // passed over.
    EXPECT_EQ(platform::device::stoppedMessage(QStringLiteral("Impressão cancelada pelo usuário (porta RAW:Etiquetas)"),
                                               counts(5000, 0, 0, 0, 0, 40), dropped),
              QStringLiteral("Impressão cancelada pelo usuário (porta RAW:Etiquetas)\n") + dropped);
}
