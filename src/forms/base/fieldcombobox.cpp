/*
 * Stores each field as a caption with its name as item data, and has beforePopup rebuild the list
 * before it drops down.
 */
#include "forms/base/fieldcombobox.h"

FieldComboBox::FieldComboBox(QWidget *parent)
    : ChoiceComboBox(parent)
{
}

void FieldComboBox::addField(const TFieldObj &field)
{
    addItem(field.FChName, field.FEnName);
}

TFieldObj FieldComboBox::selectedField() const
{
    if (currentIndex() < 0)
        return {};
    return {currentData().toString(), currentText()};
}

QStringList FieldComboBox::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < count(); ++i)
        names << itemData(i).toString();
    return names;
}

void FieldComboBox::refill()
{
    const QString previous = currentText();
    // Blocked signals hide the passing index changes from listeners; a caption no longer offered
    // ends as -1, nothing selected.
    blockSignals(true);
    clear();
    if (beforePopup)
        beforePopup();
    setCurrentIndex(previous.isEmpty() ? -1 : findText(previous));
    blockSignals(false);
}

void FieldComboBox::showPopup()
{
    refill();
    QComboBox::showPopup();
}
