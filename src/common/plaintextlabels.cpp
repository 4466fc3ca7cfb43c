/*
 * Installs one application-wide event filter that switches labels from automatic to plain text at
 * their Polish event. Labels already set to another format are left alone.
 */
#include "common/plaintextlabels.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

namespace PlainTextLabels {

namespace {

class PlainTextFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Polish) {
            if (auto *label = qobject_cast<QLabel *>(watched); label && label->textFormat() == Qt::AutoText)
                label->setTextFormat(Qt::PlainText);
        }
        // The event is only observed; returning true would keep it from the label.
        return false;
    }
};

} // namespace

void install(QApplication &app)
{
    const QString name = QStringLiteral("vantrelPlainTextLabels");
    // The named child of the application marks an earlier call.
    if (app.findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new PlainTextFilter(&app);
    filter->setObjectName(name);
    app.installEventFilter(filter);
}

} // namespace PlainTextLabels
