#include "forms/base/pickercombobox.h"

#include <QLineEdit>

PickerComboBox::PickerComboBox(QWidget *parent, bool acceptsTyping)
    : QComboBox(parent)
{
    // Editable even when typing is refused: only a line edit can show a text
    // that is not one of the items.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    lineEdit()->setReadOnly(!acceptsTyping);
}

void PickerComboBox::setText(const QString &text)
{
    setEditText(text);
}

bool PickerComboBox::acceptsTyping() const
{
    return !lineEdit()->isReadOnly();
}

void PickerComboBox::showPopup()
{
    if (onDropDown)
        onDropDown();
}
