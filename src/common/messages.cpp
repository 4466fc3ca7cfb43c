/*
 * Passes each message and question straight to the Prompter installed at the moment of the call,
 * so a newly set one answers the next box. ShowError alone changes its text, when that is empty or
 * blank.
 */
#include "common/messages.h"

#include "common/prompter.h"

void ShowTip(const QString &text, const QString &caption)
{
    prompter().message(Prompter::Kind::Tip, text, caption);
}

void ShowInfo(const QString &text, const QString &caption)
{
    prompter().message(Prompter::Kind::Info, text, caption);
}

void ShowWarning(const QString &text, const QString &caption)
{
    prompter().message(Prompter::Kind::Warning, text, caption);
}

void ShowError(const QString &text, const QString &caption)
{
    // An error box without text tells the operator nothing at all.
    prompter().message(Prompter::Kind::Error, text.trimmed().isEmpty() ? NoReasonText : text, caption);
}

bool AskYesNo(const QString &text, const QString &caption)
{
    return prompter().askYesNo(text, caption);
}
