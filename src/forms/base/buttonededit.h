#pragma once

#include <QLineEdit>

class QAction;

// A line edit with a small "..." button at its right end, for values picked
// from a list or a dialog. It holds a picked value, so ClearInputs leaves it
// as it is when a dialog is reset for the next record.
class ButtonedEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ButtonedEdit(QWidget *parent = nullptr);

    QAction *rightButton() const { return m_button; }

signals:
    void rightButtonClicked();

private:
    QAction *m_button = nullptr;
};
