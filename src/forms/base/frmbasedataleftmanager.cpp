/*
 * Lays out a bill list with a search page at its left and keeps the whole search in one object,
 * FSearchObj. Period lists, search button and audit radio buttons each change their part of it and
 * then call runSearch, which passes all parts to the virtual SearchRecord. A descendant queries
 * there and can get the matching condition from searchCondition. The first search runs from
 * FormCreate, once construction is over.
 */
#include "forms/base/frmbasedataleftmanager.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/fieldcombobox.h"
#include "forms/base/formtools.h"

// The parent owns the list. Its item texts are more than display: the click slots pass them to
// BillPeriod to work out the period, so they have to stay as BillPeriod supplies them.
static QListWidget *makePeriodList(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->addItems(items);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setUniformItemSizes(true);
    return list;
}

TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(QWidget *parent)
    : TfrmBaseDataManager(parent)
{
    // Left: the search page; right: the bills above the lines of the current bill.
    Panel22->layout()->removeWidget(Panel1);
    Splitter1 = new QSplitter(Qt::Horizontal, Panel22);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    pgLeft = new QTabWidget(Splitter1);
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    pgLeft->setMinimumWidth(200);
    stLeft = new QWidget(pgLeft);
    stLeft->setObjectName(QStringLiteral("stLeft"));
    pgLeft->addTab(stLeft, QStringLiteral("查询信息"));

    Splitter2 = new QSplitter(Qt::Vertical, Splitter1);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    // Taking the panel out of the layout left it a child of Panel22. It moves to the splitter
    // together with the main grid inside it.
    Panel1->setParent(Splitter2);
    Splitter2->addWidget(Panel1);
    DBGridEh1 = createGrid(QStringLiteral("DBGridEh1"), Splitter2);
    DBGridEh1->setOddRowColor(QColor(249, 249, 249));
    Splitter2->addWidget(DBGridEh1);
    // Index 0 is the bill panel and 1 the grid of lines, in the order they were added. When the
    // window grows, the bills get the extra height.
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    // The sizes work as proportions of the room there is: 120 of 520 gives the lines about 23
    // percent of the height at first.
    Splitter2->setSizes({400, 120});

    // The order of these two calls decides the sides and the indexes used below: 0 is the search
    // page, which keeps its width, 1 the bills, which take what a wider window adds.
    Splitter1->addWidget(pgLeft);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({269, 900});
    Panel22->layout()->addWidget(Splitter1);

    auto *page = new QVBoxLayout(stLeft);
    page->setContentsMargins(8, 8, 8, 8);
    page->setSpacing(6);
    lsbYear = makePeriodList(stLeft, QStringLiteral("lsbYear"), BillPeriod::YearItems);
    lsbMonth = makePeriodList(stLeft, QStringLiteral("lsbMonth"), BillPeriod::monthItems());
    auto *lists = new QHBoxLayout;
    lists->setSpacing(6);
    lists->addWidget(lsbYear);
    lists->addWidget(lsbMonth);
    page->addLayout(lists, 1);

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(6);
    Label1 = new QLabel(QStringLiteral("查询字段 "), stLeft);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbbField = new FieldComboBox(stLeft);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    // Called later, when the object is complete, so a descendant's FillComboBoxField is the one
    // that runs.
    cbbField->beforePopup = [this] { FillComboBoxField(); };
    lblKey = new QLabel(QStringLiteral("查询内容"), stLeft);
    lblKey->setObjectName(QStringLiteral("lblKey"));
    edtKey = new QLineEdit(stLeft);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    lblKey->setBuddy(edtKey);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(cbbField, 0, 1);
    fields->addWidget(lblKey, 1, 0);
    fields->addWidget(edtKey, 1, 1);
    fields->setColumnStretch(1, 1);
    page->addLayout(fields);

    cbxLike = new QCheckBox(QStringLiteral("确精查询"), stLeft);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), stLeft);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setIcon(FormTools::themeIcon({QStringLiteral("system-search"), QStringLiteral("edit-find")}));
    btnSearch->setAutoDefault(false);
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(cbxLike);
    searchRow->addStretch(1);
    searchRow->addWidget(btnSearch);
    page->addLayout(searchRow);

    RadioGroup1 = new QGroupBox(QStringLiteral("选项"), stLeft);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto *radios = new QVBoxLayout(RadioGroup1);
    btnShed = new QRadioButton(QStringLiteral("查看已审核单据"), RadioGroup1);
    btnShed->setObjectName(QStringLiteral("btnShed"));
    btnNotSh = new QRadioButton(QStringLiteral("查看未审核单据"), RadioGroup1);
    btnNotSh->setObjectName(QStringLiteral("btnNotSh"));
    btnAll = new QRadioButton(QStringLiteral("查看全部单据"), RadioGroup1);
    btnAll->setObjectName(QStringLiteral("btnAll"));
    radios->addWidget(btnShed);
    radios->addWidget(btnNotSh);
    radios->addWidget(btnAll);
    page->addWidget(RadioGroup1);

    // The lists show this year and this month until the operator clicks.
    const QDate today = QDate::currentDate();
    // The search state is set on its own and does not depend on the lists. Selecting the items
    // below only makes the lists match it; if no item has the text, the state still holds.
    FSearchObj = BillPeriod::initialSearch(today);
    if (auto found = lsbYear->findItems(QStringLiteral("今年"), Qt::MatchExactly); !found.isEmpty())
        lsbYear->setCurrentItem(found.first());
    if (auto found = lsbMonth->findItems(BillPeriod::monthItemOf(today), Qt::MatchExactly); !found.isEmpty())
        lsbMonth->setCurrentItem(found.first());

    // The field box is picked from only; every key is swallowed, Enter too.
    setHandlesEnter(cbbField);
    cbbField->installEventFilter(this);

    // itemClicked comes from the mouse only. Selecting an item in code, as above, starts no
    // search, while clicking the current item again does reach the slot.
    connect(lsbYear, &QListWidget::itemClicked, this, &TfrmBaseDataLeftManager::lsbYearClick);
    connect(lsbMonth, &QListWidget::itemClicked, this, &TfrmBaseDataLeftManager::lsbMonthClick);
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseDataLeftManager::btnSearchClick);
    // Each radio button stores its state before it searches, since runSearch reads FSearchObj and
    // not the buttons. clicked is not sent by setChecked, so checking a button in code starts no
    // query.
    connect(btnShed, &QRadioButton::clicked, this, [this] {
        FSearchObj.FBs = bsComfir;
        runSearch();
    });
    connect(btnNotSh, &QRadioButton::clicked, this, [this] {
        FSearchObj.FBs = bsCancel;
        runSearch();
    });
    connect(btnAll, &QRadioButton::clicked, this, [this] {
        FSearchObj.FBs = bsAll;
        runSearch();
    });
}

// The first search waits until here because SearchRecord is virtual: from the constructor it would
// reach the empty version of this class. The base part runs first.
void TfrmBaseDataLeftManager::FormCreate()
{
    TfrmBaseDataManager::FormCreate();
    DBGridEh1->setFontSize(vars().FontSize);
    runSearch();
}

void TfrmBaseDataLeftManager::addSearchField(const TFieldObj &field)
{
    cbbField->addField(field);
}

// Enter and keypad Enter stop here when the field box has them; its other keys go on to the base
// filter.
bool TfrmBaseDataLeftManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cbbField && event->type() == QEvent::KeyPress) {
        // Enter does nothing here; the box itself takes no typed text.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return TfrmBaseDataManager::eventFilter(watched, event);
}

// Every search of this class comes through here with the full state, so criteria add up: after a
// month click, the button for unaudited bills searches that same month with FBs at bsCancel.
void TfrmBaseDataLeftManager::runSearch()
{
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName, FSearchObj.FFieldValue,
                 FSearchObj.FLike, FSearchObj.FBs);
}

// Reads the stored FSearchObj, not the input boxes. A key that was typed but not yet searched for
// is therefore not part of the condition. As in SearchRecord's callers, nothing is changed here.
BillSearch::Result TfrmBaseDataLeftManager::searchCondition() const
{
    const SqlDialect &dialect = dm ? dm->dialect() : SqlDialect::sqlite();
    return BillSearch::build(dialect, FSearchObj, cbbField->fieldNames());
}

// Today's date is passed because an item such as "今年" has a meaning only relative to it. A null
// item, or a text applyYearItem answers with false, starts no search.
void TfrmBaseDataLeftManager::lsbYearClick(QListWidgetItem *item)
{
    if (item && BillPeriod::applyYearItem(FSearchObj, item->text(), QDate::currentDate()))
        runSearch();
}

// Works on the same FSearchObj as the year list and likewise searches only if the item was
// applied.
void TfrmBaseDataLeftManager::lsbMonthClick(QListWidgetItem *item)
{
    if (item && BillPeriod::applyMonthItem(FSearchObj, item->text()))
        runSearch();
}

void TfrmBaseDataLeftManager::btnSearchClick()
{
    if (cbbField->currentText().trimmed().isEmpty()) {
        ShowTip(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    // Refused before it becomes the list's search, which each period click runs again.
    if (FieldCatalogue::holdsNul(edtKey->text())) {
        ShowWarning(FieldCatalogue::nulText(lblKey->text().trimmed()));
        edtKey->selectAll();
        edtKey->setFocus();
        return;
    }
    // From here on the input is accepted and becomes part of the stored search. Period and audit
    // state stay as they are, so the field search narrows the bills already chosen by them.
    FSearchObj.FFieldName = cbbField->selectedField().FEnName.trimmed();
    FSearchObj.FFieldValue = edtKey->text().trimmed();
    // The box asks for an exact search while FLike means the opposite, hence the negation: checked
    // gives FLike false, unchecked gives true.
    FSearchObj.FLike = !cbxLike->isChecked();
    runSearch();
}
