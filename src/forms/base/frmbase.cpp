/*
 * Gives the windows a common handling of Enter, a creation step that runs once and a walk along
 * the focus chain. An event filter on the application sees key presses before the controls do,
 * finds the form around the control, and then clicks a button, moves the focus through
 * focusNextControl or lets the key pass. showEvent calls ensureCreated before FormShow, so
 * FormCreate has run by then.
 */
#include "forms/base/frmbase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

const char *const HandlesEnterProperty = "vantrelHandlesEnter";

// The program window a control belongs to; none for controls of other
// windows, such as a file or message dialog opened over one of ours.
TfrmBase *formOf(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        // Tested before isWindow, because a form shown as a dialog is itself a window.
        if (auto *f = qobject_cast<TfrmBase *>(p))
            return f;
        if (p->isWindow())
            return nullptr;
    }
    return nullptr;
}

// Sees Enter before the focused control does, as the windows expect.
class EnterKeyNavigator : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad's Enter carries KeypadModifier, which is masked out here; Ctrl+Enter or
        // Shift+Enter goes on to the control.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
            || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // An application filter also sees events sent to objects that are not widgets, such as the
        // native window; those pass through.
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || !w->isWidgetType())
            return false;
        // Popups (combo lists, calendars, menus) keep their own Enter.
        if (w->window()->windowType() == Qt::Popup)
            return false;
        TfrmBase *form = formOf(w);
        if (!form)
            return false;
        // A mark on a container covers the controls inside it; a mark on the form itself is not
        // looked at.
        for (QWidget *p = w; p && p != form; p = p->parentWidget())
            if (TfrmBase::handlesEnter(p))
                return false;
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QToolButton *>(w)) {
            static_cast<QAbstractButton *>(w)->click();
            return true;
        }
        if (!form->enterMovesFocus())
            return false;
        form->focusNextControl(true);
        return true;
    }
};

} // namespace

TfrmBase::TfrmBase(QWidget *parent)
    : QDialog(parent)
{
    // One filter serves all windows and belongs to qApp.
    static EnterKeyNavigator *navigator = nullptr;
    if (!navigator && qApp) {
        navigator = new EnterKeyNavigator(qApp);
        qApp->installEventFilter(navigator);
    }
}

QString TfrmBase::formName() const
{
    if (!objectName().isEmpty())
        return objectName();
    // The virtual metaObject gives the most derived class only once construction is over, so the
    // name is settled in ensureCreated. TfrmBase, for example, gives "frmBase".
    QString name = QString::fromLatin1(metaObject()->className());
    if (name.startsWith(u'T'))
        name.remove(0, 1);
    return name;
}

void TfrmBase::ensureCreated()
{
    if (m_created)
        return;
    // Set before FormCreate runs, so a call back into ensureCreated from there does not start it
    // again.
    m_created = true;
    if (objectName().isEmpty())
        setObjectName(formName());
    FormCreate();
}

void TfrmBase::setHandlesEnter(QWidget *control, bool handles)
{
    if (control)
        control->setProperty(HandlesEnterProperty, handles);
}

bool TfrmBase::handlesEnter(const QWidget *control)
{
    return control && control->property(HandlesEnterProperty).toBool();
}

// Works on a form not yet shown, since isVisibleTo ignores the form's own state. The focus chain
// spans the whole top-level window, so for a form in a tab isAncestorOf keeps the focus from
// leaving it.
static bool takesTabFocus(const QWidget *w, const QWidget *form)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy() && w->isEnabled()
        && w->isVisibleTo(form) && form->isAncestorOf(w);
}

bool TfrmBase::focusNextControl(bool forward)
{
    QWidget *start = QApplication::focusWidget();
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *w = start;
    // The walk ends on returning to its start, which is not itself tried again; the guard bounds a
    // chain that never gets back there.
    for (int guard = 0; guard < 100000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start)
            break;
        if (takesTabFocus(w, this)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

void TfrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ensureCreated();
    FormShow();
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    // Left to QDialog, Enter would click a default button and Esc would reject the dialog.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Never a default button: Enter belongs to the control flow.
        event->accept();
        return;
    case Qt::Key_Escape:
        if (!isWindow()) { // a tab of the main window does not close on Esc
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}
