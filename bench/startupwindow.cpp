// vantrel-bench-window: the floor of a start-up here. A Qt Widgets program
// that shows a dialog with a label and a button, marked and answered by the
// start-up probe as the program's login window is (see app/startuptrace.h),
// so that bench_startup can time a launch to a first painted window.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/startuptrace.h"

int main(int argc, char *argv[])
{
    StartupTrace::begin();
    QApplication app(argc, argv);
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Vantrel"), &dialog));
    auto *button = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(button);
    QObject::connect(button, &QPushButton::clicked, &dialog, &QDialog::accept);
    StartupTrace::loginWindowShowing(&dialog, button);
    dialog.exec();
    return 0;
}
