/*
 * Drops printable text before QComboBox can use it to select an entry. The box and its list view
 * receive events separately, so the filter installed on the view applies the same test that
 * keyPressEvent applies to the box.
 */
#include "forms/base/choicecombobox.h"

#include <QAbstractItemView>
#include <QInputMethodEvent>
#include <QKeyEvent>

ChoiceComboBox::ChoiceComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    // An input method would commit its text here and in the open list.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    view()->setAttribute(Qt::WA_InputMethodEnabled, false);
    view()->installEventFilter(this);
}

void ChoiceComboBox::showPopup()
{
    if (beforePopup)
        beforePopup();
    QComboBox::showPopup();
}

bool ChoiceComboBox::typesText(const QKeyEvent *event)
{
    // Enter, Tab, Backspace and Escape carry control characters, not text.
    const QString text = event->text();
    // Return carries "\r", which is not printable, and passes on; a space is printable and is
    // dropped.
    return !text.isEmpty() && text.at(0).isPrint();
}

void ChoiceComboBox::keyPressEvent(QKeyEvent *event)
{
    if (typesText(event)) {
        // Accepting the event keeps the dropped key from travelling on to the parent widget.
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ChoiceComboBox::inputMethodEvent(QInputMethodEvent *event)
{
    event->accept();
}

bool ChoiceComboBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == view()) {
        if (event->type() == QEvent::InputMethod)
            return true;
        if (event->type() == QEvent::KeyPress && typesText(static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QComboBox::eventFilter(watched, event);
}
