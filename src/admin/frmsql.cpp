/*
 * Runs SQL typed or loaded into mmSQL, in one of two modes. BitBtn1Click reads the chosen mode and
 * calls runQuery, which puts rows into the model behind the grid, or runUpdate, which has
 * SqlConsole execute the statements and reports how far it got. Both write their summary to
 * lbResult. Query errors arrive as a DbError, whereas update errors come back inside the outcome.
 */
#include "admin/frmsql.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSplitter>
#include <QSqlQueryModel>
#include <QVBoxLayout>

#include "admin/sqlconsole.h"
#include "common/messages.h"
#include "common/prompter.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"

TfrmSQL::TfrmSQL(QWidget *parent)
    : AdminDialogBase(parent)
{
    setObjectName(QStringLiteral("frmSQL"));
    setWindowTitle(QStringLiteral("SQL脚本维护工具"));

    BitBtn1 = dialogButton(QStringLiteral("BitBtn1"), QStringLiteral("执行"), QStringLiteral("media-playback-start"), this);
    BitBtn2 = dialogButton(QStringLiteral("BitBtn2"), QStringLiteral("载入SQL文件"), QStringLiteral("document-open"), this);
    BitBtn4 = dialogButton(QStringLiteral("BitBtn4"), QStringLiteral("清空命令"), QStringLiteral("edit-clear"), this);
    BitBtn3 = dialogButton(QStringLiteral("BitBtn3"), QStringLiteral("退出"), QStringLiteral("application-exit"), this);

    RadioButton1 = new QRadioButton(QStringLiteral("查询命令"), this);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton2 = new QRadioButton(QStringLiteral("更新命令"), this);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    // Neither mode is chosen at first.
    auto *modes = new QButtonGroup(this);
    // The group makes the two buttons exclude each other; once one is chosen, the operator can
    // switch but not return to no choice.
    modes->addButton(RadioButton1);
    modes->addButton(RadioButton2);

    auto *top = new QHBoxLayout;
    top->addWidget(BitBtn1);
    top->addWidget(BitBtn2);
    top->addWidget(BitBtn4);
    top->addSpacing(16);
    top->addWidget(RadioButton1);
    top->addWidget(RadioButton2);
    top->addStretch();
    top->addWidget(BitBtn3);

    mmSQL = new QPlainTextEdit(this);
    mmSQL->setObjectName(QStringLiteral("mmSQL"));
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // Families are tried in order, so the system's fixed font and then the last one step in for
    // characters or systems the first does not cover.
    fixed.setFamilies({QStringLiteral("Courier New"), fixed.family(), QStringLiteral("WenQuanYi Micro Hei Mono")});
    mmSQL->setFont(fixed);
    mmSQL->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Enter makes a new line in the script instead of moving to the next input.
    keepsEnter(mmSQL);

    ADODataSet1 = new QSqlQueryModel(this);
    ADODataSet1->setObjectName(QStringLiteral("ADODataSet1"));
    // Columns come from whatever the query returns.
    DBGridEh1 = new DataGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // Bound once; later queries only change the model and the grid follows it.
    DBGridEh1->setDataModel(ADODataSet1);
    DBGridEh1->setFontSize(vars().FontSize);

    lbResult = new QLabel(this);
    lbResult->setObjectName(QStringLiteral("lbResult"));

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(mmSQL);
    splitter->addWidget(DBGridEh1);
    // Spare height is shared 1 to 2 between the script and the rows.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 2);
    splitter->setChildrenCollapsible(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    layout->addWidget(lbResult);
    resize(760, 520);

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmSQL::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmSQL::BitBtn2Click);
    connect(BitBtn4, &QPushButton::clicked, this, &TfrmSQL::BitBtn4Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TfrmSQL::BitBtn3Click);
    setFocusProxy(mmSQL);
}

void TfrmSQL::BitBtn1Click()
{
    const QString text = mmSQL->toPlainText();
    if (text.trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("SQL命令不能为空。"));
        mmSQL->setFocus();
        return;
    }
    // With neither mode chosen, a click runs nothing.
    if (RadioButton1->isChecked())
        runQuery(text);
    else if (RadioButton2->isChecked())
        runUpdate(text);
}

// Shows the rows of a query, or the number of changed rows when the statement returns none.
void TfrmSQL::runQuery(const QString &text)
{
    // Emptied first, so a failing query does not leave the rows and count of an earlier one on
    // show.
    ADODataSet1->clear();
    lbResult->clear();
    try {
        QSqlQuery query = SqlConsole::runQuery(dm ? dm->ADOCon() : QSqlDatabase(), text);
        if (query.isSelect()) {
            // The model takes the query over; it must not be used after this in the branch.
            ADODataSet1->setQuery(std::move(query));
            // For drivers that cannot report a result's size the model loads rows in blocks.
            // Without the loop the count below would cover only the first block.
            while (ADODataSet1->canFetchMore())
                ADODataSet1->fetchMore();
            lbResult->setText(QStringLiteral("共 %1 行。").arg(ADODataSet1->rowCount()));
        } else {
            // A statement without rows tells what it changed.
            lbResult->setText(QStringLiteral("命令已执行，影响 %1 行。").arg(query.numRowsAffected()));
        }
    } catch (const DbError &e) {
        ShowWarning(QStringLiteral("查询失败：") + e.message());
    }
}

// Leaves the grid alone, so rows from an earlier query stay visible and may no longer match the
// data.
void TfrmSQL::runUpdate(const QString &text)
{
    lbResult->clear();
    const SqlConsole::UpdateOutcome outcome = SqlConsole::runUpdate(dm ? dm->ADOCon() : QSqlDatabase(), text);
    if (!outcome.ok) {
        lbResult->setText(QStringLiteral("已执行 %1 条命令，第 %2 行失败。").arg(outcome.executed).arg(outcome.failedLine));
        ShowWarning(SqlConsole::failureText(outcome));
        return;
    }
    lbResult->setText(QStringLiteral("已执行 %1 条命令。").arg(outcome.executed));
    ShowTip(QStringLiteral("更新成功。"));
}

void TfrmSQL::BitBtn2Click()
{
    const QString path = prompter().openFileName(QStringLiteral("载入SQL文件"), QString(),
                                                 QStringLiteral("*.txt (*.txt);;*.sql (*.sql)"));
    // An empty path means the choice was cancelled, and the script stays as it was.
    if (path.isEmpty())
        return;
    QString error;
    const std::optional<QString> text = SqlConsole::readSqlFile(path, &error);
    if (!text) {
        ShowError(error);
        return;
    }
    // Replaces the whole script only after the file was read, so a failed read does not cost the
    // operator his text.
    mmSQL->setPlainText(*text);
}

// Clears the commands only; the rows and the result line remain.
void TfrmSQL::BitBtn4Click()
{
    mmSQL->clear();
    mmSQL->setFocus();
}

void TfrmSQL::BitBtn3Click()
{
    // Clearing the model lets go of the query and its rows before the window closes.
    ADODataSet1->clear();
    reject();
}
