/*
 * Ties menu entry names to closures that open a window on the main window they are given. The tab
 * and modal variants wrap a form factory in such a closure and hand it to add, so the map holds a
 * single kind of value. Registering builds no form; a factory can run only once its opener is
 * called.
 */
#include "app/windowregistry.h"

#include <memory>

#include <QDialog>

#include "admin/frminitsys.h"
#include "admin/frmmodpwd.h"
#include "admin/frmmodwenti.h"
#include "admin/frmsendmail.h"
#include "admin/frmsql.h"
#include "admin/frmsysset.h"
#include "admin/frmusermanager.h"
#include "app/frmmain.h"
#include "app/frmnetconfig.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"
#include "queries/frminoutdetail.h"
#include "queries/frminoutsum.h"
#include "queries/frmviewstock.h"
#include "queries/frmysgetcount.h"
#include "queries/frmyssum.h"

void WindowRegistry::add(const QString &menuName, Opener opener)
{
    // Inserting under an existing name replaces the earlier opener, so the last registration wins.
    m_openers.insert(menuName, std::move(opener));
}

void WindowRegistry::addTab(const QString &menuName, const QByteArray &formClass, TabFactory create)
{
    // The closure owns its class name and factory, because it runs after this call has returned.
    add(menuName, [formClass, create = std::move(create)](TfrmMain &main) { main.ShowMPIForm(formClass, create); });
}

void WindowRegistry::addModal(const QString &menuName, DialogFactory create)
{
    add(menuName, [create = std::move(create)](TfrmMain &main) {
        // The main window is the dialog's parent, yet the dialog is deleted here as soon as exec()
        // returns; its destructor detaches it from the parent, so it is not deleted twice. A
        // factory that returns null opens nothing.
        const std::unique_ptr<QDialog> dialog(create(&main));
        if (dialog)
            dialog->exec();
    });
}

WindowRegistry WindowRegistry::standard()
{
    WindowRegistry r;
    // 系统管理
    r.addModal<TfrmSysSet>(QStringLiteral("mmSysSet"));
    r.addModal<TfrmNetConfig>(QStringLiteral("mmNetConne"));
    r.addTab<TfrmUserManager>(QStringLiteral("mmOperMan"));
    r.addModal<TfrmModWenTi>(QStringLiteral("mmModWenTi"));
    r.addModal<TfrmModPWD>(QStringLiteral("mmModPas"));
    r.addModal<TfrmSQL>(QStringLiteral("mmSQL"));
    r.addModal<TfrmInitSys>(QStringLiteral("mmClean"));
    // 资料管理
    r.add(QStringLiteral("mmSpkg"), [](TfrmMain &main) { TfrmGroup(&main).ShowME(3); });
    // The form is a temporary that is destroyed when the statement ends, so it lives only while
    // ShowME runs.
    r.add(QStringLiteral("mmDW"), [](TfrmMain &main) { TfrmGroup(&main).ShowME(5); });
    r.addModal<TfrmEditSpClass>(QStringLiteral("mmCls"));
    // 库存管理
    r.add(QStringLiteral("mmInOutType"), [](TfrmMain &main) { TfrmGroup(&main).ShowME(6); });
    r.addTab<TfrmViewStock>(QStringLiteral("mmviewstock"));
    r.addTab<TfrmInOutDetail>(QStringLiteral("mmInOut"));
    r.addTab<TfrmInOutSum>(QStringLiteral("N17"));
    // 报表中心 (the receivables entries are hidden in the menu)
    r.addTab<TfrmYsSum>(QStringLiteral("mmYSSum"));
    r.addTab<TfrmYsGetCount>(QStringLiteral("mmYs"));
    // 系统帮助 - 联系我们
    r.addModal<TfrmSendMail>(QStringLiteral("N26"));
    return r;
}
