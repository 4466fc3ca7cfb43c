/*
 * Shows a wait cursor and a small message window while blocking work runs, and ties both to scope.
 * ProcessWait builds, places and paints the window, and its destructor undoes that. Core code gets
 * the same guards through the installed indicator, whose begin() and end() push and pop a stack,
 * so nested waits unwind in reverse order.
 */
#include "data/frmprocess.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QScreen>

TfrmProcess::TfrmProcess(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmProcess"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(423, 28);

    // The frame fills the window in the button colour and gives the
    // borderless window its edge.
    auto *shape = new QFrame(this);
    shape->setObjectName(QStringLiteral("Shape1"));
    shape->setFrameShape(QFrame::Box);
    shape->setGeometry(rect());
    shape->setAutoFillBackground(true);
    QPalette shapePalette = shape->palette();
    shapePalette.setColor(QPalette::Window, shapePalette.color(QPalette::Button));
    shapePalette.setColor(QPalette::WindowText, Qt::black);
    shape->setPalette(shapePalette);

    Label1 = new QLabel(DefaultText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Wider than the label of the old form: CJK glyphs of the application
    // font need more room than the old system font gave them.
    Label1->setGeometry(10, 0, width() - 20, height());
    Label1->setAlignment(Qt::AlignCenter);
    QPalette labelPalette = Label1->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    Label1->setPalette(labelPalette);
}

void TfrmProcess::centreOver(QWidget *owner)
{
    // Stays invalid when no screen is found, and the window is then not moved. An owner frame at
    // (100,100) sized 800x600 has its centre at (499,399); less (211,14) that puts the window at
    // (288,385).
    QRect area;
    if (owner && owner->window()->isVisible())
        area = owner->window()->frameGeometry();
    else if (QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

ProcessWait::ProcessWait(QWidget *owner, const QString &text)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_window = new TfrmProcess(owner);
    m_window->Label1->setText(text);
    m_window->centreOver(owner);
    m_window->show();
    // Input events stay queued, so a click cannot start another action before the caller's work
    // begins.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ProcessWait::~ProcessWait()
{
    // Null if the owner was destroyed first and took its child window along; deleting null does
    // nothing.
    delete m_window.data();
    QApplication::restoreOverrideCursor();
}

void ProcessWait::setText(const QString &text)
{
    if (m_window) {
        m_window->Label1->setText(text);
        // Paints at once, as update() would wait for the event loop that the work is blocking.
        m_window->Label1->repaint();
    }
}

void ProcessWaitIndicator::install()
{
    static ProcessWaitIndicator indicator;
    setWaitIndicator(&indicator);
}

void ProcessWaitIndicator::begin(const QString &text)
{
    m_open.push_back(std::make_unique<ProcessWait>(QApplication::activeWindow(), text));
}

void ProcessWaitIndicator::end()
{
    // An end() without a matching begin() is ignored.
    if (!m_open.empty())
        m_open.pop_back();
}
