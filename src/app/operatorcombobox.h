#pragma once

#include <functional>

#include <QComboBox>

// The login's name box: it takes no typing (every key opens the list) and
// refills the list each time it drops down.
class OperatorComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Called before the list drops down.
    std::function<void()> beforePopup;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
