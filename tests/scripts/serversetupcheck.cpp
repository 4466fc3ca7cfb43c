// Starts on a server set up by the README's recipe the way the program does:
// the server configuration as the dialog saves it, the account-set chooser's
// catalogue, the data module's connection, the operator list and login, and
// a product and a stock-in bill saved and audited. Prints what fails.
//   serversetupcheck HOST PORT LOGIN SETNAME     (the password in PGPASSWORD)
#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include "app/accountsets.h"
#include "app/loginservice.h"
#include "app/netconfigvalues.h"
#include "app/startupmode.h"
#include "common/inifile.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "documents/billservice.h"
#include "masterdata/productstore.h"
#include "support/scriptedprompter.h"

namespace {

// Raised only by check(); it feeds the totals line and makes the exit status 1 as soon as it is
// above zero.
int failures = 0;

// A failed check is counted and the run goes on, so a step that cannot work without an earlier one
// has to test for that itself.
void check(bool ok, const QString &what, const ScriptedPrompter &prompts)
{
    QTextStream out(stdout);
    out << (ok ? "PASS   : " : "FAIL!  : ") << what;
    // main never clears the prompter, so the text in brackets is the latest message since the
    // start and may stem from an earlier step.
    if (!ok && !prompts.lastText().isEmpty())
        out << " (" << prompts.lastText() << ")";
    out << Qt::endl;
    if (!ok)
        ++failures;
}

// The parse result is unwrapped without a test, so pass only literals known to parse, such as
// "2.5".
Money money(const char *text)
{
    return Money::parse(QString::fromLatin1(text)).value();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's own name counts as the first argument, so four operands make five. Status 2
    // keeps a usage error apart from failed checks, which give 1.
    if (args.size() != 5) {
        QTextStream(stderr) << "usage: serversetupcheck HOST PORT LOGIN SETNAME (password in PGPASSWORD)\n";
        return 2;
    }
    const QString setName = args.at(4);
    // Removed with its contents when main returns. Both variables must point into it before the
    // settings are first loaded, or the run would not be kept to this folder.
    QTemporaryDir home;
    qputenv("VANTREL_HOME", QFile::encodeName(home.path()));
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(home.filePath("settings.key")));
    // The program reads the password from its settings, not from libpq's
    // environment, which would otherwise stand in for a missing one.
    const QString password = qEnvironmentVariable("PGPASSWORD");
    qunsetenv("PGPASSWORD");
    qunsetenv("PGHOST");
    qunsetenv("PGUSER");
    // No answers are queued, so a question asked during the run gets No, cancel or an empty name,
    // and messages are recorded instead of waiting for a click.
    ScriptedPrompter prompts;

    // The workstation's first start writes the settings file; then DBType
    // becomes 929 by hand, MultiDB left as it is.
    SysSettings::loadSettings(AppPaths::programFolder());
    {
        IniFile ini(AppPaths::settingsFile());
        ini.writeInteger(QStringLiteral("SysSet"), QStringLiteral("DBType"), DbTypes::Networked);
        check(ini.save(), QStringLiteral("DBType 929 is set"), prompts);
    }
    // Decided from the settings file opened anew, not from the object that wrote it, so DBType has
    // to have been saved by now.
    const StartupMode mode = decideStartupMode(IniFile(AppPaths::settingsFile()));
    check(mode.showChooser, QStringLiteral("DBType 929 alone starts with the chooser"), prompts);
    vars().DBType = mode.DBType;
    vars().MultiDB = mode.MultiDB;

    // The chooser cannot reach the server with what the first start wrote.
    {
        AccountSetCatalogue catalogue(DbTypes::Networked);
        // This failure is wanted, so its text stays in a local string: recorded in the prompter,
        // it would fail the data module check, which requires that no message was shown. If open()
        // succeeds, the string stays empty and the check below fails.
        QString refused;
        try {
            catalogue.open();
        } catch (const DbError &e) {
            refused = e.message();
        }
        // Only the beginning is compared, as more text may follow it; the label prints the message
        // in full.
        check(refused.startsWith(QStringLiteral("连接到远程服务器失败，请点击【确定】按钮，配置服务器信息。")),
              QStringLiteral("the first networked start asks for the server: ") + refused, prompts);
    }
    // The server dialog starts with these values and saves what the
    // newcomer enters.
    {
        IniFile ini(AppPaths::settingsFile());
        NetConfigValues values = NetConfigValues::load(ini, QString());
        check(values.view == NetConfigValues::View::Lan && values.ServerIP == QLatin1String("127.0.0.1")
                  && values.ServerPort == QLatin1String("5432") && values.LoginNetName == QLatin1String("sa"),
              QStringLiteral("the dialog starts with 127.0.0.1, port 5432 and login sa"), prompts);
        values.ServerIP = args.at(1);
        values.ServerPort = args.at(2);
        values.LoginNetName = args.at(3);
        values.PWD = password;
        check(values.validate().isNone(), QStringLiteral("the dialog takes the server's values"), prompts);
        // An empty string from save() counts as success. The save is tried even when validate()
        // has just failed, so one mistake can give two FAIL lines.
        check(values.save(ini).isEmpty(), QStringLiteral("the dialog saves them"), prompts);
    }

    {
        // A new catalogue object, created after the dialog's values were saved, so that its open()
        // works with those and not with the ones refused above.
        AccountSetCatalogue catalogue(DbTypes::Networked);
        try {
            catalogue.open();
        } catch (const DbError &e) {
            // Here an error is unexpected, so it goes to the prompter: check() then prints it, and
            // the data module check fails as well.
            prompts.message(Prompter::Kind::Warning, e.message(), QString());
        }
        check(catalogue.isOpen(), QStringLiteral("the chooser opens the catalogue"), prompts);
        int rows = 0;
        bool listed = false;
        if (catalogue.isOpen()) {
            QSqlQuery list(catalogue.database());
            if (list.exec(AccountSetCatalogue::listSql())) {
                while (list.next()) {
                    ++rows;
                    // The earlier result is kept, so a match survives later rows. With three sets
                    // and the wanted one second, the loop ends with rows at 3 and listed true.
                    listed = listed || list.value(0).toString() == setName;
                }
            } else {
                prompts.message(Prompter::Kind::Error, list.lastError().text(), QString());
            }
        }
        check(listed, QStringLiteral("the chooser lists ") + setName, prompts);
        // Called even when the catalogue did not open; rows is then 0.
        check(catalogue.enter(rows, setName), QStringLiteral("the chooser enters it"), prompts);
    }

    // Owned by app, which is the first object declared in main and so the last destroyed: the
    // login, service and query objects that use this connection are gone by then.
    dm = new Tdm(&app);
    // An empty list of shown messages is part of the condition, so a message from any step since
    // the start fails this check, not only one from connecting.
    check(dm->DataModuleCreate() == Tdm::CreateResult::Connected && dm->isConnected() && prompts.shown.isEmpty(),
          QStringLiteral("the data module connects and loads the settings"), prompts);
    // Everything below needs the connection. Returning 1 agrees with the total, because the check
    // above has already counted a missing connection as a failure.
    if (!dm->isConnected()) {
        QTextStream(stdout) << "Totals: " << failures << " failed" << Qt::endl;
        return 1;
    }

    const LoginService login(dm->ADOCon());
    QList<OperatorEntry> operators;
    // An exception leaves the list empty, so it surfaces as a failed check on admin instead of
    // ending the program.
    try {
        operators = login.enabledOperators();
    } catch (const DbError &e) {
        prompts.message(Prompter::Kind::Error, e.message(), QString());
    }
    const bool hasAdmin = std::any_of(operators.cbegin(), operators.cend(),
                                      [](const OperatorEntry &o) { return o.code == QLatin1String("admin"); });
    check(hasAdmin, QStringLiteral("the login lists the operators"), prompts);
    // Starts as Refused so that a login that throws is reported as failed.
    LoginService::LoginResult result = LoginService::LoginResult::Refused;
    try {
        result = login.login(QStringLiteral("admin"), QStringLiteral("超级管理员"), QString());
    } catch (const DbError &e) {
        prompts.message(Prompter::Kind::Error, e.message(), QString());
    }
    check(result == LoginService::LoginResult::Success, QStringLiteral("admin logs in"), prompts);

    Product product;
    product.SpCode = QStringLiteral("P0001");
    product.SpName = QStringLiteral("试装货品");
    product.SpDw = QStringLiteral("个");
    product.SpState = QStringLiteral("启用");
    bool productSaved = false;
    try {
        // Any status other than Saved counts as a failure, even if nothing was thrown.
        productSaved = ProductStore(dm->ADOCon()).insert(product, vars().LoginUserName, false).status
            == MasterStore::SaveStatus::Saved;
    } catch (const DbError &e) {
        prompts.message(Prompter::Kind::Error, e.message(), QString());
    }
    check(productSaved, QStringLiteral("a product is saved"), prompts);

    BillDocument bill(BillKind::StockIn);
    bill.header.date = dm->today();
    bill.header.handler = QStringLiteral("李四");
    bill.header.inOutType = QStringLiteral("采购入库");
    bill.header.unitCode = QStringLiteral("K00001");
    bill.header.unitName = QStringLiteral("华联商贸有限公司");
    BillLine line;
    line.spCode = product.SpCode;
    line.spName = product.SpName;
    line.spDw = product.SpDw;
    line.qty = money("3");
    line.price = money("2.5");
    // Taken before the line is appended, while the bill has no lines yet.
    line.sh = bill.nextLineNumber();
    bill.lines.append(line);
    BillService service = BillService::forDataModule(*dm, BillKind::StockIn);
    BillResult saved;
    BillResult audited;
    try {
        saved = service.saveNew(bill);
        // The audit needs the bill code that saveNew() returned. After a failed save, audited
        // keeps its default value, which is why the check on it tests saved.ok() first.
        if (saved.ok())
            audited = service.audit(saved.billCode);
    } catch (const DbError &e) {
        prompts.message(Prompter::Kind::Error, e.message(), QString());
    }
    check(saved.ok(), QStringLiteral("a stock-in bill is saved ") + saved.message, prompts);
    check(saved.ok() && audited.ok(), QStringLiteral("and audited ") + audited.message, prompts);
    QSqlQuery stock(dm->ADOCon());
    stock.prepare(QStringLiteral("SELECT SpCount FROM ZlSpInfo WHERE SpCode = ?"));
    stock.addBindValue(product.SpCode);
    // The audited quantity of 3 is expected as the whole stock, not as an increase, so the set
    // must hold none of P0001 beforehand: with 2 in stock the count would be 5 and the check would
    // fail.
    check(stock.exec() && stock.next() && Money::fromVariant(stock.value(0)) == money("3"),
          QStringLiteral("the stock moved"), prompts);

    QTextStream(stdout) << "Totals: " << failures << " failed" << Qt::endl;
    return failures == 0 ? 0 : 1;
}
