#pragma once

#include <functional>

#include <QByteArray>
#include <QHash>
#include <QString>

class QDialog;
class QWidget;
class TfrmMain;

// What the main-menu entries that open a window run, by the entry's object
// name ("mmSXCH"). An entry without an opener stays disabled in the menu, so
// the home page refuses it too; the operator's rights may disable it further.
//
//     WindowRegistry r;
//     r.addTab<TfrmSXCH>("mmSXCH");              // a tab, one per class
//     r.addModal<TfrmSysSet>("mmSysSet");        // modal over the main window
//     r.add("mmDW", [](TfrmMain &main) { ... }); // anything else
class WindowRegistry
{
public:
    using Opener = std::function<void(TfrmMain &main)>;
    using TabFactory = std::function<QWidget *()>;
    using DialogFactory = std::function<QDialog *(QWidget *parent)>;

    void add(const QString &menuName, Opener opener);

    // The entry opens 'formClass' as a tab of the main window; an open tab
    // of that class is brought up instead of a second window.
    void addTab(const QString &menuName, const QByteArray &formClass, TabFactory create);
    template<class Form>
    void addTab(const QString &menuName)
    {
        addTab(menuName, Form::staticMetaObject.className(), [] { return new Form; });
    }

    // The entry shows the dialog modally over the main window and frees it
    // when it closes.
    void addModal(const QString &menuName, DialogFactory create);
    template<class Form>
    void addModal(const QString &menuName)
    {
        addModal(menuName, [](QWidget *parent) { return new Form(parent); });
    }

    bool contains(const QString &menuName) const { return m_openers.contains(menuName); }
    Opener opener(const QString &menuName) const { return m_openers.value(menuName); }
    void remove(const QString &menuName) { m_openers.remove(menuName); }

    // Every window the program has, under its menu entry.
    static WindowRegistry standard();

private:
    QHash<QString, Opener> m_openers;
};
