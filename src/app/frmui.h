#pragma once

#include <QPointer>

#include "forms/base/frmbase.h"

class QFrame;
class QLabel;
class QTabWidget;
class QToolButton;
class TfrmMain;

// The home page: the first tab of the main window, large buttons on four
// pages. Each button clicks its main-menu entry, so the menu (and with it
// the operator's rights) decides what opens. The page never closes.
class TfrmUI : public TfrmBase
{
    Q_OBJECT

public:
    static inline const QString RefusalText = QStringLiteral("对不起，您没有查看该应用的权限，请与管理员联系。");
    // An entry this version has no window for is not a missing right.
    static inline const QString NotOfferedText = QStringLiteral("此功能在当前版本中尚未提供。");

    explicit TfrmUI(TfrmMain *main);

    // A button under its object name ("Panel6", "SpeedButton11"), or null.
    QToolButton *button(const QString &name) const;
    // The menu entry a button clicks.
    static QString menuItemOf(const QString &buttonName);

    QFrame *Panel14;
    QLabel *Image1, *Image2, *Image3;
    QFrame *Image4;
    QTabWidget *PageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4;

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buttonClicked(const QString &menuName);
    // Company name and operator in the banner.
    void showWelcome();
    QFrame *buildBanner();

    QPointer<TfrmMain> m_main;
};
