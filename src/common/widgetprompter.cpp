/*
 * Puts questions and messages to the operator in modal Qt dialogs and hands the answers back as
 * plain values. The message and yes/no boxes come from makeBox() and get their buttons from the
 * calling method, while text input and file choices use Qt's ready-made dialogs. Each call blocks
 * until its dialog is closed, and nothing is kept between calls.
 */
#include "common/widgetprompter.h"

#include <memory>

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

namespace {

QWidget *dialogParent()
{
    // A box raised from inside a dialog must sit over that dialog, not over the window below it,
    // so the modal widget comes first. With neither window the parent is null.
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// None of the boxes shows an icon; the text is shown as it stands (database
// messages may hold "<" and must not be read as markup).
QMessageBox *makeBox(const QString &text, const QString &caption)
{
    // The callers hold the box in a unique_ptr, so it is gone after the answer instead of piling
    // up under its parent.
    auto *box = new QMessageBox(dialogParent());
    box->setIcon(QMessageBox::NoIcon);
    box->setWindowTitle(caption);
    box->setTextFormat(Qt::PlainText);
    box->setText(text);
    return box;
}

} // namespace

void WidgetPrompter::message(Kind, const QString &text, const QString &caption)
{
    std::unique_ptr<QMessageBox> box(makeBox(text, caption));
    QPushButton *ok = box->addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    box->setEscapeButton(ok);
    box->exec();
}

bool WidgetPrompter::askYesNo(const QString &text, const QString &caption)
{
    std::unique_ptr<QMessageBox> box(makeBox(text, caption));
    QPushButton *yes = box->addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton *no = box->addButton(QStringLiteral("否"), QMessageBox::NoRole);
    // Enter answers yes, while Esc or closing the box answers no.
    box->setDefaultButton(yes);
    box->setEscapeButton(no);
    box->exec();
    // With buttons added by hand the result of exec() is no usable answer, so the clicked button
    // is compared while the box still owns it.
    return box->clickedButton() == yes;
}

std::optional<QString> WidgetPrompter::inputText(const QString &caption, const QString &label,
                                                 const QString &initial, bool password)
{
    QInputDialog dialog(dialogParent());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(label);
    dialog.setTextValue(initial);
    dialog.setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog.setOkButtonText(QStringLiteral("确定"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    // Cancelling gives nothing, which the caller can tell from an accepted empty text.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString WidgetPrompter::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    // An empty string means the operator cancelled.
    return QFileDialog::getOpenFileName(dialogParent(), caption, folder, filter);
}

QString WidgetPrompter::saveFileName(const QString &caption, const QString &suggested, const QString &filter)
{
    return QFileDialog::getSaveFileName(dialogParent(), caption, suggested, filter);
}

QString WidgetPrompter::existingFolder(const QString &caption, const QString &folder)
{
    return QFileDialog::getExistingDirectory(dialogParent(), caption, folder);
}
