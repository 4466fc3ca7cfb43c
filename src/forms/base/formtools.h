#pragma once

#include <QKeySequence>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QAction;
class QIcon;
class QMenu;
class QPixmap;
class QToolButton;
class QWidget;

// Small pieces the window bases share: toolbar buttons, popup entries bound
// to their buttons, icons from the desktop theme and the control rights.
namespace FormTools {

// The first icon of the theme among 'names' (colour icons first, then the
// symbolic ones); a null icon when the theme has none of them.
QIcon themeIcon(const QStringList &names);
// The picture of themeIcon(names), 'size' pixels square, drawn from the size
// the theme has nearest to it. Asked for a size it does not draw, Qt scales
// down from the next larger one, for many pictures the 512-pixel one, whose
// decoding costs tens of milliseconds in a window that opens at start-up.
QPixmap themePixmap(const QStringList &names, int size);

// A toolbar button with its caption under a 24-pixel icon.
QToolButton *makeToolButton(QWidget *bar, const QString &name, const QString &caption, const QString &hint,
                            const QStringList &iconNames);

// Whether a button may fire now: enabled, and not hidden when 'needVisible'.
bool buttonMayFire(const QAbstractButton *button, bool needVisible);

// A popup entry that acts like 'button' and only when the button may fire;
// the shortcut works while the focus is inside 'window'. The entry is shown
// greyed out while its button may not fire.
QAction *addButtonEntry(QMenu *menu, QWidget *window, const QString &name, const QString &caption,
                        QAbstractButton *button, bool needVisible, const QKeySequence &shortcut = {});
QAction *addSeparator(QMenu *menu, const QString &name = {});

} // namespace FormTools
