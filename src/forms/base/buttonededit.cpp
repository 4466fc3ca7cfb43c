#include "forms/base/buttonededit.h"

#include <QAction>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

#include "common/formhelpers.h"

namespace {

// Three dots, drawn rather than taken from an icon theme, so the button is
// there whatever the theme has.
QIcon dotsIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (int x : {3, 8, 13})
        p.drawEllipse(QPointF(x, 9), 1.5, 1.5);
    return QIcon(pixmap);
}

bool opensPicker(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return (event->key() == Qt::Key_F4 && modifiers == Qt::NoModifier)
        || (event->key() == Qt::Key_Down && modifiers == Qt::AltModifier);
}

} // namespace

ButtonedEdit::ButtonedEdit(QWidget *parent)
    : QLineEdit(parent)
{
    SetKeepOnClear(this);
    m_button = addAction(dotsIcon(), QLineEdit::TrailingPosition);
    m_button->setToolTip(QStringLiteral("选择"));
    connect(m_button, &QAction::triggered, this, &ButtonedEdit::rightButtonClicked);
}

bool ButtonedEdit::event(QEvent *event)
{
    // The keys are the field's, before any shortcut of the window.
    if (event->type() == QEvent::ShortcutOverride && opensPicker(static_cast<QKeyEvent *>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void ButtonedEdit::keyPressEvent(QKeyEvent *event)
{
    if (opensPicker(event)) {
        m_button->trigger(); // nothing while the button is disabled
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
