#pragma once

#include <QList>
#include <QSqlRecord>

#include "data/sqlbuilder.h"
#include "forms/base/frmbase.h"
#include "forms/base/searchcondition.h"

class DataGrid;
class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class SharedDataset;

// The base of the modal pickers: a grid over the picker's own dataset, a
// fixed condition (the rows a picker may offer) kept apart from the
// operator's filter, single or multiple choice, and the chosen rows
// themselves as the result, read before the picker closes.
//
//     TfrmSelectCustom picker;
//     if (picker.exec() == QDialog::Accepted)
//         use(picker.chosenRows());
class PickerForm : public TfrmBase
{
    Q_OBJECT

public:
    explicit PickerForm(QWidget *parent = nullptr);
    ~PickerForm() override;

    DataGrid *gdGrid = nullptr;

    // The rows confirmed, in the grid's order; empty when the picker was left
    // without a choice.
    const QList<QSqlRecord> &chosenRows() const { return m_chosen; }
    bool hasChoice() const { return !m_chosen.isEmpty(); }
    // A column of the first chosen row, trimmed; empty without a choice.
    QString chosenText(const QString &field) const;

    // Runs the query again: the fixed condition and 'filter'. A failure is
    // shown under "错误提示" (after 'failurePrefix') and the grid keeps what it
    // had; false then.
    bool runQuery(const WhereCondition &filter, const QString &failurePrefix = QString());
    // Shows what 'condition' selects, instead of the fixed condition (a
    // caller that already knows what to offer). Throws DbError.
    void loadOwn(const WhereCondition &condition);

    SharedDataset *data() const { return m_data; }

public slots:
    // The selected rows, or the current row when none is selected, become
    // the result and the picker closes; with no rows the warning names what
    // is missing and the picker stays.
    void confirm();
    // Closes without a choice.
    void cancel();

protected:
    // The table behind the grid, every column in the order of
    // 'orderColumn', and the rows the picker may ever offer.
    void setBaseQuery(const QString &table, const QString &orderColumn, const WhereCondition &fixed);
    void setEmptyWarning(const QString &text) { m_emptyWarning = text; }
    void setMultipleChoice(bool multiple);

    // A search box that shows 'hint' greyed while empty; Down moves to the
    // grid, Enter runs searchEntered().
    QLineEdit *createSearchBox(const QString &name, const QString &hint);
    QPushButton *createButton(const QString &name, const QString &caption);
    // Adds the bottom row to 'layout': the hint "lblHint" on the left,
    // 'buttons' on the right. Returns the hint.
    QLabel *addHintRow(QBoxLayout *layout, const QString &hint, const QList<QPushButton *> &buttons);
    // Whether the main-menu entry is enabled for the operator (his right to
    // the master the picker may add to).
    static bool menuEntryEnabled(const QString &mainMenuEntry);

    // Runs when Enter is pressed in a search box made by createSearchBox.
    virtual void searchEntered(QLineEdit *box) { Q_UNUSED(box); }

    // Restores the saved grid layout once data is there.
    void restoreLayout();

    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The picker's own condition on or off (a caller's own rows).
    void applyFixed(bool on);

    SharedDataset *m_data = nullptr;
    WhereCondition m_fixed;
    QList<QSqlRecord> m_chosen;
    QString m_emptyWarning;
    bool m_layoutRestored = false;
};
