/*
 * Closes the data module's connection for the life of a scope object, remembers which datasets
 * were open, and reconnects and reopens them on resume() or destruction.
 */
#include "app/connectionpause.h"

#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/shareddataset.h"
#include "data/tdm.h"

ConnectionPause::ConnectionPause()
{
    if (!dm)
        return;
    const QList<SharedDataset *> datasets = dm->datasets();
    for (SharedDataset *ds : datasets) {
        if (ds->isOpen())
            m_wereOpen << ds;
    }
    dm->closeConnection();
    m_paused = true;
}

ConnectionPause::~ConnectionPause()
{
    resume();
}

bool ConnectionPause::resume()
{
    if (!m_paused || !dm)
        return true;
    // Cleared before reconnecting, so after a failed explicit resume() the destructor neither
    // tries again nor repeats the error.
    m_paused = false;
    try {
        dm->ConnToAccess();
    } catch (const DbError &e) {
        ShowError(e.message());
        return false;
    }
    for (const QPointer<SharedDataset> &ds : std::as_const(m_wereOpen)) {
        // The QPointer is null if the dataset was destroyed during the pause.
        if (!ds)
            continue;
        try {
            ds->open();
        } catch (const DbError &e) {
            // The list stays empty until the operator refreshes it.
            DbLog::record(QString(), e);
        }
    }
    return true;
}
