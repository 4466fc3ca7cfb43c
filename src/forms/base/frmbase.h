#pragma once

#include <QDialog>

// The root of the program's own windows. Enter moves the focus to the next
// control in tab order, wrapping from the last to the first, in every control
// (multi-line boxes included) except those that handle Enter themselves.
// Modal windows are shown with exec(); list and query windows live as tabs of
// the main window (see TfrmBaseManager).
class TfrmBase : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmBase(QWidget *parent = nullptr);

    // The window's component name: its object name, by default the class
    // name without the leading "T" (the layout files and the rights use it).
    QString formName() const;

    // Runs the creation step (FormCreate) once; showing the window does it
    // too. Openers that call the window's operations before showing it call
    // this first.
    void ensureCreated();

    // Marks a control whose own Enter handling takes precedence over the
    // move to the next control.
    static void setHandlesEnter(QWidget *control, bool handles = true);
    static bool handlesEnter(const QWidget *control);

    // Whether Enter moves the focus on (the default). Off, Enter stays with
    // the control, which may handle it; a focused button is still clicked.
    void setEnterMovesFocus(bool moves) { m_enterMovesFocus = moves; }
    bool enterMovesFocus() const { return m_enterMovesFocus; }

    // Moves the focus to the next (or previous) control of this window that
    // takes the Tab key, wrapping around; false when there is none.
    bool focusNextControl(bool forward = true);

protected:
    // Runs once, after construction, before the first FormShow. Overrides
    // call the base first.
    virtual void FormCreate() {}
    // Runs every time the window is shown.
    virtual void FormShow() {}

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_created = false;
    bool m_enterMovesFocus = true;
};
