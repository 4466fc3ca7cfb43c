/*
 * Takes the user's place in a test: while the object lives it is the program's prompter, logging
 * texts and taking answers from queues in call order. The destructor reinstates the prompter found
 * at construction.
 */
#include "support/scriptedprompter.h"

ScriptedPrompter::ScriptedPrompter()
    : m_previous(setPrompter(this))
{
}

ScriptedPrompter::~ScriptedPrompter()
{
    setPrompter(m_previous);
}

// Empties the records only; answers still queued stay for the next questions.
void ScriptedPrompter::clear()
{
    shown.clear();
    questions.clear();
    inputs.clear();
    saveFolders.clear();
}

void ScriptedPrompter::message(Kind kind, const QString &text, const QString &caption)
{
    shown.append({kind, text, caption});
}

bool ScriptedPrompter::askYesNo(const QString &text, const QString &)
{
    questions << text;
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
}

std::optional<QString> ScriptedPrompter::inputText(const QString &, const QString &label,
                                                   const QString &, bool)
{
    inputs << label;
    // A queued nullopt also cancels, so a script can cancel one input and answer the next.
    return textAnswers.isEmpty() ? std::nullopt : textAnswers.dequeue();
}

QString ScriptedPrompter::openFileName(const QString &, const QString &, const QString &)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedPrompter::saveFileName(const QString &, const QString &suggested, const QString &)
{
    saveFolders << suggested;
    // The open, save and folder dialogs share this one queue, so names must be queued in the order
    // the dialogs appear.
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

QString ScriptedPrompter::existingFolder(const QString &, const QString &)
{
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}
