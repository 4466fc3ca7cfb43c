/*
 * Builds the left page of a query window, a tab with two dates and a run button, and sets it
 * beside the result grid in a splitter. The base constructor has already made the toolbar and
 * Panel1, so this one only moves the panel. Filter rows added later slip in between the dates and
 * the button, and the two chosen dates are read back together as one range.
 */
#include "forms/base/frmbasequeryleftmanager.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/dates.h"
#include "forms/base/datebox.h"
#include "forms/base/formtools.h"

TfrmBaseQueryLeftManager::TfrmBaseQueryLeftManager(QWidget *parent)
    : TfrmBaseQueryManager(parent)
{
    // Panel1 has been in the main layout since the base constructor ran. It is taken out first
    // because the splitter becomes its parent and sizes it from here on.
    mainLayout()->removeWidget(Panel1);
    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pgLeft = new QTabWidget(Splitter1);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    pgLeft->setMinimumWidth(200);
    tsLeft = new QWidget(pgLeft);
    tsLeft->setObjectName(QStringLiteral("tsLeft"));
    pgLeft->addTab(tsLeft, QStringLiteral("查询信息"));
    Panel1->setParent(Splitter1);
    Splitter1->addWidget(pgLeft);
    Splitter1->addWidget(Panel1);
    // With stretch 0 and 1 the grid side takes the extra width when the window grows, while the
    // left page keeps its own.
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({269, 900});
    mainLayout()->addWidget(Splitter1, 1);

    m_page = new QVBoxLayout(tsLeft);
    m_page->setContentsMargins(8, 10, 8, 8);
    m_page->setSpacing(8);
    auto *dates = new QGridLayout;
    dates->setHorizontalSpacing(6);
    Label1 = new QLabel(QStringLiteral("开始日期 "), tsLeft);
    Label1->setObjectName(QStringLiteral("Label1"));
    dDate1 = new DateBox(tsLeft, QStringLiteral("dDate1"));
    Label2 = new QLabel(QStringLiteral("结束日期 "), tsLeft);
    Label2->setObjectName(QStringLiteral("Label2"));
    dDate2 = new DateBox(tsLeft, QStringLiteral("dDate2"));
    Label1->setBuddy(dDate1);
    Label2->setBuddy(dDate2);
    dates->addWidget(Label1, 0, 0);
    dates->addWidget(dDate1, 0, 1);
    dates->addWidget(Label2, 1, 0);
    dates->addWidget(dDate2, 1, 1);
    dates->setColumnStretch(1, 1);
    m_page->addLayout(dates);

    btnCount = new QPushButton(QStringLiteral("生成报表"), tsLeft);
    btnCount->setObjectName(QStringLiteral("btnCount"));
    btnCount->setIcon(FormTools::themeIcon({QStringLiteral("system-run"), QStringLiteral("view-refresh")}));
    btnCount->setAutoDefault(false);
    btnCount->setMinimumHeight(30);
    m_page->addWidget(btnCount);
    m_page->addStretch(1);
}

DayRange TfrmBaseQueryLeftManager::range() const
{
    return {dDate1->date(), dDate2->date()};
}

// m_filterRows counts the rows added so far, which keeps them in call order: the first lands at
// index 1, the second at 2, and the run button has then moved from 1 to 3.
void TfrmBaseQueryLeftManager::addFilterWidget(QWidget *widget)
{
    // After the date rows (index 0), before the run button.
    m_page->insertWidget(1 + m_filterRows++, widget);
}
