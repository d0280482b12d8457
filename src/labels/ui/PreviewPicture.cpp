/*
 * Fits the label's pixmap to the widget at paint time, leaving the stored pixmap untouched. The
 * size hints tell the layout how far it may shrink the widget, and paintEvent() draws at the size
 * shownSize() works out from the resulting geometry. Without a pixmap, hints and painting fall
 * back to QLabel.
 */
#include "labels/ui/PreviewPicture.h"

#include "platform/ui/PlainLabel.h"

#include <QPainter>
#include <QPixmap>
#include <QStyle>

namespace labels::ui {

namespace {

QSize frameExtra(const QLabel &label)
{
    const int f = 2 * label.frameWidth();
    return QSize(f, f);
}

} // namespace

PreviewPicture::PreviewPicture(QWidget *parent) : QLabel(parent)
{
    platform::ui::showLiterally(*this);
    setAlignment(Qt::AlignCenter);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

QSize PreviewPicture::sizeHint() const
{
    const QPixmap p = pixmap();
    if (p.isNull())
        return QLabel::sizeHint();
    // Device independent size: 400 pixels at a ratio of 2 count as 200.
    return p.deviceIndependentSize().toSize() + frameExtra(*this);
}

QSize PreviewPicture::minimumSizeHint() const
{
    const QPixmap p = pixmap();
    if (p.isNull())
        return QLabel::minimumSizeHint();
    // Below half its size the text of a label picture can no longer be read.
    const QSize own = p.deviceIndependentSize().toSize();
    // Halves round up, so 101 gives 51, and the frame is added unhalved.
    return QSize((own.width() + 1) / 2, (own.height() + 1) / 2) + frameExtra(*this);
}

QSize PreviewPicture::shownSize() const
{
    const QPixmap p = pixmap();
    if (p.isNull())
        return {};
    const QSize own = p.deviceIndependentSize().toSize();
    const QSize room = contentsRect().size();
    if (own.width() <= room.width() && own.height() <= room.height())
        return own;
    // A 200 x 100 picture in a 100 x 100 room becomes 100 x 50.
    return own.scaled(room, Qt::KeepAspectRatio);
}

void PreviewPicture::paintEvent(QPaintEvent *event)
{
    const QPixmap p = pixmap();
    if (p.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect target = QStyle::alignedRect(layoutDirection(), alignment(), shownSize(), contentsRect());
    painter.drawPixmap(target, p);
}

} // namespace labels::ui
