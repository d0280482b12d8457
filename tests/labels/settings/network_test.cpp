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
