// A label print through a network printer on loopback arrives byte for byte as the capturing port saw it.
#include "LabelsFixture.h"
#include "LoopbackPrinter.h"

class NetworkTest : public LabelsFixture
{
};

TEST_F(NetworkTest, LayoutJobsThroughALoopbackTcpPrinter)
{
    adicionar(linhas, {"1001", "7891000315507", 23.9, 2, "ARROZ TIPO 1 CAMIL 5KG", "PCT"});
    adicionar(linhas, {"123", "", 7.99, 1, "BISCOITO RECHEADO CHOCOLATE 1", "PCT", 6.5, 6.0});
    adicionar(linhas, {"5005", "96385074", 9.9, 3, "PÃO FRANCÊS KG", "KG"});
    opcoes(true, true, true, true);
    for (const int layout : {0, 7}) {
        SCOPED_TRACE(layout);
        // What the capturing port receives...
        ASSERT_EQ(imprimir(layout, etqZPLII), QString());
        const std::string capturado = sink.all();
        ASSERT_FALSE(capturado.empty());

        // ... is what the network printer receives, on one connection closed at the end of the print.
        LoopbackPrinter impressora;
        ASSERT_TRUE(impressora.ok());
        impressora.iniciar();
        labels::TConfiguracaoETQ rede;
        rede.Parametros.Porta = impressora.porta();
        rede.Parametros.Modelo = etqZPLII;
        rede.Parametros.MargemEsquerda = QStringLiteral("0");
        TImpressao impressao(rede, &linhas);
        impressao.Etiqueta(layout);
        impressora.aguardar();
        EXPECT_TRUE(impressora.completo());
        EXPECT_EQ(impressora.recebido(), capturado);
        EXPECT_EQ(labels::lerModeloETQ(), "3");
    }
}

// A printer that takes part of a print and drops the connection has lost labels: the print fails with the
// port's message instead of counting as printed, whether the drop came within one row's job or between two.
TEST_F(NetworkTest, APrinterThatDropsThePrintHalfWayFailsIt)
{
    adicionar(linhas, {"1001", "7891000315507", 23.9, 1, "ARROZ TIPO 1 CAMIL 5KG", "PCT"});
    adicionar(linhas, {"5005", "96385074", 9.9, 1, "PÃO FRANCÊS KG", "KG"});
    opcoes(true, true, true, true);
    ASSERT_EQ(imprimir(0, etqZPLII), QString());
    ASSERT_GE(sink.writes.size(), 2u);
    const size_t total = sink.all().size();
    for (const size_t lidos : {sink.writes.front().size() / 2, total - sink.writes.back().size() / 2}) {
        SCOPED_TRACE(lidos);
        LoopbackPrinter impressora;
        ASSERT_TRUE(impressora.ok());
        impressora.iniciar(0, true, lidos);
        labels::TConfiguracaoETQ rede;
        rede.Parametros.Porta = impressora.porta();
        rede.Parametros.Modelo = etqZPLII;
        rede.Parametros.MargemEsquerda = QStringLiteral("0");
        TImpressao impressao(rede, &linhas);
        EXPECT_EQ(testsupport::messageOf([&] { impressao.Etiqueta(0); }),
                  QStringLiteral("A impressora fechou a conexão (porta %1)").arg(impressora.porta()));
        impressora.aguardar();
        EXPECT_EQ(impressora.total(), lidos);
    }
}
