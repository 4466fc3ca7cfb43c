/*
 * Lists the account sets of the catalogue and lets the user enter one or, in single-user mode, add
 * and delete sets and change their passwords. The constructor opens the catalogue, and LoadMultiDB
 * fills the grid through a query model on the catalogue's connection. The login, delete and
 * password buttons hand the row count and the current name to m_catalogue, which does the work.
 * Two flags hold the outcome: m_canLogin after a successful entry, m_terminate after a failed
 * opening. Closing runs through closeCatalogue, where the model gives up its query before the
 * connection goes.
 */
#include "app/frmselectdb.h"

#include <QFrame>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/dialogparts.h"
#include "app/frmadddb.h"
#include "app/frmnetconfig.h"
#include "common/messages.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/programvars.h"

namespace {

QPushButton *makeButton(QWidget *parent, const QString &name, const QString &text, const QString &icon)
{
    auto *b = new QPushButton(QIcon::fromTheme(icon), text, parent);
    b->setObjectName(name);
    // Keeps a focused button from taking over the default role, so Enter stays with btnIn, which
    // the constructor makes the default.
    b->setAutoDefault(false);
    b->setMinimumHeight(30);
    return b;
}

} // namespace

TfrmSelectDB::TfrmSelectDB(QWidget *parent, const QString &serverDatabase)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_catalogue(vars().DBType, serverDatabase)
{
    setObjectName(QStringLiteral("frmSelectDB"));
    setWindowTitle(QStringLiteral("账套文件管理"));
    setFixedSize(565, 306);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Image1 = DialogParts::banner(Panel1, QStringLiteral("请选择要进入的账套"), QStringLiteral("folder-documents"));
    auto *bannerLayout = new QVBoxLayout(Panel1);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    bannerLayout->addWidget(Image1);
    Image2 = DialogParts::rule(this);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->verticalHeader()->setDefaultSectionSize(24);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->setAlternatingRowColors(false);
    DBGrid1->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: rgb(244, 245, 252); selection-color: black; }"));
    ADODataSet = new QSqlQueryModel(this);
    ADODataSet->setObjectName(QStringLiteral("ADODataSet"));
    DBGrid1->setModel(ADODataSet);

    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    btnIn = makeButton(Panel2, QStringLiteral("btnIn"), QStringLiteral("登陆当前账套"), QStringLiteral("go-next"));
    btnIn->setDefault(true);
    btnNew = makeButton(Panel2, QStringLiteral("btnNew"), QStringLiteral("建立新的账套"), QStringLiteral("document-new"));
    btnDel = makeButton(Panel2, QStringLiteral("btnDel"), QStringLiteral("删除选中账套"), QStringLiteral("edit-delete"));
    btnMod = makeButton(Panel2, QStringLiteral("btnMod"), QStringLiteral("修改账套密码"),
                        QStringLiteral("dialog-password"));
    btnClose = makeButton(Panel2, QStringLiteral("btnClose"), QStringLiteral("退出系统"),
                          QStringLiteral("application-exit"));
    auto *buttons = new QVBoxLayout(Panel2);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    buttons->addWidget(btnIn);
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDel);
    buttons->addWidget(btnMod);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    Panel2->setFixedWidth(124);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(10, 8, 10, 10);
    body->setSpacing(10);
    body->addWidget(DBGrid1, 1);
    body->addWidget(Panel2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Image2);
    layout->addLayout(body, 1);

    connect(btnIn, &QPushButton::clicked, this, &TfrmSelectDB::btnInClick);
    connect(btnNew, &QPushButton::clicked, this, &TfrmSelectDB::btnNewClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmSelectDB::btnDelClick);
    connect(btnMod, &QPushButton::clicked, this, &TfrmSelectDB::btnModClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmSelectDB::btnCloseClick);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TfrmSelectDB::btnInClick);

    sDBPath = AppPaths::dataFolder();
    if (m_catalogue.isNetworked()) {
        // In networked mode only the login button remains; the window's own close button is the
        // way to leave without entering.
        btnNew->hide();
        btnDel->hide();
        btnMod->hide();
        btnClose->hide();
        try {
            m_catalogue.open();
            LoadMultiDB();
        } catch (const DbError &e) {
            ShowWarning(e.message());
            TfrmNetConfig config;
            config.exec();
            // Set whether the settings were saved or cancelled, as the failed opening is not tried
            // again here.
            m_terminate = true;
        }
    } else if (m_catalogue.dbType() == DbTypes::SingleUser) {
        try {
            m_catalogue.open();
            // Runs before the list is read, so a set registered here shows up in it at once.
            m_catalogue.registerDefaultSet();
            LoadMultiDB();
        } catch (const DbError &e) {
            ShowWarning(e.message());
            m_terminate = true;
        }
    }
}

TfrmSelectDB::~TfrmSelectDB()
{
    // Covers a dialog destroyed without passing through done; after done this call does nothing.
    closeCatalogue();
}

void TfrmSelectDB::closeCatalogue()
{
    if (m_closed)
        return;
    // Set first: a second call returns at once, and LoadMultiDB leaves the model alone from here
    // on.
    m_closed = true;
    // The list's query must let go of the connection before it is removed;
    // afterwards the model must not be touched again (its driver is gone).
    if (m_catalogue.isOpen())
        ADODataSet->clear();
    m_catalogue.close();
}

void TfrmSelectDB::done(int result)
{
    // accept, reject and the window's close button all arrive here. The catalogue is closed before
    // QDialog::done emits its signals, so code reacting to the result finds it already released.
    closeCatalogue();
    QDialog::done(result);
}

void TfrmSelectDB::LoadMultiDB()
{
    if (m_closed || !m_catalogue.isOpen())
        return;
    ADODataSet->clear();
    ADODataSet->setQuery(AccountSetCatalogue::listSql(), m_catalogue.database());
    if (ADODataSet->lastError().isValid()) {
        // Copied before clear, which also resets the model's error. The cleared model then reports
        // 0 rows.
        const QString text = ADODataSet->lastError().text();
        ADODataSet->clear();
        ShowError(QStringLiteral("读取账套管理文件失败。") + text);
        return;
    }
    // The model may take rows from the driver in blocks, and rowCount covers only those fetched so
    // far; the catalogue calls rely on the full count.
    while (ADODataSet->canFetchMore())
        ADODataSet->fetchMore();
    // Long set names (up to 50 characters) are shown whole: the window
    // widens for them as far as the screen allows, the grid scrolls beyond.
    DBGrid1->resizeColumnToContents(0);
    // A column needing 60 pixels gets 80, one needing 95 keeps 95.
    DBGrid1->setColumnWidth(0, qMax(80, DBGrid1->columnWidth(0)));
    DBGrid1->resizeColumnToContents(1);
    DBGrid1->setColumnWidth(1, qMax(150, DBGrid1->columnWidth(1)));
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    const int wanted = DBGrid1->columnWidth(0) + DBGrid1->columnWidth(1) + 100 // the note
                       + DBGrid1->verticalScrollBar()->sizeHint().width() + 2 * DBGrid1->frameWidth();
    // Only a positive difference changes the window, so reloading a list with shorter names does
    // not shrink it.
    const int grow = wanted - DBGrid1->viewport()->width();
    if (grow > 0) {
        const QScreen *screen = this->screen();
        // With a width of 565 and a growth of 200, a screen 1366 wide gives 765 and one 700 wide
        // stops at 660. On one 600 wide the limit of 560 is below the present width, so the window
        // stays at 565.
        const int most = screen ? screen->availableGeometry().width() - 40 : width() + grow;
        setFixedSize(qMin(width() + grow, qMax(width(), most)), height());
    }
    // Gives the buttons a set to work on without a click. Each reload returns to the first row,
    // whichever was current before.
    if (ADODataSet->rowCount() > 0)
        DBGrid1->selectRow(0);
}

int TfrmSelectDB::rowCount() const
{
    return ADODataSet->rowCount();
}

QString TfrmSelectDB::currentName() const
{
    // The name comes from column 0 of the current row, whichever cell was clicked. With no current
    // row it is empty, and the catalogue calls receive that empty name.
    const QModelIndex current = DBGrid1->currentIndex();
    if (!current.isValid())
        return QString();
    return ADODataSet->index(current.row(), 0).data().toString().trimmed();
}

void TfrmSelectDB::btnInClick()
{
    // Also reached by a double click in the grid. A refused entry leaves the dialog open for
    // another choice.
    if (!m_catalogue.enter(rowCount(), currentName()))
        return;
    // Set before accept, which closes the catalogue and ends the dialog.
    m_canLogin = true;
    accept();
}

void TfrmSelectDB::btnNewClick()
{
    {
        // The inner scope destroys this dialog, which was given the catalogue, before the list is
        // read again. The reload follows a cancelled dialog too.
        TfrmAddDB add(m_catalogue);
        add.exec();
    }
    LoadMultiDB();
}

void TfrmSelectDB::btnDelClick()
{
    // The list is read again only when the catalogue reports a deletion, so otherwise the current
    // row is kept.
    if (m_catalogue.deleteSet(rowCount(), currentName()))
        LoadMultiDB();
}

void TfrmSelectDB::btnModClick()
{
    // The list is not reloaded, so the current row stays as it is.
    m_catalogue.changePassword(rowCount(), currentName());
}

void TfrmSelectDB::btnCloseClick()
{
    m_canLogin = false;
    reject();
}
