#pragma once

#include "common/prompter.h"

// The prompter of the running program: modal Qt dialogs with Chinese
// buttons, over the active window. Installed once at start-up.
class WidgetPrompter final : public Prompter
{
public:
    void message(Kind kind, const QString &text, const QString &caption) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool password) override;
    QString openFileName(const QString &caption, const QString &folder,
                         const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &suggested,
                         const QString &filter) override;
    QString existingFolder(const QString &caption, const QString &folder) override;
};
