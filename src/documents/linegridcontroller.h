#pragma once

#include <functional>

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include "documents/billkind.h"

class BillLineModel;
class QFrame;
class QLineEdit;
class QTableView;
class QToolButton;
class QWidget;

// The keyboard, the product picks and the barcode scan of a bill window's
// line grid. The window builds the grid, the pick button laid over the
// current code or name cell and the barcode panel; this drives them:
// - Enter walks quantity, price, note and on to the next line's code; in a
//   code cell it searches the typed text; on the last line's note it hands
//   over to the window's save (onLastEnter);
// - the pick button, a double-click on a code or name and the menu entry
//   open the product picker and fill what was picked;
// - a scanned barcode adds its product, or one more of it;
// - Tab and Shift+Tab walk the cells and leave the grid at its ends.
// Nothing is picked, scanned or searched while the lines are read-only or
// the window only shows a bill.
class LineGridController : public QObject
{
    Q_OBJECT

public:
    struct Widgets
    {
        QTableView *grid = nullptr;
        QToolButton *pickButton = nullptr;
        QFrame *scanPanel = nullptr;
        QLineEdit *scanInput = nullptr;
    };

    // 'pickerKind' is what the product picker is opened with ("SX", "JH",
    // empty for a count). Installs the cell editors and watches the widgets.
    LineGridController(BillKind kind, const QString &pickerKind, BillLineModel *lines, const Widgets &widgets,
                       QWidget *window);

    // Set when the window only shows a stored bill.
    void setViewOnly(bool viewOnly);
    // Enter on the last line's note cell.
    std::function<void()> onLastEnter;

    // Puts picked products on the grid: one onto the current row, several
    // onto the first empty rows; refuses a product that is already on
    // another line.
    void fill(const QStringList &codes);
    // Adds the product of a scanned barcode, or one more where it is on the
    // bill already.
    void fillFromBarcode(const QString &barcode);
    // The code-cell search: the picker offers the products matching 'text'.
    void searchCode(int row, const QString &text);
    // The pick button and the menu entry: the picker on every product.
    void pickProducts();
    // A double-click on a product code or name opens the picker; false
    // where it does nothing.
    bool doubleClick();
    // Enter in the grid; true when handled.
    bool enter();
    // Whether the current cell is the last (forward) or the first one Tab
    // reaches: there Tab and Shift+Tab leave the grid instead of wrapping
    // around.
    bool atEnd(bool forward) const;
    // Moves the focus to the next or previous control after the grid.
    void leave(bool forward);
    // Enter in the barcode input.
    void scanReturn();
    void showScanPanel(bool on);

    // Puts the pick button over the current code or name cell, or hides it.
    void placePickButton();
    // Keeps the barcode panel at the grid's bottom left until it is dragged.
    void placeScanPanel();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool editable() const;

    BillKind m_kind;
    QString m_pickerKind;
    BillLineModel *m_lines;
    Widgets m_w;
    QWidget *m_window;
    bool m_viewOnly = false;
    QPoint m_grab; // where the barcode panel was taken by the mouse
};
