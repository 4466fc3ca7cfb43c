#pragma once

#include <QList>
#include <QSqlDatabase>

#include "forms/base/frmbasebaseinfoinput.h"
#include "masterdata/masterstore.h"

class QLabel;
class QLineEdit;
class QPushButton;
class SharedDataset;

// What the product, partner and employee dialogs share: the modes, the
// automatic code, the pinyin code from the name, the save through the
// kind's store with its messages, and the code change carried into the
// bills. Descendants lay out their inputs, load a record into them and hand
// the inputs to their store.
class MasterEntryDialog : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    // Each prepares the dialog and shows it modally; Edit and View show
    // nothing when the record does not exist.
    void AddRecord() override;
    void EditRecord(const QString &Code) override;
    void ViewRecord(const QString &Code) override;

    // The preparation alone, for callers that show the dialog themselves;
    // false when there is nothing to show.
    void prepareAdd();
    bool prepareEdit(const QString &code);
    bool prepareView(const QString &code);

    QPushButton *btn1 = nullptr; // code change, beside the code box
    QLineEdit *edtName = nullptr;
    QLineEdit *edtIMCode = nullptr;

public slots:
    // The base's reset; with automatic codes the name box takes the focus.
    void btnAddClick() override;
    void edtNameChange();
    void btn1Click();

protected:
    struct Texts
    {
        QString duplicateCode;  // a new record's code exists already
        QString codeChanged;    // tip after a code change
        bool askOnCodeChange;   // products and partners ask before the change
    };

    MasterEntryDialog(MasterKind kind, Texts texts, QWidget *parent);

    MasterKind kind() const { return m_kind; }
    const MasterTable &table() const { return MasterTable::of(m_kind); }
    QSqlDatabase database() const;
    // Whether the operator's setting asks for automatic codes.
    bool autoCodes() const;

    // Fills the inputs from the stored record; false when there is none.
    virtual bool loadRecord(const QString &code) = 0;
    // loadRecord, telling the operator why when it fails.
    bool loadShown(const QString &code);
    // Hands the inputs to the store: a new record (under a drawn code when
    // 'autoCode') or the edited one.
    virtual MasterStore::SaveResult storeRecord(bool isNew, bool autoCode) = 0;
    // The setting that switches automatic codes on (AutoSpCode ...).
    virtual int autoCodeSetting() const = 0;
    // The list's dataset, reloaded after a write so the list shows it.
    virtual SharedDataset *sharedDataset() const = 0;
    // Runs after a successful save, before the reset or the closing.
    virtual void afterSave() {}

    // Lays a labelled input into the two-column grid below the code row:
    // 'column' 0 or 1, 'span' 2 for the whole width. Red labels mark
    // required inputs. A text input bound to a stored column ('field') is
    // checked against the column's width before saving.
    QLabel *place(int row, int column, const QString &caption, QWidget *input, bool required = false,
                  const QString &field = {}, int span = 1);
    void setCodeCaption(const QString &caption);

    // Checks shared by CheckInput: every text fits its column and holds no
    // U+0000 (the message names the field), and in add mode a typed code is well formed and not
    // taken yet.
    void checkWidths();
    void checkNewCode();
    // True when the code box is empty and a code is needed from it (a new
    // record under an automatic code gets its code when saved).
    bool codeMissing() const;
    // The message for a code a store refuses as malformed.
    QString badCodeText() const;

    bool SaveAdd() override;
    bool SaveEdit() override;
    std::optional<AutoCodeSource> autoCodeSource() const override;

private:
    struct BoundText
    {
        QWidget *input;
        QString field;
        QString caption;
    };

    bool save(bool isNew);
    // Reloads the list's dataset with the stored record in it, current.
    void showInList(const QString &code, bool added);

    MasterKind m_kind;
    Texts m_texts;
    QList<BoundText> m_bound;
};
