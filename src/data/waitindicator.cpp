/*
 * Keeps one process-wide indicator pointer; a scope copies it on construction, so begin() and
 * end() reach the same object even if another is installed meanwhile.
 */
#include "data/waitindicator.h"

namespace {
WaitIndicator *g_indicator = nullptr;
}

WaitIndicator *setWaitIndicator(WaitIndicator *indicator)
{
    WaitIndicator *previous = g_indicator;
    g_indicator = indicator;
    return previous;
}

WaitIndicator *waitIndicator()
{
    return g_indicator;
}

WaitScope::WaitScope(const QString &text)
    : m_indicator(g_indicator)
{
    if (m_indicator)
        m_indicator->begin(text);
}

WaitScope::~WaitScope()
{
    if (m_indicator)
        m_indicator->end();
}
