/*
 * Passes print progress to a view that opens with this object and is destroyed with it; the view's
 * answer to each update tells the print whether to go on.
 */
#include "labels/ui/PrintProgressWindow.h"

#include "labels/ProgressoImpressao.h"

namespace labels::ui {

PrintProgressWindow::PrintProgressWindow(QWidget *parent, const QString &caption)
    : m_view(platform::ui::showProgress(parent, caption))
{
}

bool PrintProgressWindow::keepGoing(const platform::device::PrintProgress &progress)
{
    const PosicaoDoProgresso posicao = posicaoDoProgresso(progress);
    return m_view->update(textoDoProgresso(progress), posicao.valor, posicao.maximo);
}

} // namespace labels::ui
