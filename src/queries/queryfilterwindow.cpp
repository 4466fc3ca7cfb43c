/*
 * Builds the filter rows on a query window's left page, runs the statement it is given and prints
 * the result. Filter rows go through addRow, which ties a box to its check box and remembers the
 * pair so that FormCreate can set the enabled state again. pickThrough puts a picker behind a box,
 * while filterText and auditOf read the choices back. runQuery hands the statement to
 * QueryRun::run and, on success, keeps the period and kind that configureReport later gives to the
 * report.
 */
#include "queries/queryfilterwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridservices.h"
#include "forms/base/pickercombobox.h"
#include "printing/frmreport.h"
#include "queries/queryfilters.h"
#include "queries/statquery.h"

namespace {
const QString PickerMissingText = QStringLiteral("此选择窗口在当前版本中尚未提供。");
}

// The name is only stored here and looked up by dataset(). When that finds nothing the grid stays
// unattached, and QueryRun::run attaches it at the first run that has a dataset.
QueryFilterWindow::QueryFilterWindow(const QString &datasetName, QWidget *parent)
    : TfrmBaseQueryLeftManager(parent)
    , m_datasetName(datasetName)
{
    // No rights on query windows; the result grid follows the data module's dataset.
    if (SharedDataset *ds = dataset())
        DBGrid->setDataModel(ds);
}

// Searches by name on every call instead of keeping a pointer. The result is null without a data
// module or without a dataset of that name, so callers must check it; QueryRun::run reports a null
// as a failed run.
SharedDataset *QueryFilterWindow::dataset() const
{
    if (!dm)
        return nullptr;
    for (SharedDataset *ds : dm->datasets()) {
        if (ds->name() == m_datasetName)
            return ds;
    }
    return nullptr;
}

QGridLayout *QueryFilterWindow::filterGrid()
{
    // Built on first use, so a window that adds no filter rows gets no empty panel. m_filters is
    // set in the same step, which is why addRow calls filterGrid() before it touches m_filters.
    if (!m_filterGrid) {
        m_filters = new QWidget(tsLeft);
        m_filters->setObjectName(QStringLiteral("pnlFilters"));
        m_filterGrid = new QGridLayout(m_filters);
        m_filterGrid->setContentsMargins(0, 0, 0, 0);
        m_filterGrid->setHorizontalSpacing(6);
        m_filterGrid->setVerticalSpacing(8);
        m_filterGrid->setColumnStretch(1, 1);
        addFilterWidget(m_filters);
    }
    return m_filterGrid;
}

void QueryFilterWindow::addRow(QWidget *lead, QWidget *box)
{
    QGridLayout *grid = filterGrid();
    // Boxes and labels arrive without a parent; from here the panel owns and deletes them.
    lead->setParent(m_filters);
    box->setParent(m_filters);
    // An empty QGridLayout already reports one row, so the first pair lands in row 1, the next in
    // row 2, and row 0 stays empty.
    const int row = grid->rowCount();
    grid->addWidget(lead, row, 0);
    grid->addWidget(box, row, 1);
    // Only a check box controls its box. With a label as lead, as addChoice passes, the box stays
    // enabled and is not listed in m_checked.
    if (auto *check = qobject_cast<QCheckBox *>(lead)) {
        box->setEnabled(false);
        connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);
        m_checked.append({check, box});
    }
}

QueryFilterWindow::FilterPair QueryFilterWindow::addFilter(const QString &checkName, const QString &caption,
                                                           const QString &boxName, bool acceptsTyping)
{
    FilterPair pair;
    pair.check = new QCheckBox(caption);
    pair.check->setObjectName(checkName);
    pair.box = new PickerComboBox(nullptr, acceptsTyping);
    pair.box->setObjectName(boxName);
    addRow(pair.check, pair.box);
    return pair;
}

static QComboBox *makeList(const QString &name, const QStringList &items)
{
    auto *box = new QComboBox;
    box->setObjectName(name);
    box->addItems(items);
    return box;
}

QComboBox *QueryFilterWindow::addChoice(const QString &labelText, const QString &name, const QStringList &items)
{
    auto *label = new QLabel(labelText);
    QComboBox *box = makeList(name, items);
    label->setBuddy(box);
    addRow(label, box);
    return box;
}

// The list is handed back through 'box' and the check box is the return value, so the caller can
// keep both.
QCheckBox *QueryFilterWindow::addCheckedChoice(const QString &checkName, const QString &caption,
                                               const QString &boxName, const QStringList &items, QComboBox *&box)
{
    auto *check = new QCheckBox(caption);
    check->setObjectName(checkName);
    box = makeList(boxName, items);
    addRow(check, box);
    return check;
}

QGroupBox *QueryFilterWindow::addAuditOptions(QRadioButton *&audited, QRadioButton *&unaudited, QRadioButton *&all)
{
    auto *group = new QGroupBox(QStringLiteral("状态选项"), tsLeft);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto *layout = new QVBoxLayout(group);
    const auto option = [&](const char *name, const QString &caption) {
        auto *b = new QRadioButton(caption, group);
        b->setObjectName(QLatin1String(name));
        // The buttons share one parent and so exclude each other. Changing the choice emits
        // toggled twice, off for the old button and on for the new, and the test on 'on' makes
        // that a single run. Ticking a button from code emits the signal as well.
        layout->addWidget(b);
        // Only the newly ticked option runs the query; a click on the ticked one changes nothing.
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RefreshRecord();
        });
        return b;
    };
    audited = option("RadioButton1", QStringLiteral("统计已审核单据"));
    unaudited = option("RadioButton2", QStringLiteral("统计未审核单据"));
    all = option("RadioButton3", QStringLiteral("统计全部单据"));
    addFilterWidget(group);
    return group;
}

// With neither button ticked the answer is All, which also covers a group where nothing has been
// chosen yet.
StatQueries::AuditFilter QueryFilterWindow::auditOf(const QRadioButton *audited, const QRadioButton *unaudited)
{
    if (audited->isChecked())
        return StatQueries::AuditFilter::Audited;
    if (unaudited->isChecked())
        return StatQueries::AuditFilter::Unaudited;
    return StatQueries::AuditFilter::All;
}

std::optional<QString> QueryFilterWindow::filterText(const FilterPair &pair, bool trimmed)
{
    if (!pair.check->isChecked())
        return std::nullopt;
    const QString text = pair.box->text();
    // Blank text counts as no filter even when untrimmed text is wanted. For " A1 " the result is
    // "A1" with 'trimmed' and " A1 " without; for "  " it is nothing either way.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return trimmed ? text.trimmed() : text;
}

void QueryFilterWindow::pickInto(const FilterPair &pair, FormSeams::PickerKind kind, bool keepOnCancel)
{
    pickThrough(pair, kind, keepOnCancel, {});
}

void QueryFilterWindow::pickProduct(const FilterPair &pair, const QString &column, FormSeams::PickerKind kind)
{
    if (column.isEmpty()) {
        pickThrough(pair, kind, false, {});
        return;
    }
    // The column name is captured by value because the lookup runs when the user picks, long after
    // this call has returned.
    pickThrough(pair, kind, false, [column](const QString &code) { return dm->GetSpField(code, column); });
}

QueryFilterWindow::FilterPair QueryFilterWindow::addProductFilter(const QString &checkName, const QString &caption,
                                                                  const QString &boxName, const QString &column,
                                                                  FormSeams::PickerKind kind)
{
    FilterPair pair = addFilter(checkName, caption, boxName, true);
    pickProduct(pair, column, kind);
    return pair;
}

void QueryFilterWindow::pickThrough(const FilterPair &pair, FormSeams::PickerKind kind, bool keepOnCancel,
                                    const std::function<QString(const QString &)> &convert)
{
    // Copies the box pointer, not the pair, which may be a caller's local. Assigning onDropDown
    // replaces an earlier handler, so the last pick call for a box wins. The picker is looked up
    // at each drop-down, so it may be installed after the window is built.
    pair.box->onDropDown = [this, box = pair.box, kind, keepOnCancel, convert] {
        const FormSeams::PickFn &pick = FormSeams::picker(kind);
        if (!pick) {
            ShowWarning(PickerMissingText);
            return;
        }
        const QString chosen = pick();
        if (chosen.isEmpty()) {
            if (!keepOnCancel)
                box->setText(QString());
            return;
        }
        if (!convert) {
            box->setText(chosen);
            return;
        }
        // The conversion may query the database. Its error is handled here so that it does not
        // escape into event handling, and the box keeps the text it had.
        try {
            box->setText(convert(chosen));
        } catch (const DbError &e) {
            qCWarning(lcQueries) << box->objectName() << "of" << chosen << e.message();
            ShowError(e.message());
        }
    };
}

bool QueryFilterWindow::runQuery(const SelectBuilder &query, const QString &sumTitles, const QString &errorText,
                                 const QString &kindText)
{
    // Fills in the defaults: a failure is shown as an error, not a warning, and there is no
    // further formatting step.
    return runQuery(query, QueryRun::Options{sumTitles, errorText, false, {}}, kindText);
}

bool QueryFilterWindow::runQuery(const SelectBuilder &query, const QueryRun::Options &options,
                                 const QString &kindText)
{
    if (!QueryRun::run(*this, dataset(), query, options))
        return false;
    // Stored only after a successful run, so a failed one leaves the previous period and kind in
    // place.
    m_lastRange = range();
    m_lastKind = kindText;
    return true;
}

void QueryFilterWindow::FormCreate()
{
    TfrmBaseQueryLeftManager::FormCreate();
    // toggled fires only on a change, so the state is also copied once here, after the base
    // class's creation step.
    for (const auto &[check, box] : std::as_const(m_checked))
        box->setEnabled(check->isChecked());
}

void QueryFilterWindow::startWith(const DayRange &range)
{
    try {
        // The period is set before the first run, and the saved layout is applied after it. An
        // exception from the run skips the layout and is shown as a failed start.
        dDate1->setDate(range.from);
        dDate2->setDate(range.to);
        RefreshRecord();
        QueryFilters::restoreGridLayout(formName(), DBGrid);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("初始化失败。") + e.message());
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("初始化失败。") + QString::fromUtf8(e.what()));
    }
}

void QueryFilterWindow::configureReport(TfrmReport &report) const
{
    // Before the first successful run the report's dates are left alone. Both dates carry
    // midnight, so for 1 to 31 March the end is 31 March 00:00, the start of that day.
    if (m_lastRange) {
        report.FBeginDate = QDateTime(m_lastRange->from, QTime(0, 0));
        report.FEndDate = QDateTime(m_lastRange->to, QTime(0, 0));
    }
    report.FInOutType = m_lastKind;
}

void QueryFilterWindow::printLastRun(TBillType kind)
{
    if (!hasResult()) {
        ShowWarning(QStringLiteral("没有数据可打印。"));
        return;
    }
    try {
        // The report lives only for this call, and its period and kind must be set before
        // ShowReport.
        TfrmReport report;
        configureReport(report);
        report.ShowReport(kind, QString());
    } catch (const DbError &e) {
        qCWarning(lcQueries) << objectName() << "print" << e.message();
        ShowError(e.message());
    }
}
