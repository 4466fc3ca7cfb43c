#pragma once

#include <optional>

#include "forms/base/frmbaseinput.h"

// The mode an entry dialog is opened in.
enum TOpType { otAdd, otEdit, otView };

// The base of the master-data entry dialogs: the mode, the save button that
// dispatches by mode, and the reset for the next record with an automatic
// code.
class TfrmBaseBaseInfoInput : public TfrmBaseInput
{
    Q_OBJECT

public:
    explicit TfrmBaseBaseInfoInput(QWidget *parent = nullptr);

    TOpType FOpt = otAdd;

    // Where a new record's automatic code comes from: the table, its code
    // column and the prefix.
    struct AutoCodeSource
    {
        QString table;
        QString column;
        QString prefix;
    };

    // Called by the lists; descendants call the base, then load or prepare
    // their record and show the dialog.
    virtual void AddRecord();
    virtual void EditRecord(const QString &Code);
    virtual void ViewRecord(const QString &Code);

public slots:
    // Resets the dialog for the next record.
    virtual void btnAddClick();
    // Checks, then saves by mode.
    virtual void btnSaveClick();

protected:
    // Inserts the new record; true on success. Throws DbError on failure.
    virtual bool SaveAdd();
    // Updates the record; true on success. Throws DbError on failure.
    virtual bool SaveEdit();
    // Validates; on a fault it warns, focuses the control and throws
    // SilentAbort (see failInput).
    virtual void CheckInput();

    // The automatic code of this dialog's records; nothing when codes are
    // typed (the base, or a dialog whose setting is off).
    virtual std::optional<AutoCodeSource> autoCodeSource() const;

    // Warns with 'message', focuses 'control' and ends the operation silently.
    [[noreturn]] void failInput(QWidget *control, const QString &message);

    void FormShow() override;
};
