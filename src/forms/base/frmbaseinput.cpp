/*
 * Builds the frame of an entry dialog: a grid of labelled inputs, a line, and a row of buttons. A
 * descendant adds its inputs with addInputRow, which hands out the rows in the order of the calls,
 * and connects add and save itself, as just the close button is connected here. FormCreate sets
 * the starting state of the buttons.
 */
#include "forms/base/frmbaseinput.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "forms/base/formtools.h"

TfrmBaseInput::TfrmBaseInput(QWidget *parent)
    : TfrmBase(parent)
{
    // A fixed dialog with a close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);

    auto *outer = new QVBoxLayout(this);
    // The window follows the size its contents ask for. Rows a descendant adds later make it
    // taller, and the operator cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(14, 14, 14, 10);
    outer->setSpacing(10);

    m_client = new QGridLayout;
    m_client->setHorizontalSpacing(8);
    m_client->setVerticalSpacing(8);
    m_client->setColumnMinimumWidth(1, 220);
    outer->addLayout(m_client);

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // Being the first call, this takes row 0; a descendant's first row is 1.
    lblCode = addInputRow(QStringLiteral("编码"), edtCode);
    lblCode->setObjectName(QStringLiteral("lblCode"));

    outer->addStretch(1);
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    outer->addWidget(Bevel1);

    auto makeButton = [this](const QString &name, const QString &caption, const QStringList &icons) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setIcon(FormTools::themeIcon(icons));
        // Keeps a dialog from making the button its automatic default, which Enter would press.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    btnAdd = makeButton(QStringLiteral("btnAdd"), QStringLiteral("新增(&A)"), {QStringLiteral("document-new")});
    btnSave = makeButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"), {QStringLiteral("document-save")});
    btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"),
                          {QStringLiteral("window-close"), QStringLiteral("application-exit")});
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    outer->addLayout(buttons);

    setTabOrder(btnSave, btnAdd);
    setTabOrder(btnAdd, btnClose);
    // Puts the code box behind the buttons in the focus chain. Widgets created later join the end
    // of the chain, so Tab goes from the code through a descendant's inputs and then round to
    // save.
    setTabOrder(btnClose, edtCode);

    connect(btnClose, &QPushButton::clicked, this, &TfrmBaseInput::btnCloseClick);
}

// The row number comes from a counter, not from the layout: the code took 0, the next calls get 1,
// 2 and so on. Widgets put into clientLayout() directly do not advance it, so a later call can
// land on the same row. The control becomes a child of the dialog through the layout.
QLabel *TfrmBaseInput::addInputRow(const QString &caption, QWidget *control, int columnSpan)
{
    const int row = m_rows++;
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With a buddy set, a mnemonic in the caption moves the focus to the control.
    label->setBuddy(control);
    m_client->addWidget(label, row, 0);
    m_client->addWidget(control, row, 1, 1, columnSpan);
    return label;
}

void TfrmBaseInput::FormCreate()
{
    TfrmBase::FormCreate();
    // Add starts disabled while save stays available; a descendant has to enable add when a
    // further record may be started.
    btnAdd->setEnabled(false);
    // The input method of text boxes is the desktop's choice here; the IME
    // setting names Windows input methods and has no equivalent to apply.
}

void TfrmBaseInput::btnCloseClick()
{
    // Takes the same way as the window's close box, through closeEvent.
    close();
}
