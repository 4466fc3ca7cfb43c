/*
 * Builds the about box in its constructor: a banner, an icon beside a column of text lines, and
 * one button that closes it. The texts are put together once from the program file, the folders
 * and the shared program variables, so later changes to these do not show in an open box.
 */
#include "app/frmabout.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dialogparts.h"
#include "app/programtitle.h"
#include "common/commonproc.h"
#include "data/apppaths.h"
#include "data/programvars.h"
#include "forms/base/formtools.h"

TfrmAbout::TfrmAbout(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(FormTools::themeIcon({QStringLiteral("x-office-spreadsheet")}).pixmap(64, 64));
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    // The program file's own folder: the books may live elsewhere
    // (VANTREL_HOME), and the next line shows where.
    const QString installFolder = QCoreApplication::applicationDirPath() + u'/';
    const QString folder = AppPaths::programFolder();
    // Each entry holds a reference to a label member, so the loop below creates the label and
    // stores it in the member in one step. A new line needs a member in the class and an entry
    // here; the order of entries is the order on screen.
    const struct
    {
        QLabel *&label;
        const char *name;
        QString text;
    } lines[] = {
        {lbName, "lbName", QStringLiteral("产品名称：") + ProgramTitle},
        {lbVersion, "lbVersion",
         QStringLiteral("产品版本：") + GetFileVersion(QCoreApplication::applicationFilePath())},
        {lbSetup, "lbSetup", QStringLiteral("安装目录：") + QDir::toNativeSeparators(installFolder)},
        {lbData, "lbData", QStringLiteral("账套目录：") + QDir::toNativeSeparators(folder + AppPaths::DataDir)},
        {lbReg, "lbReg", QStringLiteral("注册用户：") + vars().CompanyName},
    };
    auto *texts = new QVBoxLayout;
    texts->setSpacing(8);
    for (const auto &line : lines) {
        line.label = new QLabel(line.text, this);
        line.label->setObjectName(QString::fromLatin1(line.name));
        // Folder and company names are free text. With the default automatic format, a value that
        // looks like markup would be rendered instead of shown as written.
        line.label->setTextFormat(Qt::PlainText);
        // Lets the operator copy the version or a path with the mouse.
        line.label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        texts->addWidget(line.label);
    }
    texts->addStretch(1);

    btn1 = new QPushButton(FormTools::themeIcon({QStringLiteral("emblem-default"), QStringLiteral("dialog-ok")}),
                           QStringLiteral("确定(&Y)"), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setDefault(true);
    connect(btn1, &QPushButton::clicked, this, &QDialog::accept);

    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(20, 16, 20, 0);
    middle->setSpacing(18);
    middle->addWidget(Image1);
    middle->addLayout(texts, 1);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(20, 0, 20, 14);
    buttons->addStretch(1);
    buttons->addWidget(btn1);

    auto *layout = new QVBoxLayout(this);
    // The outer margins are zero so that the banner reaches the window's edges; the middle and
    // button rows bring their own.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(DialogParts::banner(this, QStringLiteral("关于本软件"), QStringLiteral("help-about")));
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);
    setMinimumWidth(460);
    btn1->setFocus();
}
