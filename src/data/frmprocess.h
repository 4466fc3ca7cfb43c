#pragma once

#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "data/waitindicator.h"

class QLabel;

// The small borderless window shown while long database work runs. Callers
// set its text and position; it has no behaviour of its own.
class TfrmProcess : public QWidget
{
    Q_OBJECT

public:
    static inline const QString DefaultText =
        QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ ");

    explicit TfrmProcess(QWidget *owner = nullptr);

    QLabel *Label1;

    // Centres the window over 'owner's window, or on its screen without one.
    void centreOver(QWidget *owner);
};

// The wait convention of long database work, for the lifetime of the guard:
// the wait cursor, the wait window over the calling window, and one round of
// pending events so both appear before the work starts. Everything is put
// back on leaving the scope, also when the work throws.
//
//     ProcessWait wait(this);
//     ...database work...
class ProcessWait
{
public:
    explicit ProcessWait(QWidget *owner = nullptr, const QString &text = TfrmProcess::DefaultText);
    ~ProcessWait();

    ProcessWait(const ProcessWait &) = delete;
    ProcessWait &operator=(const ProcessWait &) = delete;

    TfrmProcess *window() const { return m_window; }
    void setText(const QString &text);

private:
    QPointer<TfrmProcess> m_window;
};

// Shows work that core code announces with WaitScope in the wait window.
// install() once at start-up.
class ProcessWaitIndicator final : public WaitIndicator
{
public:
    static void install();

    void begin(const QString &text) override;
    void end() override;

private:
    std::vector<std::unique_ptr<ProcessWait>> m_open;
};
