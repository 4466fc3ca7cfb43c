#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include "common/prompter.h"

// Answers the program's questions from a script and records every text shown.
// Installs itself for its lifetime.
class ScriptedPrompter final : public Prompter
{
public:
    struct Shown
    {
        Kind kind;
        QString text;
        QString caption;
    };

    ScriptedPrompter();
    ~ScriptedPrompter() override;

    // Answers in order; when a queue runs dry: No / cancel / empty name.
    QQueue<bool> yesNoAnswers;
    QQueue<std::optional<QString>> textAnswers;
    QQueue<QString> fileAnswers;

    QList<Shown> shown;      // messages
    QStringList questions;   // texts of askYesNo
    QStringList inputs;      // labels of inputText
    QStringList saveFolders; // where each save dialog started (folder or suggested name)

    QString lastText() const { return shown.isEmpty() ? QString() : shown.last().text; }
    void clear();

    void message(Kind kind, const QString &text, const QString &caption) override;
    bool askYesNo(const QString &text, const QString &caption) override;
    std::optional<QString> inputText(const QString &caption, const QString &label,
                                     const QString &initial, bool password) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &suggested, const QString &filter) override;
    QString existingFolder(const QString &caption, const QString &folder) override;

private:
    Prompter *m_previous = nullptr;
};
