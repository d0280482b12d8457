#pragma once
// The label printer component with a real language writer and a capturing port, for byte-for-byte tests
// of whole jobs; and golden files of printer streams under tests/data.
#include "labelprinter/BrsETQ.h"
#include "platform/device/CapturingPort.h"
#include "testsupport.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <functional>
#include <string>

class CapturedETQ
{
public:
    explicit CapturedETQ(TBrsETQModelo modelo)
    {
        etq.Device().setPortFactory(sink.factory());
        etq.setPorta(QStringLiteral("captura"));
        etq.setModelo(modelo);
    }
    // Everything the port received, and forget it.
    std::string take()
    {
        std::string all = sink.all();
        sink.writes.clear();
        return all;
    }
    template <class Writer>
    Writer &writer()
    {
        return dynamic_cast<Writer &>(etq.ETQ());
    }

    platform::device::CaptureSink sink;
    TBrsETQ etq;
};

// The job of one label in millimetres holding a text (none when `texto` is null), a Code 128 barcode and a QR
// code, on `pagina`. With `erro`, a failure is caught and its message kept there (what was sent is returned).
inline std::string elementsJob(TBrsETQModelo modelo, TBrsETQPaginaCodigo pagina, const QString &texto,
                               const QString &codigo, const QString &qr, QString *erro = nullptr)
{
    CapturedETQ c(modelo);
    c.etq.setUnidade(etqMilimetros);
    c.etq.setPaginaDeCodigo(pagina);
    const auto imprimir = [&] {
        c.etq.IniciarEtiqueta();
        if (!texto.isNull())
            c.etq.ImprimirTexto(orNormal, QStringLiteral("2"), 1, 1, 5, 5, texto);
        c.etq.ImprimirBarras(orNormal, barCODE128, 4, 2, 10, 5, codigo, 10, becSIM);
        c.etq.ImprimirQRCode(20, 5, qr, 2, 1, 2);
        c.etq.FinalizarEtiqueta(1, 0);
        c.etq.Imprimir(1, 0);
    };
    if (erro)
        *erro = testsupport::messageOf(imprimir);
    else
        imprimir();
    return c.take();
}

// Tests of one language writer: the component in dots (so positions read as printer dots), its writer,
// and the last command it added to the job.
template <TBrsETQModelo Modelo, class Writer>
class WriterTest : public ::testing::Test
{
protected:
    WriterTest() { c.etq.setUnidade(etqDots); }
    Writer &w() { return c.template writer<Writer>(); }
    std::string last() const
    {
        const auto &items = c.etq.ListaCmd().items();
        return items.empty() ? std::string() : items.back();
    }
    CapturedETQ c{Modelo};
};

// What testsupport::messageOf gives when nothing is raised.
inline const QString kNoError = QStringLiteral("<nenhum erro>");

// Compares a stream with its golden file; BRISVANE_UPDATE_GOLDEN=1 rewrites the file instead (review the
// difference before committing it).
inline void expectGolden(const QString &relative, const std::string &actual)
{
    const QString path = testsupport::dataPath(relative);
    if (const char *update = std::getenv("BRISVANE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        testsupport::writeFile(path, actual);
        return;
    }
    EXPECT_EQ(testsupport::readFile(path), actual) << "golden file " << relative.toStdString();
}

// Bytes of a fixture picture under tests/data/images.
inline std::string imageBytes(const char *name)
{
    return testsupport::readFile(testsupport::dataPath(QStringLiteral("images/") + QLatin1String(name)));
}

// A shelf label as the layouts print it, in millimetres, at each resolution: name, price, EAN-13, box.
inline void printShelfLabel(TBrsETQ &e, TBrsETQDPI dpi)
{
    e.setUnidade(etqMilimetros);
    e.setDPI(dpi);
    e.setPaginaDeCodigo(pce850);
    e.setTemperatura(12);
    e.setVelocidade(4);
    auto dots = [&](double mm) { return int(ConverterMedida(etqMilimetros, etqDots, dpi, mm) + 0.5); };
    const int narrow = dpi == dpi203 ? 2 : dpi == dpi300 ? 3 : 6;
    e.IniciarEtiqueta();
    e.ImprimirCaixa(1, 1, 58, 38, 1, 1, 2);
    e.ImprimirTexto(orNormal, QStringLiteral("0"), dots(3), dots(3.5), 3, 3, QStringLiteral("Café Torrado e Moído 500g"));
    e.ImprimirTexto(orNormal, QStringLiteral("0"), dots(7), dots(9), 9, 3, QStringLiteral("R$ 18,90"));
    e.ImprimirLinha(20, 3, 54, 1);
    e.ImprimirBarras(orNormal, barEAN13, narrow * 3, narrow, 23, 6, QStringLiteral("7891000315507"), 10, becSIM);
    e.FinalizarEtiqueta(3, 0);
    e.Imprimir(1, 0);
}

// The shelf label at 203, 300 and 600 dpi against <folder>/shelf_label_<dpi>dpi.prn.
inline void expectShelfLabels(TBrsETQModelo modelo, const char *folder,
                              const std::function<void(TBrsETQ &)> &setup = {})
{
    const struct
    {
        TBrsETQDPI dpi;
        const char *name;
    } cases[] = {{dpi203, "shelf_label_203dpi.prn"}, {dpi300, "shelf_label_300dpi.prn"}, {dpi600, "shelf_label_600dpi.prn"}};
    for (const auto &k : cases) {
        CapturedETQ e(modelo);
        if (setup)
            setup(e.etq);
        printShelfLabel(e.etq, k.dpi);
        expectGolden(QLatin1String(folder) + QLatin1Char('/') + QLatin1String(k.name), e.take());
    }
}

// The label of the language's worked example: a price text at 5 mm down and 10 mm across in font "0" at
// 30 by 30 dots, an EAN-13 of 10 mm with its digits at 15 mm down, two copies; `extra` draws more.
inline void printExampleLabel(TBrsETQ &e, const std::function<void()> &extra = {})
{
    e.setOrigem(ogTop);
    e.setPaginaDeCodigo(pce850);
    e.setUnidade(etqMilimetros);
    e.IniciarEtiqueta();
    e.ImprimirTexto(orNormal, QStringLiteral("0"), 30, 30, 5, 10, QStringLiteral("Preço"));
    e.ImprimirBarras(orNormal, barEAN13, 2, 2, 15, 10, QStringLiteral("7891000315507"), 10, becSIM);
    if (extra)
        extra();
    e.FinalizarEtiqueta(2, 0);
}
