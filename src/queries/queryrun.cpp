/*
 * Runs a statement into a dataset and turns a DbError on the way into a message and a false
 * result, so callers need no handler for it.
 */
#include "queries/queryrun.h"

#include "common/messages.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "forms/base/frmbasequerymanager.h"
#include "forms/base/gridservices.h"

Q_LOGGING_CATEGORY(lcQueries, "vantrel.queries")

namespace QueryRun {

bool run(TfrmBaseQueryManager &window, SharedDataset *dataset, const SelectBuilder &query, const Options &options)
{
    ProcessWait wait(&window);
    try {
        // Thrown inside the try, so a missing dataset or data module takes the same path as a
        // database error.
        if (!dataset || !dm)
            throw DbError(QStringLiteral("数据库没有连接。"));
        if (window.DBGrid->dataModel() != dataset)
            window.DBGrid->setDataModel(dataset);
        // Closed first, because the connection and statement are replaced before it is opened
        // again.
        dataset->close();
        dataset->setDatabase(dm->ADOCon());
        dataset->setQuery(query);
        dataset->open();
        DBGridEhSum(window.DBGrid, options.sumTitles, FooterKind::Sum);
        if (options.finish)
            options.finish(*dataset);
    } catch (const DbError &e) {
        qCWarning(lcQueries) << window.objectName() << e.message();
        // The error may come after opening, from the footer or 'finish'; closing drops those rows
        // too.
        if (dataset)
            dataset->close();
        const QString text = options.errorText + e.message();
        if (options.errorAsWarning)
            ShowWarning(text);
        else
            ShowError(text);
        return false;
    }
    return true;
}

} // namespace QueryRun
