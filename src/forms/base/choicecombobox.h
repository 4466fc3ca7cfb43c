#pragma once

#include <functional>

#include <QComboBox>

class QKeyEvent;

// A list box whose value is chosen from its list, never typed: the mouse,
// the arrow, Home, End and page keys choose, F4 and Alt+Down open the list.
// Text of any origin (keys, a scanner, an input method, the space bar) would
// pick an entry by its first characters; it is dropped, in the box and in
// its open list. Enter, Tab and Escape keep their meaning in the window.
class ChoiceComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ChoiceComboBox(QWidget *parent = nullptr);

    // Runs just before the list drops down, to refill it.
    std::function<void()> beforePopup;
    void showPopup() override;

    // True when 'event' would type text.
    static bool typesText(const QKeyEvent *event);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
};
