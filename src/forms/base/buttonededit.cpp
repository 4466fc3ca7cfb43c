#include "forms/base/buttonededit.h"

#include <QAction>
#include <QIcon>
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

} // namespace

ButtonedEdit::ButtonedEdit(QWidget *parent)
    : QLineEdit(parent)
{
    SetKeepOnClear(this);
    m_button = addAction(dotsIcon(), QLineEdit::TrailingPosition);
    m_button->setToolTip(QStringLiteral("选择"));
    connect(m_button, &QAction::triggered, this, &ButtonedEdit::rightButtonClicked);
}
