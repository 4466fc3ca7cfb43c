/*
 * Builds the common parts of small windows: a coloured title band, a separator line and the button
 * row of an input dialog. The functions keep no state; what they create is parented to the widget
 * passed in, which then owns it.
 */
#include "app/dialogparts.h"

#include <QDialog>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/programtitle.h"

namespace DialogParts {

QFrame *banner(QWidget *parent, const QString &subtitle, const QString &iconName, const QString &objectName)
{
    auto *band = new QFrame(parent);
    band->setObjectName(objectName);
    band->setFixedHeight(64);
    // The object name limits the gradient to the band itself. QLabel derives from QFrame, so a
    // bare QFrame selector would paint the labels inside as well. One arg() call fills both %1
    // places.
    band->setStyleSheet(QStringLiteral(
        "QFrame#%1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1d4f91, stop:1 #4a86c8); }"
        "QFrame#%1 QLabel { color: white; background: transparent; }")
                            .arg(objectName));

    auto *icon = new QLabel(band);
    icon->setPixmap(QIcon::fromTheme(iconName).pixmap(40, 40));
    icon->setFixedSize(40, 40);

    auto *title = new QLabel(ProgramTitle, band);
    QFont titleFont = title->font();
    // Scales with the default font: 10 points become 13.5.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    titleFont.setBold(true);
    title->setFont(titleFont);
    auto *sub = new QLabel(subtitle, band);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(title);
    texts->addWidget(sub);

    auto *layout = new QHBoxLayout(band);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(12);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    return band;
}

QFrame *rule(QWidget *parent, const QString &objectName)
{
    auto *line = new QFrame(parent);
    line->setObjectName(objectName);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Both button pointers are outputs, set before the return, so callers can connect their signals
// only after this call.
void layOutFormDialog(QDialog *dialog, QFormLayout *form, QPushButton *&btnYes, const QString &yesText,
                      QPushButton *&btnClose, const QString &closeText)
{
    btnYes = new QPushButton(QIcon::fromTheme(QStringLiteral("emblem-ok-symbolic")), yesText, dialog);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnClose = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), closeText, dialog);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter in an input field
    // would then press one.
    for (QPushButton *b : {btnYes, btnClose})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnClose);

    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(8);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(12);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Has to stay last: the height comes from the finished layout, and rows added to the form
    // later would not get any room.
    dialog->setFixedSize(340, dialog->sizeHint().height());
}

} // namespace DialogParts
