#pragma once

#include <optional>

#include <QString>
#include <QStringList>

// Every message box, input box and file or printer question goes through one
// Prompter, so tests can answer them and collect the texts. The gui library
// installs the real dialogs; core code only sees this interface.
class Prompter
{
public:
    enum class Kind { Tip, Info, Warning, Error };

    virtual ~Prompter() = default;

    // A text with an OK button under the given caption.
    virtual void message(Kind kind, const QString &text, const QString &caption) = 0;
    // Yes/No with Yes as the default; true only on Yes.
    virtual bool askYesNo(const QString &text, const QString &caption) = 0;
    // A line of text; nothing when cancelled.
    virtual std::optional<QString> inputText(const QString &caption, const QString &label,
                                             const QString &initial, bool password) = 0;
    // File dialogs; an empty text when cancelled.
    virtual QString openFileName(const QString &caption, const QString &folder,
                                 const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &suggested,
                                 const QString &filter) = 0;
    virtual QString existingFolder(const QString &caption, const QString &folder) = 0;
};

// The current prompter. Without one installed, messages go to the log and
// questions are answered "no" / cancelled, which is the safe answer.
Prompter &prompter();
// Installs 'p' (not owned); nullptr restores the default. Returns the previous one.
Prompter *setPrompter(Prompter *p);
