/*
 * A dialog base for picking records: it queries a table under a fixed condition plus a changing
 * filter, shows the rows in a grid and keeps the chosen ones for the caller. setBaseQuery() must
 * come first, since runQuery() and loadOwn() narrow and open the query it sets. Enter in a search
 * box leads to searchEntered(); Enter or a double click in the grid leads to confirm(), which
 * fills m_chosen and accepts.
 */
#include "masterdata/pickerform.h"

#include <QApplication>
#include <QBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/gridservices.h"

namespace {

// The SQL-wait cursor for the lifetime of the guard, also when the work throws.
class WaitCursor
{
public:
    WaitCursor()
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Lets the cursor appear before the blocking work starts. User input is held back, so a
        // key or click cannot start a second query meanwhile.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice and remove an override that someone else had set.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

PickerForm::PickerForm(QWidget *parent)
    : TfrmBase(parent)
{
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowSystemMenuHint);
    m_data = new SharedDataset(QStringLiteral("ado_ds"), this);
    if (dm)
        m_data->setDatabase(dm->ADOCon());

    gdGrid = new DataGrid(this);
    gdGrid->setObjectName(QStringLiteral("gdGrid"));
    gdGrid->setFontSize(vars().FontSize);
    gdGrid->setDataModel(m_data);
    gdGrid->setFooterVisible(false);
    setHandlesEnter(gdGrid);
    gdGrid->installEventFilter(this);
    connect(gdGrid, &QAbstractItemView::doubleClicked, this, &PickerForm::confirm);
}

PickerForm::~PickerForm()
{
    // The grid goes with the window; it must not watch a dataset in the middle of closing.
    gdGrid->setDataModel(nullptr);
}

QString PickerForm::chosenText(const QString &field) const
{
    return m_chosen.isEmpty() ? QString() : m_chosen.first().value(field).toString().trimmed();
}

void PickerForm::setBaseQuery(const QString &table, const QString &orderColumn, const WhereCondition &fixed)
{
    SelectBuilder query(QStringLiteral("*"), table);
    query.orderBy(orderColumn);
    m_data->setQuery(query);
    m_fixed = fixed;
    applyFixed(true);
}

// Clears before adding, so repeated calls do not pile up the same condition.
void PickerForm::applyFixed(bool on)
{
    SelectBuilder &q = m_data->query();
    q.clearFixedWhere();
    if (on && !m_fixed.isEmpty())
        q.fixedWhere(m_fixed.sql, m_fixed.values);
}

void PickerForm::setMultipleChoice(bool multiple)
{
    gdGrid->setSelectionMode(multiple ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

bool PickerForm::runQuery(const WhereCondition &filter, const QString &failurePrefix)
{
    // Taken before anything changes, so a failed search can put back the earlier query, filter
    // included.
    const SelectBuilder previous = m_data->query();
    const bool wasOpen = m_data->isOpen();
    try {
        WaitCursor wait;
        m_data->close();
        applyFixed(true);
        filter.applyTo(m_data->query());
        m_data->open();
        restoreLayout();
        return true;
    } catch (const DbError &e) {
        // The guard has already gone out of scope here, so the message shows under the normal
        // cursor.
        ShowError(DbLog::message(failurePrefix, e));
    }
    // Show what was there before the failed query.
    m_data->setQuery(previous);
    // A second failure is only logged, as the user has just seen a message; the result is false
    // either way.
    if (wasOpen) {
        try {
            m_data->open();
        } catch (const DbError &e) {
            DbLog::record(QString(), e);
        }
    }
    return false;
}

// Leaves the fixed condition out, so rows it would hide can be loaded; the next runQuery() applies
// it again. Database errors are not caught here.
void PickerForm::loadOwn(const WhereCondition &condition)
{
    m_data->close();
    applyFixed(false);
    condition.applyTo(m_data->query());
    m_data->open();
}

// Runs once, at the first successful query, so later searches do not undo column changes made
// since.
void PickerForm::restoreLayout()
{
    if (m_layoutRestored || !m_data->isOpen())
        return;
    RestoreSavedGridCol(formName(), gdGrid);
    m_layoutRestored = true;
}

void PickerForm::confirm()
{
    if (!m_data->isOpen() || m_data->isEmpty()) {
        ShowWarning(m_emptyWarning);
        return;
    }
    QList<int> rows;
    if (QItemSelectionModel *selection = gdGrid->selectionModel()) {
        QList<int> viewRows;
        for (const QModelIndex &index : selection->selectedRows())
            viewRows << index.row();
        // Puts the choice in display order, not click order: rows clicked as 5, then 2, come out
        // as 2, 5. Each is then mapped from its grid row to its dataset row.
        std::sort(viewRows.begin(), viewRows.end());
        for (int viewRow : viewRows)
            rows << gdGrid->sourceRowOf(viewRow);
    }
    // With nothing selected, the current record counts as the choice.
    if (rows.isEmpty() && gdGrid->currentRecord() >= 0)
        rows << gdGrid->currentRecord();
    if (rows.isEmpty()) {
        ShowWarning(m_emptyWarning);
        return;
    }
    m_chosen.clear();
    for (int row : rows)
        m_chosen << m_data->record(row);
    accept();
}

void PickerForm::cancel()
{
    m_chosen.clear();
    reject();
}

// Both accept() and reject() end here, so the column layout is saved either way and a choice
// survives only acceptance.
void PickerForm::done(int result)
{
    if (result != QDialog::Accepted)
        m_chosen.clear();
    SaveDBGridCol(formName(), gdGrid);
    TfrmBase::done(result);
}

QLineEdit *PickerForm::createSearchBox(const QString &name, const QString &hint)
{
    auto *box = new QLineEdit(this);
    box->setObjectName(name);
    box->setPlaceholderText(hint);
    box->setClearButtonEnabled(true);
    setHandlesEnter(box);
    box->installEventFilter(this);
    return box;
}

QPushButton *PickerForm::createButton(const QString &name, const QString &caption)
{
    auto *button = new QPushButton(caption, this);
    button->setObjectName(name);
    // In a dialog, an auto-default button could be pressed by Enter, which here belongs to the
    // search boxes and the grid.
    button->setAutoDefault(false);
    return button;
}

QLabel *PickerForm::addHintRow(QBoxLayout *layout, const QString &hint, const QList<QPushButton *> &buttons)
{
    auto *label = new QLabel(hint, this);
    label->setObjectName(QStringLiteral("lblHint"));
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addStretch(1);
    for (QPushButton *b : buttons)
        row->addWidget(b);
    layout->addLayout(row);
    return label;
}

bool PickerForm::menuEntryEnabled(const QString &mainMenuEntry)
{
    return MenuEntryEnabled(mainMenuEntry);
}

bool PickerForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (watched == gdGrid && isEnter(key)) {
            // Enter takes the current row into the choice, then confirms.
            const QModelIndex current = gdGrid->currentIndex();
            // Select without Clear keeps the rows already marked: with rows 1 and 3 selected and 4
            // current, Enter confirms all three.
            if (current.isValid() && gdGrid->selectionModel())
                gdGrid->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            confirm();
            return true;
        }
        if (auto *box = qobject_cast<QLineEdit *>(watched)) {
            if (isEnter(key)) {
                // Text holding a NUL is stopped before searchEntered() sees it, and stays selected
                // for retyping.
                if (FieldCatalogue::holdsNul(box->text())) {
                    ShowWarning(FieldCatalogue::nulText(QStringLiteral("查询内容")));
                    box->selectAll();
                    return true;
                }
                searchEntered(box);
                return true;
            }
            // Down moves from the search box into the results, so a row can be picked without the
            // mouse.
            if (key->key() == Qt::Key_Down) {
                gdGrid->setFocus(Qt::TabFocusReason);
                return true;
            }
        }
    }
    return TfrmBase::eventFilter(watched, event);
}
