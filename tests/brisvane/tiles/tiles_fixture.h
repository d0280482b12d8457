#pragma once
// A program folder like the demo's (the preview pictures beside the executable, Brisvane.ini with the label
// printer on a file), Brisvane's start through iniciarBrisvane and its end through encerrarBrisvane, and
// services that answer every dialog and message without a person.
#include "brisvane/TelaInicial.h"
#include "labels/ConfiguracaoETQ.h"
#include "labels/ui/UConfiguracao.h"
#include "platform/ini.h"
#include "uisupport.h"

#include <QDir>
#include <QFileInfo>

namespace tilestest {

inline void semLogin()
{
    throw platform::Exception(QStringLiteral("Sem servidor."));
}

inline void comLogin() {}

// The label printer settings of the folder: section "ETQ" of Brisvane.ini.
inline void gravarImpressora(const QString &porta, const QString &modelo = QStringLiteral("3"))
{
    platform::IniFile ini(labels::brisvaneIniPath());
    ini.writeString(labels::SecaoETQ, labels::ChaveETQ::Porta, porta);
    ini.writeString(labels::SecaoETQ, labels::ChaveETQ::Modelo, modelo);
}

// The folder as the build and the demo lay it out: imagens/ copied from the repository, and the label
// printer on the file "etiquetas.prn" of the folder, in ZPL II.
inline void prepararPasta(const testsupport::TempAppDir &app)
{
    QDir().mkpath(app.file(QStringLiteral("imagens")));
    const QDir imagens(testsupport::dataPath(QStringLiteral("../../imagens")));
    const auto figuras = imagens.entryInfoList({QStringLiteral("*.png")}, QDir::Files);
    ASSERT_EQ(figuras.size(), 6);
    for (const QFileInfo &f : figuras)
        ASSERT_TRUE(QFile::copy(f.filePath(), app.file(QStringLiteral("imagens/") + f.fileName())));
    gravarImpressora(app.file(QStringLiteral("etiquetas.prn")));
}

inline void clicar(TTelaInicial &w, const char *tile)
{
    TilePicture *picture = w.tile(QString::fromLatin1(tile));
    ASSERT_NE(picture, nullptr) << tile;
    emit picture->clicked();
}

class TilesTest : public ::testing::Test
{
protected:
    void SetUp() override { prepararPasta(app); }
    void TearDown() override { encerrarBrisvane(); }

    // Brisvane's start: the main window (login as given), then the settings window.
    TTelaInicial &iniciar(TTelaInicial::VerificaSessao login = comLogin)
    {
        TTelaInicial *w = iniciarBrisvane(std::move(login));
        w->show();
        return *w;
    }

    testsupport::RecordingServices services;
    testsupport::TempAppDir app;
};

} // namespace tilestest
