#include "app/windowregistry.h"

#include <memory>

#include <QDialog>

#include "app/frmmain.h"
#include "app/frmnetconfig.h"

void WindowRegistry::add(const QString &menuName, Opener opener)
{
    m_openers.insert(menuName, std::move(opener));
}

void WindowRegistry::addTab(const QString &menuName, const QByteArray &formClass, TabFactory create)
{
    add(menuName, [formClass, create = std::move(create)](TfrmMain &main) { main.ShowMPIForm(formClass, create); });
}

void WindowRegistry::addModal(const QString &menuName, DialogFactory create)
{
    add(menuName, [create = std::move(create)](TfrmMain &main) {
        const std::unique_ptr<QDialog> dialog(create(&main));
        if (dialog)
            dialog->exec();
    });
}

WindowRegistry WindowRegistry::standard()
{
    WindowRegistry r;
    r.addModal<TfrmNetConfig>(QStringLiteral("mmNetConne"));
    return r;
}
