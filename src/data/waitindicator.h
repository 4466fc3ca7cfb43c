#pragma once

#include <QString>

// Shows the operator that long database work is under way. The gui library
// installs the wait window; without one installed nothing is shown, so core
// code and tests run the same work silently.
class WaitIndicator
{
public:
    virtual ~WaitIndicator() = default;
    virtual void begin(const QString &text) = 0;
    virtual void end() = 0;
};

// Installs 'indicator' (not owned); nullptr removes it. Returns the previous one.
WaitIndicator *setWaitIndicator(WaitIndicator *indicator);
WaitIndicator *waitIndicator();

// Shows the indicator for its lifetime, also when the work throws.
class WaitScope
{
public:
    explicit WaitScope(const QString &text);
    ~WaitScope();

    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;

private:
    WaitIndicator *m_indicator;
};
