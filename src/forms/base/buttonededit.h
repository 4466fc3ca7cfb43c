#pragma once

#include <QLineEdit>

class QAction;

// A line edit with a small "..." button at its right end, for values picked
// from a list or a dialog. F4 and Alt+Down press the button, as they drop a
// list down, so a field that only a pick fills is filled from the keyboard
// too. It holds a picked value, so ClearInputs leaves it as it is when a
// dialog is reset for the next record.
class ButtonedEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit ButtonedEdit(QWidget *parent = nullptr);

    QAction *rightButton() const { return m_button; }

signals:
    void rightButtonClicked();

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *m_button = nullptr;
};
