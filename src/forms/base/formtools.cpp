/*
 * Builds toolbar buttons and popup entries and finds their icons in the desktop theme. Icon
 * lookups go through themeIcon, which first makes sure the theme folders are known; themePixmap
 * turns its result into one picture of a wanted size. A popup entry copies its button's icon and,
 * when triggered, clicks that button, so the button's own handler does the work, while
 * buttonMayFire decides both the click and the greying.
 */
#include "forms/base/formtools.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QToolButton>


namespace FormTools {

// Some platform plugins (the offscreen one among them) report no icon
// folders; the desktop's data folders hold the themes on every platform.
static void ensureThemeFolders()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(u':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    bool changed = false;
    for (const QString &dir : std::as_const(dataDirs)) {
        const QString icons = QDir(dir).filePath(QStringLiteral("icons"));
        // Only folders that exist and are not yet listed are appended, so the paths Qt found
        // itself keep their precedence.
        if (!paths.contains(icons) && QFileInfo(icons).isDir()) {
            paths << icons;
            changed = true;
        }
    }
    if (changed)
        QIcon::setThemeSearchPaths(paths);
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
}

QIcon themeIcon(const QStringList &names)
{
    ensureThemeFolders();
    for (const QString &n : names)
        if (QIcon::hasThemeIcon(n))
            return QIcon::fromTheme(n);
    // The symbolic names get a second pass of their own: a plain icon for the last name still wins
    // over a symbolic one for the first.
    for (const QString &n : names) {
        const QString symbolic = n + QStringLiteral("-symbolic");
        if (QIcon::hasThemeIcon(symbolic))
            return QIcon::fromTheme(symbolic);
    }
    return QIcon();
}

QPixmap themePixmap(const QStringList &names, int size)
{
    const QIcon icon = themeIcon(names);
    if (icon.isNull())
        return {};
    // With no sizes reported, the wanted size itself is asked for. For 48 with 32 and 64 on offer,
    // both are 16 away and 64 is taken.
    QSize nearest(size, size);
    int distance = -1;
    for (const QSize &s : icon.availableSizes()) {
        const int d = qAbs(s.width() - size);
        // Of two as near, the larger: scaled down rather than up.
        if (distance < 0 || d < distance || (d == distance && s.width() > nearest.width())) {
            distance = d;
            nearest = s;
        }
    }
    QPixmap pixmap = icon.pixmap(nearest);
    const qreal ratio = pixmap.devicePixelRatio();
    // Counted in device pixels: size 48 at a ratio of 2 needs 96, and setting the ratio again
    // keeps the drawn size at 48.
    const int wanted = qRound(size * ratio);
    if (!pixmap.isNull() && pixmap.width() != wanted) {
        pixmap = pixmap.scaled(wanted, wanted, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    return pixmap;
}

QToolButton *makeToolButton(QWidget *bar, const QString &name, const QString &caption, const QString &hint,
                            const QStringList &iconNames)
{
    auto *b = new QToolButton(bar);
    b->setObjectName(name);
    b->setText(caption);
    b->setToolTip(hint);
    b->setIcon(themeIcon(iconNames));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumWidth(52);
    return b;
}

bool buttonMayFire(const QAbstractButton *button, bool needVisible)
{
    // isHidden tells of the button itself, so a button that is merely inside a hidden parent may
    // still fire.
    return button && button->isEnabled() && !(needVisible && button->isHidden());
}

QAction *addButtonEntry(QMenu *menu, QWidget *window, const QString &name, const QString &caption,
                        QAbstractButton *button, bool needVisible, const QKeySequence &shortcut)
{
    auto *a = new QAction(caption, menu);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        // This context covers the widgets that hold the action, hence the action is added to
        // 'window' as well as to the menu.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (window)
            window->addAction(a);
    }
    if (button)
        a->setIcon(button->icon());
    // Becomes null when the button is destroyed before the menu; buttonMayFire then answers false.
    QPointer<QAbstractButton> target(button);
    QObject::connect(a, &QAction::triggered, a, [target, needVisible] {
        if (buttonMayFire(target, needVisible))
            target->click();
    });
    // Greyed out in the open menu only; the shortcut checks the button itself.
    QObject::connect(menu, &QMenu::aboutToShow, a,
                     [a, target, needVisible] { a->setEnabled(buttonMayFire(target, needVisible)); });
    // A disabled action ignores its shortcut, so without this the shortcut would stay dead after
    // the button is enabled again.
    QObject::connect(menu, &QMenu::aboutToHide, a, [a] { a->setEnabled(true); });
    menu->addAction(a);
    return a;
}

QAction *addSeparator(QMenu *menu, const QString &name)
{
    QAction *s = menu->addSeparator();
    if (!name.isEmpty())
        s->setObjectName(name);
    return s;
}

} // namespace FormTools
