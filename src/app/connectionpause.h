#pragma once

#include <QList>
#include <QPointer>

class SharedDataset;

// Closes the single-user account-set connection for a file operation
// (backup, restore) and opens it again when the scope ends, also when the
// operation failed. The shared datasets that were open are opened again, so
// the lists on screen keep showing their rows.
class ConnectionPause
{
public:
    ConnectionPause();
    ~ConnectionPause();

    ConnectionPause(const ConnectionPause &) = delete;
    ConnectionPause &operator=(const ConnectionPause &) = delete;

    // Reopens now; a failure is shown under "错误提示". False when the
    // account set could not be opened again.
    bool resume();

private:
    QList<QPointer<SharedDataset>> m_wereOpen;
    bool m_paused = false;
};
