/*
 * Turns keys, double-clicks, product picks and barcode scans into filled lines of a bill's grid.
 * Key events arrive through the delegate's filter while a cell editor is open and through the
 * controller's own filter otherwise; both end in enter() or leave(). Typed codes and picks go
 * through fill(), which writes products into the line model, while scans go through
 * fillFromBarcode(), which may add to an existing line instead. The grid's current cell is the
 * shared state: it decides where Enter goes, which row a single pick lands in and where the pick
 * button sits.
 */
#include "documents/linegridcontroller.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "documents/billdialogs.h"
#include "documents/billlinemodel.h"
#include "documents/lineproducts.h"

namespace {

// Shown by fill() and fillFromBarcode() when the model has no empty row left; lines filled before
// that point stay.
const QString TooManyText =
    QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。");

// Covers both the main Enter key (Key_Return) and the one on the keypad (Key_Enter).
bool isEnter(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent *>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Tab or Shift+Tab: 1 forward, -1 backward, 0 for any other event.
int tabDirection(const QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return 0;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Ctrl+Tab and Alt+Tab are no cell movement, so they pass through untouched.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
        return 0;
    // Shift+Tab can arrive as Key_Backtab or as Key_Tab with the Shift modifier; both count as
    // backward.
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier)))
        return -1;
    return key->key() == Qt::Key_Tab ? 1 : 0;
}

// The cell editors: plain line edits; value cells take only what a number
// can be made of. Enter commits the cell and hands the key to the grid's
// navigation.
class BillCellDelegate : public QStyledItemDelegate
{
public:
    // The callbacks reach the controller without the delegate knowing it. doubleClick answers true
    // when it has used the click, and atEnd is asked before leave is called.
    BillCellDelegate(QObject *parent, std::function<void()> enter, std::function<bool()> doubleClick,
                     std::function<bool(bool forward)> atEnd, std::function<void(bool forward)> leave)
        : QStyledItemDelegate(parent)
        , m_enter(std::move(enter))
        , m_doubleClick(std::move(doubleClick))
        , m_atEnd(std::move(atEnd))
        , m_leave(std::move(leave))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        const int c = index.column();
        // The pattern limits the characters, not their order: "1.2-3" or an empty text passes too,
        // and setModelData() hands the text to the model as typed.
        if (c == BillLineModel::ColQty || c == BillLineModel::ColPrice || c == BillLineModel::ColAmount)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), edit));
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (isEnter(event)) {
            auto *editor = qobject_cast<QWidget *>(object);
            // The order matters: enter() reads the product code from the model, so the typed text
            // must be committed first. NoHint closes the editor without opening a neighbour, since
            // enter() picks the next cell itself.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_enter();
            return true;
        }
        // Tab past the grid's first or last cell leaves the grid, the
        // edited value kept.
        if (const int direction = tabDirection(event); direction != 0 && m_atEnd(direction > 0)) {
            auto *editor = qobject_cast<QWidget *>(object);
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            m_leave(direction > 0);
            return true;
        }
        // An open editor covers its cell: its double-click is the grid's.
        if (event->type() == QEvent::MouseButtonDblClick && m_doubleClick())
            return true;
        // Tab in the middle of the grid ends up here, where the base class commits the cell and
        // moves on to the next one.
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> m_enter;
    std::function<bool()> m_doubleClick;
    std::function<bool(bool forward)> m_atEnd;
    std::function<void(bool forward)> m_leave;
};

// Built anew for each operation, so it takes the connection and the two price settings as they are
// at that moment.
LineProducts lineProducts()
{
    return LineProducts(dm->ADOCon(), {vars().IfCosPrice == 1, vars().OutPrice == 1});
}

} // namespace

LineGridController::LineGridController(BillKind kind, const QString &pickerKind, BillLineModel *lines,
                                       const Widgets &widgets, QWidget *window)
    : QObject(window)
    , m_kind(kind)
    , m_pickerKind(pickerKind)
    , m_lines(lines)
    , m_w(widgets)
    , m_window(window)
{
    // The grid owns its delegate and may outlive this controller while the
    // window is torn down.
    const QPointer<LineGridController> self(this);
    m_w.grid->setItemDelegate(new BillCellDelegate(
        m_w.grid,
        [self] {
            if (self)
                self->enter();
        },
        [self] { return self && self->doubleClick(); },
        [self](bool forward) { return self && self->atEnd(forward); },
        [self](bool forward) {
            if (self)
                self->leave(forward);
        }));
    m_w.grid->installEventFilter(this);
    m_w.scanPanel->installEventFilter(this);
    m_w.scanInput->installEventFilter(this);

    // The grid must have its model before this constructor runs: setModel() gives a view a new
    // selection model, and this connection would stay with the old one.
    connect(m_w.grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { placePickButton(); });
    connect(m_w.grid, &QTableView::doubleClicked, this, &LineGridController::doubleClick);
    connect(m_w.pickButton, &QToolButton::clicked, this, &LineGridController::pickProducts);
}

void LineGridController::setViewOnly(bool viewOnly)
{
    // The button depends on editable(), so it is placed or hidden again at once.
    m_viewOnly = viewOnly;
    placePickButton();
}

bool LineGridController::editable() const
{
    // Two separate locks: the window's view mode, kept here, and the read-only state of the lines,
    // kept by the model.
    return !m_viewOnly && !m_lines->isReadOnly();
}

bool LineGridController::eventFilter(QObject *watched, QEvent *event)
{
    QTableView *grid = m_w.grid;
    if (watched == grid && event->type() == QEvent::FocusIn) {
        // Tabbing into the grid starts where the next product goes.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            // A read-only grid starts at row 0. Otherwise it is the first empty row, or the
            // current row when the grid is full and firstEmptyRow() answers a negative number.
            const int empty = m_lines->isReadOnly() ? 0 : m_lines->firstEmptyRow();
            const int row = empty >= 0 ? empty : std::max(0, grid->currentIndex().row());
            const QModelIndex code = m_lines->index(row, BillLineModel::ColCode);
            grid->setCurrentIndex(code);
            // The cell's editor takes the keys, also where the cursor was
            // already on it and its editor closed when the focus left.
            if (QWidget *editor = grid->indexWidget(code))
                editor->setFocus(reason);
            else if (m_lines->flags(code) & Qt::ItemIsEditable)
                grid->edit(code);
        }
    }
    if (watched == grid) {
        // Handles Tab when the grid itself has the focus; with an editor open the delegate makes
        // the same test.
        if (const int direction = tabDirection(event); direction != 0 && atEnd(direction > 0)) {
            leave(direction > 0);
            return true;
        }
    }
    // Enter stays with the grid even where it does nothing, lest it reach
    // the window and move the focus.
    if (watched == grid && isEnter(event)) {
        enter();
        return true;
    }
    if (watched == m_w.scanInput && isEnter(event)) {
        scanReturn();
        return true;
    }
    // The barcode panel can be dragged out of the way.
    if (watched == m_w.scanPanel) {
        QFrame *panel = m_w.scanPanel;
        if (event->type() == QEvent::MouseButtonPress) {
            m_grab = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove
                   && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
            // The new top-left is the old one shifted by the distance from the grab point. Grabbed
            // at (10, 5) with the mouse now at (30, 5), a panel at (100, 200) goes to (120, 200).
            QPoint to = panel->mapToParent(static_cast<QMouseEvent *>(event)->position().toPoint() - m_grab);
            // The inner max keeps the upper limit from going below 0 when the panel is wider than
            // the window, as std::clamp needs its limits in order.
            to.setX(std::clamp(to.x(), 0, std::max(0, m_window->width() - panel->width())));
            to.setY(std::clamp(to.y(), 0, std::max(0, m_window->height() - panel->height())));
            panel->move(to);
            // Keeps placeScanPanel() from putting the panel back into its corner once the user has
            // dragged it.
            panel->setProperty("moved", true);
        }
    }
    return QObject::eventFilter(watched, event);
}

bool LineGridController::atEnd(bool forward) const
{
    // Tab walks the cells and would wrap around from the last to the first.
    const QModelIndex current = m_w.grid->currentIndex();
    // Without a current cell, row and column are both -1: backward then counts as the end, forward
    // does not.
    return forward ? current.row() == BillLineModel::RowCount - 1 && current.column() == BillLineModel::ColNote
                   : current.row() <= 0 && current.column() <= BillLineModel::ColCode;
}

void LineGridController::leave(bool forward)
{
    QTableView *grid = m_w.grid;
    QWidget *w = grid;
    // The focus chain is a ring, so coming back to the grid means no other widget can take the
    // focus, and it stays where it is. The guard bounds the walk in case the grid is never met
    // again.
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == grid)
            break;
        // Skips the grid's own children, such as its viewport and open editors, widgets outside
        // this window, and those that pass their focus on to another widget.
        if (grid->isAncestorOf(w) || !m_window->isAncestorOf(w) || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(m_window)) {
            w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
}

void LineGridController::placeScanPanel()
{
    QFrame *panel = m_w.scanPanel;
    if (!panel->property("moved").toBool()) {
        const QRect g = m_w.grid->geometry();
        // Sits in the grid's lower left corner. With the grid's bottom at 499 and a panel 60 high,
        // y is 438 and the panel ends at 497, just inside the edge.
        panel->move(g.left() + 1, g.bottom() - panel->height() - 1);
    }
    // The grid's geometry may have changed as well, and the button is positioned from it.
    placePickButton();
}

void LineGridController::placePickButton()
{
    QToolButton *button = m_w.pickButton;
    QTableView *grid = m_w.grid;
    // Hidden first, so that each early return below leaves no button behind on a former cell.
    button->hide();
    const QModelIndex current = grid->currentIndex();
    if (!editable() || !current.isValid()
        || (current.column() != BillLineModel::ColCode && current.column() != BillLineModel::ColName))
        return;
    const QRect cell = grid->visualRect(current);
    // A current cell scrolled out of the viewport gets no button.
    if (!cell.isValid() || !grid->viewport()->rect().intersects(cell))
        return;
    // The cell's rectangle is in viewport coordinates, while the button is placed in those of the
    // window.
    const QPoint bottomRight = grid->viewport()->mapTo(m_window, cell.bottomRight());
    const int side = std::min(22, cell.height());
    button->setFixedSize(side, side);
    // bottomRight() is the last pixel inside the cell, hence the + 1. A cell 30 high ending at
    // (300, 140) gives a side of 22 and a button at (279, 119), covering x from 279 to 300.
    button->move(bottomRight.x() - side + 1, bottomRight.y() - side + 1);
    button->show();
    button->raise();
}

// Serves both the grid's signal and the delegate's filter. False leaves the double-click to the
// open editor, which is what happens outside the code and name columns or when nothing may be
// edited.
bool LineGridController::doubleClick()
{
    const int column = m_w.grid->currentIndex().column();
    if (!editable() || (column != BillLineModel::ColCode && column != BillLineModel::ColName))
        return false;
    pickProducts();
    return true;
}

// Moves on from the current cell as Enter does: code, quantity, price, note, then the code of the
// next row. Returns false when there is no current cell or its column has no step.
bool LineGridController::enter()
{
    QTableView *grid = m_w.grid;
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row();
    const auto go = [this, grid](int r, int c) {
        grid->setFocus();
        grid->setCurrentIndex(m_lines->index(r, c));
    };
    switch (current.column()) {
    case BillLineModel::ColCode: {
        // Read from the model, not from an editor, so an open cell must be committed before this.
        // An empty code or a read-only bill keeps the cursor in place.
        const QString text = m_lines->line(row).spCode.trimmed();
        if (!text.isEmpty() && !m_lines->isReadOnly())
            searchCode(row, text);
        return true;
    }
    case BillLineModel::ColQty:
        // A stock count goes from quantity straight to the note, skipping the price.
        go(row, m_kind == BillKind::StockCount ? BillLineModel::ColNote : BillLineModel::ColPrice);
        return true;
    case BillLineModel::ColPrice:
        go(row, BillLineModel::ColNote);
        return true;
    case BillLineModel::ColNote:
        // After the note of the last row there is no next line, so the window's onLastEnter takes
        // over if it is set.
        if (row + 1 < BillLineModel::RowCount)
            go(row + 1, BillLineModel::ColCode);
        else if (onLastEnter)
            onLastEnter();
        return true;
    default:
        return false;
    }
}

void LineGridController::searchCode(int row, const QString &text)
{
    if (FieldCatalogue::holdsNul(text)) {
        ShowWarning(FieldCatalogue::nulText(m_lines->title(BillLineModel::ColCode)));
        return;
    }
    QStringList picked;
    try {
        // The picker is asked even for a single match or none, and within the try block, so a
        // DbError it throws is reported here too.
        const QStringList candidates = lineProducts().codesMatching(text);
        picked = BillDialogs::pickProducts()({m_pickerKind, candidates, true});
    } catch (const DbError &e) {
        ShowError(e.message());
        return;
    }
    // Nothing chosen: the typed code stays in its cell and the cursor does not move.
    if (picked.isEmpty())
        return;
    QTableView *grid = m_w.grid;
    // fill() puts a single product into the grid's current row, so the row that was searched is
    // made current first.
    grid->setCurrentIndex(m_lines->index(row, BillLineModel::ColCode));
    fill(picked);
    grid->setFocus();
    grid->setCurrentIndex(m_lines->index(row, BillLineModel::ColQty));
}

void LineGridController::pickProducts()
{
    if (!editable())
        return;
    // Passes no candidate list, unlike searchCode(), which hands over the matches of the typed
    // text.
    const QStringList picked = BillDialogs::pickProducts()({m_pickerKind, std::nullopt, true});
    if (picked.isEmpty())
        return;
    fill(picked);
    QTableView *grid = m_w.grid;
    grid->setFocus();
    // With no current cell the row is -1, which becomes row 0.
    const int row = std::max(0, grid->currentIndex().row());
    grid->setCurrentIndex(m_lines->index(row, BillLineModel::ColQty));
}

// A single code replaces the current row; several codes go to empty rows and leave the current one
// alone unless it is empty.
void LineGridController::fill(const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    const QModelIndex at = m_w.grid->currentIndex();
    const int current = at.isValid() ? at.row() : -1;
    // Every code is checked before any row is written, so a duplicate refuses the whole pick. The
    // current row is passed along because it may already hold the code just typed for this
    // product.
    for (const QString &code : codes) {
        if (m_lines->rowOfCode(code, current) >= 0) {
            ShowWarning(QStringLiteral("表格中已存在相同编码的货品信息，请重新选择。编码：") + code.trimmed());
            return;
        }
    }
    try {
        const LineProducts products = lineProducts();
        for (const QString &code : codes) {
            // firstEmptyRow() is asked again for each code because the previous one has just taken
            // a row. Three codes with only rows 0 and 1 in use land in rows 2, 3 and 4.
            const int row = codes.size() == 1 && current >= 0 ? current : m_lines->firstEmptyRow();
            if (row < 0) {
                ShowWarning(TooManyText);
                return;
            }
            const std::optional<LineProduct> p = products.find(code, m_kind);
            // A code the lookup does not find is skipped, and its row remains free for the next
            // code.
            if (!p)
                continue;
            m_lines->fillRow(row, *p, m_kind == BillKind::StockCount ? std::optional(Money::fromInt(1)) : std::nullopt);
        }
    } catch (const DbError &e) {
        // Rows filled before the database error are kept.
        ShowError(e.message());
    }
}

// Works without regard to the current cell: the product goes to its existing line or to the first
// empty row. A rejected barcode is left selected in the input so the next scan overwrites it.
void LineGridController::fillFromBarcode(const QString &barcode)
{
    if (barcode.trimmed().isEmpty())
        return;
    QLineEdit *input = m_w.scanInput;
    if (FieldCatalogue::holdsNul(barcode)) {
        ShowWarning(FieldCatalogue::nulText(QStringLiteral("条形码")));
        input->selectAll();
        input->setFocus();
        return;
    }
    try {
        const LineProducts products = lineProducts();
        QStringList codes = products.codesOfBarcode(barcode);
        if (codes.isEmpty()) {
            ShowWarning(QStringLiteral("系统找不到该货品条码，请重新扫描。"));
            input->selectAll();
            input->setFocus();
            return;
        }
        // Several products can share a barcode; the user then chooses, and only the first code of
        // the answer is used. An empty answer changes nothing.
        if (codes.size() > 1) {
            codes = BillDialogs::pickProducts()({m_pickerKind, codes, false});
            if (codes.isEmpty())
                return;
        }
        const QString code = codes.first();
        // A product already listed is not refused as in fill(): each repeated scan adds 1 to the
        // quantity of its line.
        if (const int row = m_lines->rowOfCode(code); row >= 0) {
            m_lines->addQuantity(row, Money::fromInt(1));
            return;
        }
        const int row = m_lines->firstEmptyRow();
        if (row < 0) {
            ShowWarning(TooManyText);
            return;
        }
        if (const std::optional<LineProduct> p = products.find(code, m_kind))
            m_lines->fillRow(row, *p);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void LineGridController::scanReturn()
{
    QLineEdit *input = m_w.scanInput;
    const QString text = input->text();
    if (text.trimmed().isEmpty() || m_lines->isReadOnly())
        return;
    fillFromBarcode(text);
    // Runs whether or not a line was filled: the focus returns from any dialog, and the selected
    // text is replaced by the next scan.
    input->selectAll();
    input->setFocus();
}

void LineGridController::showScanPanel(bool on)
{
    m_w.scanPanel->setVisible(on);
    m_w.scanInput->setVisible(on);
    if (on) {
        // The panel lies over the grid, so it has to be raised to be seen. Hiding it does not move
        // the focus to any particular widget.
        m_w.scanPanel->raise();
        m_w.scanInput->selectAll();
        m_w.scanInput->setFocus();
    }
}
