// The anchor of the start-up benchmark: a Qt Widgets program that shows one empty window of the main
// window's design size, maximised as Brisvane's is, and does nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Janela vazia"));
    window.resize(1380, 788);
    window.setWindowState(Qt::WindowMaximized);
    window.show();
    return app.exec();
}
