#pragma once

#include "forms/base/choicecombobox.h"
#include "forms/base/searchcondition.h"

// The search-field box of the lists: picked from, never typed into; its
// items are refilled each time the list drops down (beforePopup runs after
// the items are cleared).
class FieldComboBox : public ChoiceComboBox
{
    Q_OBJECT

public:
    explicit FieldComboBox(QWidget *parent = nullptr);

    void addField(const TFieldObj &field);
    // The field of the selected item; empty when none is selected.
    TFieldObj selectedField() const;
    // Every field offered.
    QStringList fieldNames() const;
    // Clears and refills the items, keeping the selection where the same
    // caption is offered again.
    void refill();

    void showPopup() override;
};
