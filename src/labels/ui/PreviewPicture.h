#pragma once
// The preview picture of a label type: shown at its own size where the window has room, smaller (keeping
// its proportions, down to half its size) where the window's controls need the room, never enlarged.
// It stays a QLabel, so setPixmap() and pixmap() keep the picture as loaded.
#include <QLabel>

namespace labels::ui {

class PreviewPicture : public QLabel
{
    Q_OBJECT
public:
    explicit PreviewPicture(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The size the picture is drawn at in the present geometry; empty without a picture.
    QSize shownSize() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace labels::ui
