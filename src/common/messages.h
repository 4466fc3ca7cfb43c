#pragma once

#include <QString>

// How every window talks to the operator. The captions callers pass:
// "友情提示" for success and information, "系统警告" for refusals and missing
// input, "错误提示" for failures, "系统询问" for questions.
namespace Captions {
inline const QString Tip = QStringLiteral("友情提示");
inline const QString Warning = QStringLiteral("系统警告");
inline const QString Error = QStringLiteral("错误提示");
inline const QString Question = QStringLiteral("系统询问");
} // namespace Captions

// What ShowError shows when it is given no text.
inline const QString NoReasonText = QStringLiteral("操作没有完成，系统没有给出原因。");

void ShowTip(const QString &text, const QString &caption = Captions::Tip);
void ShowInfo(const QString &text, const QString &caption = Captions::Tip);
void ShowWarning(const QString &text, const QString &caption = Captions::Warning);
void ShowError(const QString &text, const QString &caption = Captions::Error);
// True only when the operator answers Yes; Yes is the default button.
bool AskYesNo(const QString &text, const QString &caption = Captions::Question);
