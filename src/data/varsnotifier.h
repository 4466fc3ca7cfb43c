#pragma once

#include <QObject>

// Tells the open windows that a program-wide value they show has changed,
// so a saved company name reaches the caption and the home page at once.
class VarsNotifier : public QObject
{
    Q_OBJECT

public:
    static VarsNotifier &instance();

signals:
    // vars().CompanyName and the other company values were replaced.
    void companyChanged();

private:
    VarsNotifier() = default;
};
