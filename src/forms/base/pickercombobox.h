#pragma once

#include <functional>

#include <QComboBox>

// A filter box whose drop-down opens a picker instead of a list: the arrow
// (or Alt+Down, F4) runs onDropDown, which writes the picker's result into
// the box. The box may take typed text or only what a picker wrote.
class PickerComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit PickerComboBox(QWidget *parent = nullptr, bool acceptsTyping = true);

    std::function<void()> onDropDown;

    QString text() const { return currentText(); }
    void setText(const QString &text);
    bool acceptsTyping() const;

    void showPopup() override;
};
