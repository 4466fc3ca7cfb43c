/*
 * Builds the server settings dialog in code, fills it from the settings file and writes the inputs
 * back once they pass their check. One NetConfigValues carries the data both ways: load and
 * showValues bring it in, while values, validate and save take it out. The chosen view is held in
 * the two radio buttons alone, and updateView derives the visible address box from them. The port
 * and login box opens and closes separately, with its own hidden state as the record that
 * moreShown reads.
 */
#include "app/frmnetconfig.h"

#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "app/dialogparts.h"
#include "data/installsettings.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "data/apppaths.h"

namespace {

constexpr int DialogWidth = 565;
// Height while the port and login box is closed, and the least height while it is open.
constexpr int CompactHeight = 257;

QLineEdit *makeEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMinimumHeight(26);
    return e;
}

} // namespace

TfrmNetConfig::TfrmNetConfig(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmNetConfig"));
    setWindowTitle(QStringLiteral("服务器配置程序"));

    Image1 = DialogParts::banner(this, QStringLiteral("配置网络版数据库服务器（PostgreSQL）"), QStringLiteral("network-server"));
    Image2 = DialogParts::rule(this);

    btnLan = new QRadioButton(QStringLiteral("连接到局域网服务器"), this);
    btnLan->setObjectName(QStringLiteral("btnLan"));
    // Checked before the signal is connected, so updateView does not run while m_lanBox and
    // m_wanBox are still unset.
    btnLan->setChecked(true);
    btnWan = new QRadioButton(QStringLiteral("连接到互联网服务器(Quelvo)"), this);
    btnWan->setObjectName(QStringLiteral("btnWan"));
    auto *choice = new QHBoxLayout;
    choice->setSpacing(24);
    choice->addWidget(btnLan);
    choice->addWidget(btnWan);
    choice->addStretch(1);

    // The address of a LAN server, or the account of the address lookup,
    // in the same place.
    m_lanBox = new QWidget(this);
    edtIP = makeEdit(m_lanBox, QStringLiteral("edtIP"));
    auto *lanLayout = new QVBoxLayout(m_lanBox);
    lanLayout->setContentsMargins(0, 0, 0, 0);
    lanLayout->setSpacing(4);
    lanLayout->addWidget(new QLabel(QStringLiteral("请输入服务器端电脑的IP地址"), m_lanBox));
    lanLayout->addWidget(edtIP);

    m_wanBox = new QWidget(this);
    edtWanUser = makeEdit(m_wanBox, QStringLiteral("edtWanUser"));
    edtWanPSW = makeEdit(m_wanBox, QStringLiteral("edtWanPSW"));
    edtWanPSW->setEchoMode(QLineEdit::Password);
    auto *wanLayout = new QGridLayout(m_wanBox);
    wanLayout->setContentsMargins(0, 0, 0, 0);
    wanLayout->setHorizontalSpacing(16);
    wanLayout->setVerticalSpacing(4);
    wanLayout->addWidget(new QLabel(QStringLiteral("用户名"), m_wanBox), 0, 0);
    wanLayout->addWidget(new QLabel(QStringLiteral("验证密码"), m_wanBox), 0, 1);
    wanLayout->addWidget(edtWanUser, 1, 0);
    wanLayout->addWidget(edtWanPSW, 1, 1);

    // Port and login, shown by "更多".
    m_moreBox = new QGroupBox(QStringLiteral("数据库登录"), this);
    edtPort = makeEdit(m_moreBox, QStringLiteral("edtPort"));
    // Lets up to five digits be typed, or none at all. This is no range check: 99999 passes here.
    edtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), edtPort));
    edtName = makeEdit(m_moreBox, QStringLiteral("edtName"));
    edtPwd = makeEdit(m_moreBox, QStringLiteral("edtPwd"));
    edtPwd->setEchoMode(QLineEdit::Password);
    auto *more = new QFormLayout(m_moreBox);
    more->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    more->setContentsMargins(16, 10, 16, 10);
    more->setVerticalSpacing(8);
    more->addRow(QStringLiteral("服务器端口号："), edtPort);
    more->addRow(QStringLiteral("数据库用户名："), edtName);
    more->addRow(QStringLiteral("SA用户密码："), edtPwd);

    BitBtn1 = new QPushButton(QStringLiteral("更多(&M)..."), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    btnYes = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("保存(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral("取消(&C)"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    for (QPushButton *b : {BitBtn1, btnYes, btnNo}) {
        // Push buttons in a dialog are auto-default, so without this Enter in an input would press
        // one of them.
        b->setAutoDefault(false);
        b->setMinimumSize(90, 28);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    buttons->addWidget(btnYes);
    buttons->addWidget(btnNo);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 12, 24, 14);
    body->setSpacing(10);
    body->addLayout(choice);
    body->addWidget(m_lanBox);
    body->addWidget(m_wanBox);
    body->addWidget(m_moreBox);
    body->addStretch(1);
    body->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Image1);
    layout->addWidget(Image2);
    layout->addLayout(body, 1);

    // The radio buttons share a parent and exclude each other, so btnLan toggles on a switch in
    // either direction and one connection is enough.
    connect(btnLan, &QRadioButton::toggled, this, &TfrmNetConfig::updateView);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmNetConfig::BitBtn1Click);
    connect(btnYes, &QPushButton::clicked, this, &TfrmNetConfig::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);

    // Hidden before the size is fixed below, because CompactHeight has no room reserved for this
    // box.
    m_moreBox->hide();
    showValues(NetConfigValues::load(IniFile(AppPaths::settingsFile()), InstallSettings::defaultServerPassword()));
    setFixedSize(DialogWidth, CompactHeight);
}

void TfrmNetConfig::showValues(const NetConfigValues &v)
{
    edtIP->setText(v.ServerIP);
    edtPort->setText(v.ServerPort);
    edtName->setText(v.LoginNetName);
    edtPwd->setText(v.PWD);
    edtWanUser->setText(v.WanUser);
    edtWanPSW->setText(v.WanPsw);
    if (v.view == NetConfigValues::View::Wan)
        btnWan->setChecked(true);
    else
        btnLan->setChecked(true);
    // If the loaded view is the LAN one, btnLan is already checked and emits no toggled signal;
    // without this call both address boxes would stay visible.
    updateView();
}

// Reads the inputs of both views, the hidden one included, so switching the view does not drop
// what the other holds. Text is taken as typed, without trimming.
NetConfigValues TfrmNetConfig::values() const
{
    NetConfigValues v;
    v.view = btnWan->isChecked() ? NetConfigValues::View::Wan : NetConfigValues::View::Lan;
    v.ServerIP = edtIP->text();
    v.ServerPort = edtPort->text();
    v.LoginNetName = edtName->text();
    v.PWD = edtPwd->text();
    v.WanUser = edtWanUser->text();
    v.WanPsw = edtWanPSW->text();
    return v;
}

bool TfrmNetConfig::moreShown() const
{
    // isHidden follows the box's own hide and show. isVisible would also be false while the dialog
    // itself is not on screen.
    return !m_moreBox->isHidden();
}

void TfrmNetConfig::updateView()
{
    const bool lan = btnLan->isChecked();
    m_lanBox->setVisible(lan);
    m_wanBox->setVisible(!lan);
}

void TfrmNetConfig::BitBtn1Click()
{
    m_moreBox->setVisible(!moreShown());
    // The layout has to take in the box just shown or hidden before its size hint is read.
    layout()->activate();
    // With the box open, a hint of 380 gives a window of 565 by 380, while a hint of 240 stays at
    // 257. Closing the box returns to 257.
    const int height = moreShown() ? qMax(CompactHeight, layout()->totalSizeHint().height()) : CompactHeight;
    setFixedSize(DialogWidth, height);
}

// Leads from a failed field to its input. None gives null, so the caller has to test the result;
// edtPwd is not among the inputs returned.
QLineEdit *TfrmNetConfig::editFor(NetConfigValues::Field field) const
{
    switch (field) {
    case NetConfigValues::Field::ServerIP:
        return edtIP;
    case NetConfigValues::Field::ServerPort:
        return edtPort;
    case NetConfigValues::Field::LoginNetName:
        return edtName;
    case NetConfigValues::Field::WanUser:
        return edtWanUser;
    case NetConfigValues::Field::WanPsw:
        return edtWanPSW;
    case NetConfigValues::Field::None:
        break;
    }
    return nullptr;
}

void TfrmNetConfig::btnYesClick()
{
    const NetConfigValues v = values();
    // Nothing is written before the check passes; a problem ends the click with the dialog still
    // open.
    if (const NetConfigValues::Problem problem = v.validate(); !problem.isNone()) {
        ShowWarning(problem.message);
        QLineEdit *edit = editFor(problem.field);
        // Port and login sit in the part that "更多" reveals.
        if (edit && m_moreBox->isAncestorOf(edit) && !moreShown())
            BitBtn1Click();
        // Comes after the box is opened. For a ServerPort problem with the box closed, edtPort is
        // found inside m_moreBox, BitBtn1Click reveals it, and then it gets the focus.
        if (edit)
            edit->setFocus();
        return;
    }
    IniFile ini(AppPaths::settingsFile());
    // An empty text means success. On an error the dialog stays open with its inputs intact, so
    // saving can be tried again.
    const QString error = v.save(ini);
    if (!error.isEmpty()) {
        ShowError(error);
        return;
    }
    ShowTip(QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
    accept();
}
