/*
 * Builds a fixed-size note with a picture, a read-only text, a check box and two buttons. Both
 * buttons end in finish(), which stores the wish not to see the note again if the box is ticked,
 * closes the window and, for the manual button, then emits manualRequested(). The note opens no
 * manual itself but leaves that to whoever is connected to the signal.
 */
#include "app/frmstarttip.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/syssettings.h"
#include "forms/base/formtools.h"

TfrmStartTip::TfrmStartTip(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmStartTip"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x86, 0xc2, 0xff));
    setPalette(pal);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(
        FormTools::themeIcon({QStringLiteral("help-browser"), QStringLiteral("dialog-information")}).pixmap(96, 96));
    Image1->setAlignment(Qt::AlignHCenter | Qt::AlignTop);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setFrameShape(QFrame::NoFrame);
    // Without a focus policy the text cannot take the keyboard, so Tab moves just between the
    // check box and the buttons.
    Memo1->setFocusPolicy(Qt::NoFocus);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: #10243c; }"));
    Memo1->setPlainText(QStringLiteral("尊敬的用户：\n"
                                       "       您好！感谢您使用Vantrel软件，如果您是第一次使\n"
                                       "用该软件，觉得不太会用，我们推荐您阅读系统的帮\n"
                                       "助说明，可以快速地帮您学会该软件的使用方法。\n"
                                       "\n"
                                       "点击本窗口下面的 帮助说明 按钮进入学习。\n"
                                       "\n"
                                       "如果下次不想再显示这个窗口，可以勾选\n"
                                       "以后不再提示这个窗口选项。"));
    QFont memoFont = Memo1->font();
    memoFont.setPointSize(11);
    Memo1->setFont(memoFont);

    CheckBox1 = new QCheckBox(QStringLiteral("以后不再提示这个窗口"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));

    BitBtn1 = new QPushButton(FormTools::themeIcon({QStringLiteral("window-close")}), QStringLiteral("关闭(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(FormTools::themeIcon({QStringLiteral("help-contents"), QStringLiteral("help-browser")}),
                              QStringLiteral("操作手册"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setStyleSheet(QStringLiteral("QPushButton { color: red; font-weight: bold; }"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them. With this off, Enter on the check box does not close the note.
    for (QPushButton *b : {BitBtn1, BitBtn2})
        b->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { finish(false); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { finish(true); });

    auto *top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(Image1);
    top->addWidget(Memo1, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(BitBtn2);
    bottom->addWidget(BitBtn1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(12);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    setFixedSize(560, 300);
}

void TfrmStartTip::finish(bool openManual)
{
    // An unticked box writes nothing, so a value stored earlier stays as it is. A failed write is
    // reported, but the window still closes and the manual can still be requested.
    if (CheckBox1->isChecked()) {
        QString error;
        if (!SysSettings::writeSysSetValue(QStringLiteral("FirstRun"), 1, &error))
            ShowError(error);
    }
    accept();
    // The window stays on top of others, so it is closed before the signal goes out; a manual
    // opened earlier would be covered by it.
    if (openManual)
        emit manualRequested();
}
