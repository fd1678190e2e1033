/*
 * DataGrid is a table whose row 0 holds the column captions, hidden and mirrored into the
 * horizontal header, with data from row 1. Rows given to set_rows are queued. Those in view are
 * written at once, and the rest are written by a zero-interval timer in short timed steps. Every
 * read of a queued row, and every change to the model's rows or columns, first writes the whole
 * queue, so callers never see a row that is still waiting. Each column's format (text, number with
 * decimals, or check box) decides how texts are shown and which flag makes a cell editable. An
 * optional amount column is kept equal to quantity × price. The delegate paints stripes, limits
 * number editors and reports each finished edit back to the grid.
 */
#include "app_frame/data_grid.h"

#include "app_frame/money.h"
#include "storage/database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QTimer>

#include <utility>

namespace {

// A double-click on a cell is first the grid's double-click (a window may open
// its picker there); only when nothing took it does an editable cell start its
// editor. The view's own handling would start the editor and keep the
// double-click from the window.
class DoubleClickFirst : public QObject {
public:
    // The filter is a child of the grid, so it is deleted with it and grid_ never outlives it.
    explicit DoubleClickFirst(DataGrid* grid) : QObject(grid), grid_(grid) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = grid_->indexAt(mouse->position().toPoint());
        // Double-clicks off any cell, or with another button, are left to the view.
        if (!index.isValid() || mouse->button() != Qt::LeftButton)
            return false;
        if (grid_->currentIndex() != index)  // the press made it current
            grid_->setCurrentIndex(index);
        // The text is read before the signal so that a handler which writes the cell can be
        // detected by comparing the text afterwards.
        const QString before = grid_->cell_text(index.row(), index.column());
        // A handler may delete the grid, for example by closing its window. In that case grid_ is
        // dangling and the event is only swallowed.
        const QPointer<DataGrid> alive(grid_);
        emit grid_->doubleClicked(index);  // cellDoubleClicked, and double_clicked for rows 1 and on
        // The editor opens only when the handler changed nothing: the same text, no popup, the
        // same current cell, the grid still shown, a data row and a writable cell. The cast
        // reaches the one-argument edit that DataGrid's own edit overload hides.
        if (!alive)
            return true;
        // A handler that filled the cell, popped something up or moved the
        // current cell has taken the double-click.
        if (grid_->cell_text(index.row(), index.column()) == before && !QApplication::activePopupWidget()
            && grid_->currentIndex() == index && grid_->isVisible() && index.row() >= 1
            && !grid_->is_read_only(index.row(), index.column()))
            static_cast<QAbstractItemView*>(grid_)->edit(index);
        // The double-click is taken in every case, so the view never starts its own editor from
        // it.
        return true;
    }

private:
    DataGrid* grid_;
};

// The grid's header row, of the height the grid sets: the view asks its size
// whenever it lays the grid out (every page, whose captions are set anew),
// and the header would otherwise measure every column's caption for a height
// it does not take.
class FixedHeightHeader : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

    // The height is fixed only when set_header_height or the constructor has set the minimum and
    // maximum equal.
    QSize sizeHint() const override
    {
        if (minimumHeight() != maximumHeight())
            return QHeaderView::sizeHint();
        // The caption texts are never measured: the width is the default section size and the
        // height is the fixed one.
        return {defaultSectionSize(), minimumHeight()};
    }
};

// A cell can be selected but not edited or ticked. set_read_only adds the edit flag to make it
// writable.
constexpr Qt::ItemFlags kReadOnlyFlags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;

// The time a step of the rows written between events may take (a test's
// own when set).
constexpr qint64 kFillStepMs = 8;
// A value of -1 means no test value is set, so each timer step uses kFillStepMs. The value is
// shared by every grid.
qint64 g_fill_step_ms = -1;

} // namespace

// The value is read as a Windows colour: the low byte is red, the next is green and the third is
// blue. For example, 0xFF8000 gives red 0, green 128 and blue 255. Bits above 24 are ignored.
QColor windows_colour(qint64 value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

// ---------------------------------------------------------------- DataGrid

DataGrid::DataGrid(QWidget* parent) : QTableWidget(parent)
{
    // The delegate supplies the stripe background, the number validator and the cell_edited call
    // after each edit.
    setItemDelegate(new DataGridDelegate(this));
    // Mouse events arrive at the viewport, so the filter goes there rather than on the grid.
    viewport()->installEventFilter(new DoubleClickFirst(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Row numbers are not shown, and row 0 is hidden too because the header already shows its
    // captions.
    verticalHeader()->hide();
    // A minimum of 1 lets rows be set shorter than the style's default minimum.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(22);
    // The header is replaced before it is set up, so all the settings below apply to the new one.
    setHorizontalHeader(new FixedHeightHeader(Qt::Horizontal, this));
    QHeaderView* header = horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setSortIndicatorShown(false);
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A fixed height sets minimum equal to maximum, which is the case FixedHeightHeader::sizeHint
    // answers without measuring.
    header->setFixedHeight(header_height_);

    connect(header, &QHeaderView::sectionClicked, this, &DataGrid::header_clicked);
    // Row 0 holds captions, so double-clicks on it are not reported as double_clicked.
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (row >= 1)
            emit double_clicked(row, column);
    });
    QAbstractItemModel* m = model();
    // An edit to a caption cell updates the header caption.
    connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        if (from.row() == 0)
            mirror_header(from.column(), to.column());
    });
    connect(m, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { rows_inserted(first, last); });
    // Removing rows from the top gives a new row 0, or no rows, so every caption is mirrored
    // again. mirror_header does nothing when no rows are left.
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex&, int first, int) {
        if (first == 0)
            mirror_header(0, columnCount() - 1);
    });
    connect(m, &QAbstractItemModel::columnsInserted, this,
            [this](const QModelIndex&, int first, int last) { mirror_header(first, last); });

    // Rows given to set_rows are written before anything moves the rows or
    // columns under them.
    const auto finish_first = [this] {
        // resizing_ is set only around set_rows' own resize, so that resize does not flush the
        // rows set_rows is about to queue.
        if (!resizing_)
            finish_filling();
    };
    connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this, finish_first);
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this, finish_first);
    connect(m, &QAbstractItemModel::rowsAboutToBeMoved, this, finish_first);
    connect(m, &QAbstractItemModel::columnsAboutToBeInserted, this, finish_first);
    connect(m, &QAbstractItemModel::columnsAboutToBeRemoved, this, finish_first);
    connect(m, &QAbstractItemModel::columnsAboutToBeMoved, this, finish_first);
    connect(m, &QAbstractItemModel::layoutAboutToBeChanged, this, finish_first);
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, finish_first);
    // An interval of 0 fires whenever the event loop is free, so writing proceeds one timed step
    // at a time between events.
    fill_timer_ = new QTimer(this);
    fill_timer_->setInterval(0);
    connect(fill_timer_, &QTimer::timeout, this,
            [this] {
                // A step runs only when fill_turn_ grants one. Otherwise the timer waits for its
                // next timeout.
                if (fill_turn_.takes_turn())
                    write_pending_rows(-1, g_fill_step_ms >= 0 ? g_fill_step_ms : kFillStepMs);
            });
}

DataGrid::~DataGrid()
{
    // The model, deleted after this part of the grid, tells it nothing more.
    cancel_filling();
    // Without this, signals the model sends while being destroyed would reach lambdas of a grid
    // that is partly gone.
    disconnect(model(), nullptr, this, nullptr);
}

void DataGrid::rows_inserted(int first, int last)
{
    // first is 0 when the grid goes from no rows to some. Captions set while it was empty are held
    // only in the header, and they are copied into the new row 0 here.
    if (first == 0) {
        // A new header row takes the captions the header kept while the grid had
        // no rows.
        hide_header_row();
        for (int c = 0; c < columnCount(); ++c)
            if (const QTableWidgetItem* h = horizontalHeaderItem(c); h && !h->text().isEmpty() && !item(0, c))
                setItem(0, c, new_item(c, h->text()));
    }
    // Each new data row gets an item in every check column, created by cell() with Unchecked, so a
    // box is drawn.
    for (int c = 0; c < std::min<int>(static_cast<int>(formats_.size()), columnCount()); ++c) {
        if (formats_[static_cast<size_t>(c)].kind != ColumnKind::Check)
            continue;
        // Starting at row 1 at least skips the caption row.
        for (int r = std::max(first, 1); r <= last; ++r)
            cell(r, c);
    }
}

void DataGrid::hide_header_row()
{
    if (rowCount() > 0)
        setRowHidden(0, true);
}

void DataGrid::mirror_header(int first_column, int last_column)
{
    // Header items are left untouched while the grid is empty.
    if (rowCount() == 0)
        return;  // the header keeps the captions it had
    for (int c = std::max(first_column, 0); c <= last_column && c < columnCount(); ++c) {
        // set_header_caption writes only changed texts, so unchanged captions cause no header
        // update.
        set_header_caption(c, cell_text(0, c));
        // A text colour given to a caption cell shows in the header too.
        const QTableWidgetItem* caption = item(0, c);
        QTableWidgetItem* h = horizontalHeaderItem(c);
        if (caption && h && caption->data(Qt::ForegroundRole).isValid()
            && h->data(Qt::ForegroundRole) != caption->data(Qt::ForegroundRole))
            h->setData(Qt::ForegroundRole, caption->data(Qt::ForegroundRole));
    }
}

void DataGrid::set_header_caption(int column, const QString& text)
{
    if (QTableWidgetItem* h = horizontalHeaderItem(column)) {
        if (h->text() != text)
            h->setText(text);
    } else {
        setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    }
}

// New cells start read-only. Check columns start unchecked so their box is drawn.
QTableWidgetItem* DataGrid::new_item(int column, const QString& text) const
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(kReadOnlyFlags);
    if (format(column).kind == ColumnKind::Check)
        item->setCheckState(Qt::Unchecked);
    return item;
}

QTableWidgetItem* DataGrid::cell(int row, int column)
{
    // Returns null for out-of-range cells. Otherwise it returns the cell's item, creating an empty
    // read-only one if needed.
    if (row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return nullptr;
    // A queued row is written first. Otherwise write_row would later overwrite the item made or
    // changed here.
    written_up_to(row);
    QTableWidgetItem* it = item(row, column);
    if (!it) {
        it = new_item(column, QString());
        setItem(row, column, it);
    }
    return it;
}

// formats_ grows to reach the column. Columns between the old size and this one get default
// formats.
DataGrid::ColumnFormat& DataGrid::format_to_set(int column)
{
    if (column < 0) {
        // No column: what is set goes nowhere.
        static ColumnFormat nowhere;
        // The format is reset on each call, so whatever a previous caller set into it does not
        // carry over.
        nowhere = ColumnFormat();
        return nowhere;
    }
    const auto at = static_cast<size_t>(column);
    if (at >= formats_.size())
        formats_.resize(at + 1);
    return formats_[at];
}

// Only non-blank texts in number columns change. They are parsed and rewritten with the column's
// decimals. Other texts pass through unchanged.
QString DataGrid::formatted(int column, const QString& text) const
{
    const ColumnFormat& f = format(column);
    if (f.kind != ColumnKind::Number || text.trimmed().isEmpty())
        return text;
    return decimal_text(text_to_number(text), f.decimals);
}

QString DataGrid::cell_text(int row, int column) const
{
    // While the grid has no rows, captions exist only in the header.
    if (row == 0 && rowCount() == 0) {
        const QTableWidgetItem* h = horizontalHeaderItem(column);
        return h ? h->text() : QString();
    }
    written_up_to(row);
    const QTableWidgetItem* it = item(row, column);
    return it ? it->text() : QString();
}

void DataGrid::set_cell_text(int row, int column, const QString& text)
{
    // With no rows, a caption goes to the header. rows_inserted later copies it into row 0.
    if (row == 0 && rowCount() == 0 && column >= 0 && column < columnCount()) {
        set_header_caption(column, text);
        return;
    }
    QTableWidgetItem* it = cell(row, column);
    if (!it)
        return;
    // Captions are stored as given. Data cells in number columns are reformatted.
    it->setText(row == 0 ? text : formatted(column, text));
    // Changing the quantity or price recomputes the row's amount.
    if (row > 0 && (column == quantity_column_ || column == price_column_))
        update_amount(row);
}

void DataGrid::set_row_texts(int row, const QStringList& texts, const QColor& background)
{
    // The caption row and rows outside the grid are ignored.
    if (row < 1 || row >= rowCount())
        return;
    // The row is taken out of the queue first, so its queued values cannot overwrite these later.
    written_up_to(row);
    {
        const QSignalBlocker quiet(model());
        write_row(row, {texts, background});
    }
    // One change signal for the row instead of one per cell.
    if (columnCount() > 0)
        emit model()->dataChanged(model()->index(row, 0), model()->index(row, columnCount() - 1));
}

// Each cell up to the number of texts is replaced wholesale. Assigning an item copies its flags
// and all its data, so the old check state, colours and edit flag are lost. Texts beyond
// columnCount() are dropped, and columns beyond the texts keep their contents.
void DataGrid::write_row(int row, const GridRow& values)
{
    const int n = std::min<int>(values.texts.size(), columnCount());
    // Every cell of the row anew, from one item the row's cells copy: its
    // flags, background and (shared until a text is set) data made once.
    QTableWidgetItem plain;
    plain.setFlags(kReadOnlyFlags);
    if (values.background.isValid())
        plain.setBackground(QBrush(values.background));
    // The check-column template is a copy of plain, carrying the same flags and background, with
    // an Unchecked box added.
    QTableWidgetItem check(plain);
    check.setCheckState(Qt::Unchecked);
    // Each cell is made whole apart from the grid, then given to it: a cell
    // of the grid tells its model of every change made to it.
    QTableWidgetItem made;
    for (int c = 0; c < n; ++c) {
        made = format(c).kind == ColumnKind::Check ? check : plain;
        made.setText(formatted(c, values.texts[c]));
        // An existing item is overwritten in place. Otherwise a copy of the template is handed to
        // the grid.
        if (QTableWidgetItem* old = item(row, c))
            *old = made;
        else
            setItem(row, c, new QTableWidgetItem(made));
    }
    if (values.background.isValid())
        for (int c = n; c < columnCount(); ++c)
            cell(row, c)->setBackground(plain.background());
    // The amount is recomputed from the quantity and price just written.
    if (amount_column_ >= 0)
        update_amount(row);
}

void DataGrid::set_rows(int first, QList<GridRow> rows)
{
    // Row 0 holds captions, so rows go to row 1 or later. The grid is resized to end right after
    // the given rows.
    first = std::max(first, 1);
    if (filling()) {
        // next is the first queued row not yet written, and end is one past the last queued row.
        // For example, with a queue of 100 rows from row 1 and 30 written, next is 31 and end is
        // 101.
        const int next = pending_row_ + static_cast<int>(pending_done_);
        const int end = pending_row_ + static_cast<int>(pending_.size());
        // With first at 20, every unwritten row (31 and on) is replaced, so the queue is dropped.
        // With first at 50, rows 1–49 stay queued and the new rows follow at row 50.
        if (first <= next) {
            cancel_filling();
        } else if (first <= end) {
            pending_.resize(first - pending_row_);
        } else {
            // For example, with first at 150, rows 101–149 were never given. The queue is written
            // in full and a new one starts.
            finish_filling();  // rows between them were not given
        }
    }
    // Keeps finish_first from flushing the queue on this resize. Queued rows past the new end have
    // already been cut or dropped.
    resizing_ = true;
    setRowCount(first + static_cast<int>(rows.size()));
    resizing_ = false;
    // An empty list only resizes. filled is deferred while an earlier queue is still being
    // written.
    if (rows.isEmpty()) {
        if (!filling())
            emit filled();
        return;
    }
    if (filling()) {
        // The new rows follow directly after the kept part of the queue, so pending_row_ plus an
        // index still gives each row's position.
        pending_ += std::move(rows);
    } else {
        pending_ = std::move(rows);
        pending_done_ = 0;
        pending_row_ = first;
    }
    // The rows shown now: up to the viewport's last row, or as many as the
    // screen's height holds while the grid is not shown yet.
    int last_shown = -1;
    if (isVisible()) {
        // The row under the viewport's last pixel is the last one in view. It is -1 when the rows
        // end above that pixel, and then every row is in view.
        last_shown = rowAt(viewport()->height() - 1);
        if (last_shown < 0)
            last_shown = rowCount() - 1;
    } else {
        // With the grid not yet shown, the rows that fit on the screen are estimated. For example,
        // 1080 / 22 gives 49 rows from first.
        const int height = screen() ? screen()->availableGeometry().height() : 1080;
        last_shown = first + height / std::max(verticalHeader()->defaultSectionSize(), 1);
    }
    write_pending_rows(last_shown);
    // The rows not yet written are left to the timer.
    if (filling())
        fill_timer_->start();
}

void DataGrid::set_fill_step_ms(qint64 ms)
{
    // This applies to every grid, not just this one.
    g_fill_step_ms = ms;
}

void DataGrid::finish_filling()
{
    // Writes every queued row at once and then emits filled.
    write_pending_rows(-1);
}

// Drops the unwritten rows without writing them and emits no filled. Their cells keep whatever
// they held.
void DataGrid::cancel_filling()
{
    pending_.clear();
    pending_done_ = 0;
    if (fill_timer_)
        fill_timer_->stop();
    fill_turn_.stop();
}

void DataGrid::written_up_to(int row) const
{
    // Only rows still in the queue force a write. That write changes the grid, hence the
    // const_cast from a const reader.
    if (filling() && row >= pending_row_ + pending_done_ && row < pending_row_ + pending_.size())
        const_cast<DataGrid*>(this)->finish_filling();
}

// Writes queued rows in order. It stops past last_row when that is 0 or more, or once ms
// milliseconds have passed when ms is 0 or more. The row > from test means each call writes at
// least one row, however slow.
void DataGrid::write_pending_rows(int last_row, qint64 ms)
{
    if (!filling())
        return;
    QElapsedTimer clock;
    clock.start();
    const int from = pending_row_ + static_cast<int>(pending_done_);
    {
        // Per-cell change signals are blocked, and one dataChanged covering all the rows written
        // is emitted afterwards.
        const QSignalBlocker quiet(model());
        while (pending_done_ < pending_.size()) {
            const int row = pending_row_ + static_cast<int>(pending_done_);
            if ((last_row >= 0 && row > last_row) || (ms >= 0 && row > from && clock.elapsed() >= ms))
                break;
            // Counted written before it is: what writing a row reads of the
            // row itself is no row still to be written.
            const GridRow values = std::exchange(pending_[pending_done_], GridRow());
            ++pending_done_;
            // Rows the grid no longer has are counted as written and skipped.
            if (row < rowCount())
                write_row(row, values);
        }
    }
    // The signalled range is clipped to the rows the grid still has.
    const int to = std::min(pending_row_ + static_cast<int>(pending_done_), rowCount()) - 1;
    if (to >= from && columnCount() > 0)
        emit model()->dataChanged(model()->index(from, 0), model()->index(to, columnCount() - 1));
    if (pending_done_ >= pending_.size()) {
        // Clears the queue and stops the timer before reporting the queue as filled.
        cancel_filling();
        emit filled();
    }
}

void DataGrid::paintEvent(QPaintEvent* event)
{
    // Rows coming into view are written before painting, so the viewport never shows a queued row
    // empty.
    if (filling()) {
        const int last = rowAt(viewport()->height() - 1);
        write_pending_rows(last < 0 ? rowCount() - 1 : last);
    }
    QTableWidget::paintEvent(event);
}

// Row first_row + i takes the cells of row source_rows[i], within columns first_column to
// last_column only. Every source row must lie in first_row to first_row + n − 1.
void DataGrid::permute_rows(int first_row, int first_column, int last_column, const QList<int>& source_rows)
{
    // Queued rows are written first, so the cells taken are final.
    finish_filling();
    const int width = last_column - first_column + 1;
    const auto n = static_cast<int>(source_rows.size());
    if (width <= 0 || n == 0)
        return;
    std::vector<QTableWidgetItem*> taken(static_cast<size_t>(n) * width, nullptr);
    {
        const QSignalBlocker quiet(model());
        for (int i = 0; i < n; ++i) {
            const int r = first_row + i;
            for (int c = first_column; c <= last_column; ++c) {
                QTableWidgetItem* it = takeItem(r, c);
                // With stripes on, each data cell taking part gets the stripe colour of the row it
                // leaves, created if missing, so its colour moves with it.
                if (alternating_ && r >= 1) {
                    if (!it)
                        it = new_item(c, QString());
                    if (!it->data(Qt::BackgroundRole).isValid())
                        it->setBackground(alternate_colour(r));
                }
                // The cells of row first_row + i are stored at i × width + (c − first_column).
                taken[static_cast<size_t>(i) * width + (c - first_column)] = it;
            }
        }
        for (int i = 0; i < n; ++i) {
            // For example, with first_row 5 and source_rows {7,5,6}, row 5 takes the cells stored
            // at offset 2, which are old row 7's.
            const int from = source_rows[i] - first_row;
            for (int c = first_column; c <= last_column; ++c)
                if (QTableWidgetItem* it = taken[static_cast<size_t>(from) * width + (c - first_column)])
                    setItem(first_row + i, c, it);
        }
    }
    emit model()->dataChanged(model()->index(first_row, first_column), model()->index(first_row + n - 1, last_column));
}

QColor DataGrid::alternate_colour(int row)
{
    // Odd rows are white and even rows light green, so row 1 is white and row 2 is green.
    return row % 2 == 1 ? QColor(255, 255, 255) : QColor(231, 239, 231);
}

QColor DataGrid::cell_background(int row, int column) const
{
    // A cell's own background comes first, then the stripe colour. With neither, an invalid QColor
    // is returned.
    written_up_to(row);
    if (const QTableWidgetItem* it = item(row, column)) {
        const QVariant v = it->data(Qt::BackgroundRole);
        if (v.isValid())
            return v.value<QBrush>().color();
    }
    if (alternating_ && row >= 1 && row < rowCount())
        return alternate_colour(row);
    return {};
}

void DataGrid::set_cell_background(int row, int column, const QColor& colour)
{
    if (QTableWidgetItem* it = cell(row, column)) {
        // An invalid colour removes the cell's own background, so the stripe shows again.
        if (colour.isValid())
            it->setBackground(colour);
        else
            it->setData(Qt::BackgroundRole, QVariant());
    }
}

void DataGrid::set_row_background(int row, const QColor& colour)
{
    for (int c = 0; c < columnCount(); ++c)
        set_cell_background(row, c, colour);
}

QColor DataGrid::cell_foreground(int row, int column) const
{
    written_up_to(row);
    const QTableWidgetItem* it = item(row, column);
    const QVariant v = it ? it->data(Qt::ForegroundRole) : QVariant();
    // Returns an invalid QColor when the cell has no item or no foreground of its own.
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void DataGrid::set_cell_foreground(int row, int column, const QColor& colour)
{
    if (QTableWidgetItem* it = cell(row, column))
        it->setForeground(colour);
}

void DataGrid::set_range_foreground(int first_row, int first_column, int last_row, int last_column,
                                    const QColor& colour)
{
    for (int r = first_row; r <= last_row; ++r)
        for (int c = first_column; c <= last_column; ++c)
            set_cell_foreground(r, c, colour);
}

bool DataGrid::is_read_only(int row, int column) const
{
    written_up_to(row);
    const QTableWidgetItem* it = item(row, column);
    // A cell with no item counts as read-only. Check columns test the tick flag, other columns the
    // edit flag.
    if (!it)
        return true;
    const Qt::ItemFlag edit_flag = format(column).kind == ColumnKind::Check ? Qt::ItemIsUserCheckable
                                                                             : Qt::ItemIsEditable;
    return !(it->flags() & edit_flag);
}

void DataGrid::set_read_only(int first_row, int first_column, int last_row, int last_column, bool read_only)
{
    // The range is clipped to the grid, and missing cells are created.
    for (int r = std::max(first_row, 0); r <= last_row && r < rowCount(); ++r) {
        for (int c = std::max(first_column, 0); c <= last_column && c < columnCount(); ++c) {
            QTableWidgetItem* it = cell(r, c);
            const Qt::ItemFlag edit_flag = format(c).kind == ColumnKind::Check ? Qt::ItemIsUserCheckable
                                                                                : Qt::ItemIsEditable;
            // The flags are replaced wholesale. A read-only check cell cannot be ticked.
            it->setFlags(read_only ? kReadOnlyFlags : kReadOnlyFlags | edit_flag);
        }
    }
}

bool DataGrid::is_checked(int row, int column) const
{
    written_up_to(row);
    const QTableWidgetItem* it = item(row, column);
    // A missing cell counts as unchecked.
    return it && it->checkState() == Qt::Checked;
}

void DataGrid::set_checked(int row, int column, bool checked)
{
    if (QTableWidgetItem* it = cell(row, column))
        it->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

void DataGrid::reset_columns(int count)
{
    // Formats and the amount link are dropped. Every kept column is shown again, since a column's
    // hidden state outlasts the new count.
    formats_.clear();
    clear_amount_column();
    setColumnCount(count);
    for (int c = 0; c < count; ++c)
        setColumnHidden(c, false);
}

void DataGrid::set_column_width(int column, int width)
{
    if (column < 0 || column >= columnCount())
        return;
    // A width of 0 hides the column; Qt keeps a hidden column's last width.
    setColumnHidden(column, width <= 0);
    if (width > 0)
        setColumnWidth(column, width);
}

int DataGrid::column_width(int column) const
{
    // A hidden column reports width 0, the same value set_column_width uses to hide one.
    return isColumnHidden(column) ? 0 : columnWidth(column);
}

void DataGrid::set_column_type(int column, int type)
{
    // The type value is only stored and returned.
    format_to_set(column).type = type;
}

int DataGrid::column_type(int column) const
{
    return format(column).type;
}

ColumnKind DataGrid::column_kind(int column) const
{
    return format(column).kind;
}

int DataGrid::column_decimals(int column) const
{
    return format(column).decimals;
}

void DataGrid::set_text_column(int column)
{
    format_to_set(column).kind = ColumnKind::Text;
}

void DataGrid::set_number_column(int column, int decimals)
{
    ColumnFormat& f = format_to_set(column);
    f.kind = ColumnKind::Number;
    // Negative decimals become 0. Queued rows are written first, then every existing data cell in
    // the column is reformatted.
    f.decimals = std::max(decimals, 0);
    f.type = 2;
    finish_filling();
    for (int r = 1; r < rowCount(); ++r)
        if (QTableWidgetItem* it = item(r, column))
            it->setText(formatted(column, it->text()));
}

void DataGrid::set_check_column(int column)
{
    // Missing data cells are created with a box. Existing cells without a check state get an
    // unchecked one.
    format_to_set(column).kind = ColumnKind::Check;
    finish_filling();
    for (int r = 1; r < rowCount(); ++r) {
        QTableWidgetItem* it = cell(r, column);
        if (it && !it->data(Qt::CheckStateRole).isValid())
            it->setCheckState(Qt::Unchecked);
    }
}

void DataGrid::set_amount_column(int amount, int quantity, int price)
{
    // A value of -1 disables a column. update_amount checks only the amount column.
    amount_column_ = amount;
    quantity_column_ = quantity;
    price_column_ = price;
}

void DataGrid::clear_amount_column()
{
    amount_column_ = quantity_column_ = price_column_ = -1;
}

void DataGrid::update_amount(int row)
{
    // Returns early with no amount column, the caption row, or an amount column outside the grid.
    if (amount_column_ < 0 || amount_column_ >= columnCount() || row < 1)
        return;
    const double amount = text_to_number(cell_text(row, quantity_column_)) * text_to_number(cell_text(row, price_column_));
    // For example, a quantity of "3" and a price of "2.5" give 7.5, written with the amount
    // column's decimals, or 2 decimals if it is not a number column.
    const int decimals = format(amount_column_).kind == ColumnKind::Number ? format(amount_column_).decimals : 2;
    if (QTableWidgetItem* it = cell(row, amount_column_))
        it->setText(decimal_text(amount, decimals));
}

void DataGrid::cell_edited(int row, int column)
{
    // Called by the delegate once an editor's text is in the cell.
    QTableWidgetItem* it = item(row, column);
    if (!it || row < 1)
        return;
    const QString t = formatted(column, it->text());
    if (t != it->text())
        it->setText(t);
    if (column == quantity_column_ || column == price_column_)
        update_amount(row);
}

void DataGrid::set_header_height(int height)
{
    // The value is kept for the constructor's first setup. The fixed height is what
    // FixedHeightHeader reports.
    header_height_ = height;
    horizontalHeader()->setFixedHeight(height);
}

int DataGrid::append_row()
{
    const int row = rowCount();
    // insertRow first flushes any queued rows through finish_first, because resizing_ is false
    // here.
    insertRow(row);
    return row;
}

void DataGrid::set_alternating_colours(bool on)
{
    alternating_ = on;
    // The delegate reads the flag at paint time, so only a repaint is needed.
    viewport()->update();
}

void DataGrid::commit_edit()
{
    // Writes the open editor's text into its cell through the delegate, which also calls
    // cell_edited, then closes the editor.
    if (!is_editing())
        return;
    if (QWidget* editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    // In a cell that takes typing, Escape and Enter stay with the grid: the
    // view lets them through to the window, where Escape would close it and
    // Enter press its first button (a picker's "…" beside the grid).
    const QTableWidgetItem* it = currentItem();
    // Caption cells, read-only cells and check cells do not count as typing cells.
    const bool typing_cell = it && currentRow() >= 1 && (it->flags() & Qt::ItemIsEditable);
    const int key = event->key();
    // Only a plain Escape is kept. Escape with modifiers goes on as usual.
    if (typing_cell && key == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
    // The view handles Enter first, then it is accepted so it stops at the grid.
    if (typing_cell && (key == Qt::Key_Return || key == Qt::Key_Enter))
        event->accept();
}

void commit_grid_edits(QWidget* window)
{
    // Commits every grid in the window, for example before the window reads their cells.
    for (DataGrid* grid : window->findChildren<DataGrid*>())
        grid->commit_edit();
}

bool DataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Cells the program never wrote, and the header row, are not edited.
    const QTableWidgetItem* it = itemFromIndex(index);
    if (index.row() < 1 || !it)
        return false;
    // A check box cell opens no editor; the view's own handling ticks it on a
    // click or the space bar when the cell may be ticked.
    if (column_kind(index.column()) == ColumnKind::Check)
        return (it->flags() & Qt::ItemIsUserCheckable) && QTableWidget::edit(index, trigger, event);
    // A cell without the edit flag opens no editor.
    if (!(it->flags() & Qt::ItemIsEditable))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

// ---------------------------------------------------------------- DataGridDelegate

DataGridDelegate::DataGridDelegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void DataGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Stripes apply only to data cells without a background of their own.
    if (option->backgroundBrush.style() == Qt::NoBrush && grid_->alternating_colours() && index.row() >= 1)
        option->backgroundBrush = DataGrid::alternate_colour(index.row());
}

QWidget* DataGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Number cells accept an optional minus, digits and one point. For example, "-12.5" is
    // accepted and "1,2" is refused.
    if (auto* line = qobject_cast<QLineEdit*>(editor); line && grid_->column_kind(index.column()) == ColumnKind::Number)
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral(R"(-?\d*\.?\d*)")), line));
    return editor;
}

void DataGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // After the model is written, the grid reformats the text and updates the amount.
    QStyledItemDelegate::setModelData(editor, model, index);
    grid_->cell_edited(index.row(), index.column());
}
