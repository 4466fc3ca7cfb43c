#pragma once

#include <functional>

#include <QComboBox>

#include "forms/base/searchcondition.h"

// The search-field box of the lists: picked from, never typed into; its
// items are refilled each time the list drops down.
class FieldComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit FieldComboBox(QWidget *parent = nullptr);

    // Runs before the list drops down (after the items are cleared).
    std::function<void()> beforePopup;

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
