#pragma once
// The main window's pictures, drawn by the program itself: the upper area's background, the two logos, the
// tile pictures and their hover pictures, the password button's key and the tray icon.
#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace artwork {

inline constexpr QSize LogoBrisvaneSize(300, 72);
inline constexpr QSize LogoVelmorSize(220, 72);

QPixmap background(QSize size);
QPixmap logoBrisvane();
QPixmap logoVelmor();
// A tall tile: the label size in large type over a drawn label, the kind of label in the footer strip.
QPixmap tallTile(QSize size, const QString &title, const QString &footer, QColor colour);
// A wide tile; an empty title gives the plain decorated tile.
QPixmap wideTile(QSize size, const QString &title, const QString &subtitle, QColor colour);
// Drawn over a tile's upper part while the mouse is on it.
QPixmap hover(QSize size);
QPixmap key(QSize size);
QIcon trayIcon();

} // namespace artwork
