#pragma once

#include <optional>

#include "common/dates.h"
#include "forms/base/formseams.h"
#include "forms/base/frmbasequeryleftmanager.h"
#include "printing/reportkinds.h"
#include "queries/queryrun.h"

class PickerComboBox;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QRadioButton;
class SelectBuilder;
class SharedDataset;
class TfrmReport;

namespace StatQueries {
enum class AuditFilter;
}

// What the statistics, bill-line, movement and receivables windows share:
// filter pairs (a check box that enables its box) on the left page, the kind
// selector, the audit options, running a statement into the window's dataset
// under the wait window, and printing what the last run showed.
class QueryFilterWindow : public TfrmBaseQueryLeftManager
{
    Q_OBJECT

public:
    // The window's dataset in the data module.
    SharedDataset *dataset() const;

    // Gives the report window the period and kind of the last run (not what
    // the left page holds now).
    void configureReport(TfrmReport &report) const;
    bool hasRun() const { return m_lastRange.has_value(); }

protected:
    QueryFilterWindow(const QString &datasetName, QWidget *parent = nullptr);

    struct FilterPair
    {
        QCheckBox *check = nullptr;
        PickerComboBox *box = nullptr;
    };
    // A check box and its box, the box enabled only while the check box is ticked.
    FilterPair addFilter(const QString &checkName, const QString &caption, const QString &boxName,
                         bool acceptsTyping);
    // A labelled list that discards typed keys.
    QComboBox *addChoice(const QString &labelText, const QString &name, const QStringList &items);
    // Such a list behind a check box that enables it.
    QCheckBox *addCheckedChoice(const QString &checkName, const QString &caption, const QString &boxName,
                                const QStringList &items, QComboBox *&box);
    // The group "状态选项"; choosing another option runs the query at once.
    QGroupBox *addAuditOptions(QRadioButton *&audited, QRadioButton *&unaudited, QRadioButton *&all);
    static StatQueries::AuditFilter auditOf(const QRadioButton *audited, const QRadioButton *unaudited);

    // The box's text when its check box is ticked and the trimmed text is not
    // empty: trimmed or as it stands.
    static std::optional<QString> filterText(const FilterPair &pair, bool trimmed);

    // Dropping the box down opens the picker; a picker that returns nothing
    // empties the box, unless 'keepOnCancel'.
    void pickInto(const FilterPair &pair, FormSeams::PickerKind kind, bool keepOnCancel = false);
    // The product picker ('kind' Product or ProductIn); the box gets the
    // chosen product's 'column' ("SpName", "SpKg") or its code when 'column'
    // is empty.
    void pickProduct(const FilterPair &pair, const QString &column = QString(),
                     FormSeams::PickerKind kind = FormSeams::PickerKind::Product);

    // A filter pair whose box takes typed text or what the product picker
    // ('kind') gives: see pickProduct.
    FilterPair addProductFilter(const QString &checkName, const QString &caption, const QString &boxName,
                                const QString &column, FormSeams::PickerKind kind);

    // Runs 'query' into the dataset under the wait window and puts the
    // footer sums under the columns titled 'sumTitles'. A failure shows
    // 'errorText' followed by the database's text and leaves the grid
    // empty. True when the query ran.
    bool runQuery(const SelectBuilder &query, const QString &sumTitles, const QString &errorText,
                  const QString &kindText = QString());
    bool runQuery(const SelectBuilder &query, const QueryRun::Options &options, const QString &kindText = QString());

    // The creation steps every window shares: the period, a first run and
    // the saved grid layout.
    void startWith(const DayRange &range);

    // The report of the last run, when the result has rows.
    void printLastRun(TBillType kind);

    void FormCreate() override;

private:
    QGridLayout *filterGrid();
    // The picker of 'kind' behind the box; 'convert' turns its answer into
    // the box's text (none: as it stands).
    void pickThrough(const FilterPair &pair, FormSeams::PickerKind kind, bool keepOnCancel,
                     const std::function<QString(const QString &)> &convert);

    QString m_datasetName;
    QWidget *m_filters = nullptr;
    QGridLayout *m_filterGrid = nullptr;
    void addRow(QWidget *lead, QWidget *box);

    QList<QPair<QCheckBox *, QWidget *>> m_checked;
    std::optional<DayRange> m_lastRange;
    QString m_lastKind;
};
