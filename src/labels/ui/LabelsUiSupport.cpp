/*
 * Builds controls owned by the parent they are given, sets captioned controls in a grid and paints
 * sample pictures into new pixmaps of the caller's size. Nothing is kept between calls. The
 * pixmaps and widgets need the application object to exist first.
 */
#include "labels/ui/LabelsUiSupport.h"

#include "platform/ui/PlainLabel.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

namespace labelsui {

QLabel *caption(QWidget *parent, const QString &text)
{
    return platform::ui::plainLabel(text, parent);
}

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // A push button inside a QDialog is auto-default by default, so Enter in a field could press
    // it.
    b->setAutoDefault(false);
    return b;
}

QCheckBox *check(QWidget *parent, const QString &name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(name);
    return c;
}

void showWhole(QLineEdit *edit, const QString &text)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    // For a box without a frame the style must add no frame width.
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    // The box draws its text inside a margin of 2 pixels on each side and keeps a pixel for the cursor.
    const QSize contents(edit->fontMetrics().horizontalAdvance(text) + 2 * 2 + 1 + margins.left() + margins.right(),
                         edit->sizeHint().height());
    // A text 100 pixels wide without text margins makes contents of 100 + 4 + 1 = 105, to which
    // the style adds its frame. The result holds for the present font and style only.
    edit->setMinimumWidth(edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, edit).width());
    edit->home(false);
}

// Each caption takes its field's parent, so no field may be null. Rows count from 0 on each call,
// so a second call on the same grid reuses the same cells.
void addRows(QGridLayout *grid, std::initializer_list<std::pair<QString, QWidget *>> rows)
{
    int row = 0;
    for (const auto &[text, field] : rows) {
        grid->addWidget(caption(field->parentWidget(), text), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
}

QPixmap banner(const QString &title, QSize size)
{
    QPixmap p(size);
    p.fill(QColor(0, 84, 147));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Multiplied before dividing, since 2 / 5 alone is 0 in integers: a height of 60 gives 24.
    f.setPixelSize(size.height() * 2 / 5);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(QPoint(16, 0), size - QSize(32, 0)), Qt::AlignVCenter | Qt::AlignLeft, title);
    return p;
}

QPixmap wholesaleLabelPicture(QSize size)
{
    QPixmap p(size);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(Qt::black, 2));
    g.drawRect(QRect(QPoint(1, 1), size - QSize(3, 3)));
    const int w = size.width(), h = size.height();
    // At a width of 200 the fill covers x from 100 to 196, ending where the right side of the
    // border begins.
    g.fillRect(QRect(w / 2, 2, w / 2 - 3, h - 4), QColor(255, 214, 0));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(h / 7);
    g.setFont(f);
    g.drawText(QRect(8, 6, w / 2 - 12, h / 4), Qt::AlignLeft, QStringLiteral("PRODUTO - UN"));
    g.drawText(QRect(8, h / 3, w / 2 - 12, h / 4), Qt::AlignLeft, QStringLiteral("Varejo R$ 9,99"));
    g.drawText(QRect(w / 2 + 6, 6, w / 2 - 12, h / 4), Qt::AlignLeft, QStringLiteral("Atacado a partir de 6"));
    f.setPixelSize(h / 3);
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRect(w / 2 + 6, h / 3, w / 2 - 12, h / 2), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("R$ 8,49"));
    // Bars start every 3 pixels and the width follows from x alone: 8 gives 1 pixel, 11 gives 2,
    // 14 and 17 give 1, 20 gives 2 again.
    for (int x = 8; x < w / 2 - 8; x += 3)
        g.fillRect(QRect(x, h * 2 / 3, (x / 3) % 3 == 0 ? 2 : 1, h / 4), Qt::black);
    return p;
}

QPixmap borderPicture(const QString &letter, QSize size)
{
    QPixmap p(size);
    p.fill(Qt::white);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal w = size.width(), h = size.height(), top = h / 6;
    // The outline runs along the top to the right edge and comes back leftwards along the
    // patterned lower edge, so the loops count down and end at x = 0.
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(w, 0);
    path.lineTo(w, top);
    if (letter == QLatin1String("q")) {
        path.lineTo(0, top);
    } else if (letter == QLatin1String("o")) {
        const int waves = 6;
        const qreal step = w / waves;
        // Odd waves bulge down and even ones up. With h = 120, top is 20 and the control points
        // lie at 30 or 10, so the curve itself reaches 25 or 15.
        for (int i = waves; i > 0; --i)
            path.quadTo(step * i - step / 2, top + (i % 2 ? top / 2 : -top / 2), step * (i - 1), top);
    } else {
        // Any letter but "q" and "o" gets the teeth.
        const int teeth = 8;
        const qreal step = w / teeth;
        for (int i = teeth; i > 0; --i) {
            path.lineTo(step * i - step / 2, top + top / 2);
            path.lineTo(step * (i - 1), top);
        }
    }
    path.closeSubpath();
    g.fillPath(path, QColor(200, 16, 46));
    g.setPen(QPen(Qt::black, 1));
    // The half pixel puts the 1 pixel pen on pixel centres, so the antialiased frame stays sharp
    // and inside the sheet.
    g.drawRect(QRectF(0.5, 0.5, w - 1, h - 1));
    g.setPen(Qt::black);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(h / 10));
    f.setBold(true);
    g.setFont(f);
    g.drawText(QRectF(0, h / 3, w, h / 5), Qt::AlignCenter, QStringLiteral("OFERTA"));
    f.setPixelSize(int(h / 6));
    // The painter holds its own copy of the font, so a changed size counts only once set again.
    g.setFont(f);
    g.drawText(QRectF(0, h / 2, w, h / 4), Qt::AlignCenter, QStringLiteral("R$ 9,99"));
    return p;
}

bool loadPicture(QLabel *label, const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    QPixmap p(path);
    // A file that exists but cannot be decoded leaves the label unchanged and still returns true.
    if (!p.isNull())
        label->setPixmap(p);
    return true;
}

} // namespace labelsui

