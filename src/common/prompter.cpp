/*
 * Keeps the pointer to the current Prompter and a fallback that logs messages and declines
 * questions. Callers reach either one through prompter().
 */
#include "common/prompter.h"

#include <QDebug>

namespace {

class LogPrompter final : public Prompter
{
public:
    void message(Kind, const QString &text, const QString &caption) override
    {
        qWarning().noquote() << caption << ':' << text;
    }
    bool askYesNo(const QString &text, const QString &caption) override
    {
        qWarning().noquote() << caption << ':' << text << "-> no";
        return false;
    }
    // Declined without a log line, as are the file questions below.
    std::optional<QString> inputText(const QString &, const QString &, const QString &, bool) override
    {
        return std::nullopt;
    }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString existingFolder(const QString &, const QString &) override { return {}; }
};

LogPrompter logPrompter;
Prompter *current = nullptr;

} // namespace

Prompter &prompter()
{
    return current ? *current : logPrompter;
}

// The result is null when the fallback was in use, so passing it back restores the earlier state
// either way. An installed prompter must outlive its time here.
Prompter *setPrompter(Prompter *p)
{
    Prompter *previous = current;
    current = p;
    return previous;
}
