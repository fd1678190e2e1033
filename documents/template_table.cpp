/*
 * Keeps a print template as a grid of cells with per-row heights, per-column widths, merged ranges
 * and page settings, and turns it into bytes and back. Positions are 1-based, and editors clip
 * their range to the grid through for_range or valid, so writes outside it are dropped rather than
 * growing the table. Inserting and deleting lines move or resize merged ranges through grow_span
 * and shrink_span, so each range keeps covering the same cells. to_bytes and from_bytes must walk
 * the same order: magic, format number, page settings, sizes, heights, widths, cells, merges.
 */
#include "documents/template_table.h"

#include "storage/codec.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <utility>

namespace {

constexpr char kMagic[] = "KVFRF";
constexpr qint32 kFormat = 2;
// Format 1 stored Qt's page size number as the paper, with 0 meant as A4.
constexpr qint32 kQtPaperFormat = 1;
// Checked per dimension in from_bytes alongside kMaxCells; a grid can pass this and still be
// refused there, e.g. 1000 x 1000 is 1,000,000 cells.
constexpr qint32 kMaxSize = 100000;  // rows or columns a file may claim
// Fewest bytes one cell takes in a file: two byte-array lengths, seven 32-bit
// values and the picture's length.
constexpr qint64 kMinCellBytes = 4 + 4 + 7 * 4 + 4;

// Both lookups below search this table from the start, so each code and each page size should
// appear once for the two functions to undo each other.
constexpr std::pair<TemplatePaper, QPageSize::PageSizeId> kPaperSizes[] = {
    {TemplatePaper::A4, QPageSize::A4},         {TemplatePaper::A3, QPageSize::A3},
    {TemplatePaper::A5, QPageSize::A5},         {TemplatePaper::B5, QPageSize::B5},
    {TemplatePaper::Letter, QPageSize::Letter}, {TemplatePaper::Legal, QPageSize::Legal},
    {TemplatePaper::A6, QPageSize::A6},         {TemplatePaper::B4, QPageSize::B4},
    {TemplatePaper::Executive, QPageSize::Executive}, {TemplatePaper::Tabloid, QPageSize::Tabloid},
};

}  // namespace

// An unlisted code, e.g. 42, gives A4.
QPageSize::PageSizeId page_size_of_paper(int paper)
{
    for (const auto& [code, size] : kPaperSizes)
        if (int(code) == paper)
            return size;
    return QPageSize::A4;
}

// Used when reading format 1 files; a Qt size without a row above, such as A2, becomes A4.
int paper_of_page_size(QPageSize::PageSizeId size)
{
    for (const auto& [code, page_size] : kPaperSizes)
        if (page_size == size)
            return int(code);
    return int(TemplatePaper::A4);
}

// A 1 x 1 grid is the smallest the other methods keep, since row_count and column_count are the
// sizes of heights_ and widths_.
void TemplateTable::reset()
{
    heights_ = {kDefaultRowHeight};
    widths_ = {kDefaultColumnWidth};
    cells_ = {{TemplateCell()}};
    merges_.clear();
    page_ = TemplatePageSettings();
}

// Growing pads with default heights, widths and cells; shrinking cuts from the end, and cells that
// stay keep their contents.
void TemplateTable::resize(int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    heights_.resize(rows, kDefaultRowHeight);
    widths_.resize(columns, kDefaultColumnWidth);
    cells_.resize(rows);
    for (auto& r : cells_)
        r.resize(columns);
    merges_.removeIf([&](const MergedRange& m) {
        // A merge is dropped when its last row or column falls outside, e.g. one at row 3 spanning
        // 2 rows (last row 4) when rows becomes 3.
        return m.row + m.rows - 1 > rows || m.column + m.columns - 1 > columns;
    });
}

bool TemplateTable::valid(int row, int column) const
{
    return row >= 1 && row <= row_count() && column >= 1 && column <= column_count();
}

TemplateCell TemplateTable::cell(int row, int column) const
{
    // Returns a copy, so changing it does not change the table.
    return valid(row, column) ? cells_[row - 1][column - 1] : TemplateCell();
}

void TemplateTable::set_cell(int row, int column, const TemplateCell& cell)
{
    if (valid(row, column))
        cells_[row - 1][column - 1] = cell;
}

// Clips the rectangle to the grid: start raised to 1, end stopped at the last row or column. E.g.
// row 0 with rows 3 visits rows 1 and 2; a count of 0 or less visits nothing. f gets the cell and
// its 1-based position.
template <typename F> void TemplateTable::for_range(int row, int column, int rows, int columns, F f)
{
    for (int r = std::max(row, 1); r < row + rows && r <= row_count(); ++r)
        for (int c = std::max(column, 1); c < column + columns && c <= column_count(); ++c)
            f(cells_[r - 1][c - 1], r, c);
}

void TemplateTable::set_text(int row, int column, const QString& text)
{
    for_range(row, column, 1, 1, [&](TemplateCell& c, int, int) { c.text = text; });
}

void TemplateTable::set_font_size(int row, int column, int size, int rows, int columns)
{
    for_range(row, column, rows, columns, [&](TemplateCell& c, int, int) { c.font_size = size; });
}

void TemplateTable::set_font_style(int row, int column, int style, int rows, int columns)
{
    for_range(row, column, rows, columns, [&](TemplateCell& c, int, int) { c.font_style = style; });
}

void TemplateTable::set_alignment(int row, int column, int code, int rows, int columns)
{
    for_range(row, column, rows, columns, [&](TemplateCell& c, int, int) { c.alignment = code; });
}

void TemplateTable::set_text_colour(int row, int column, quint32 colour, int rows, int columns)
{
    for_range(row, column, rows, columns, [&](TemplateCell& c, int, int) { c.text_colour = colour; });
}

void TemplateTable::set_background(int row, int column, quint32 colour, int rows, int columns)
{
    for_range(row, column, rows, columns, [&](TemplateCell& c, int, int) { c.background = colour; });
}

void TemplateTable::add_borders(int row, int column, int flags, int rows, int columns)
{
    // The edges are taken from the requested range, not the clipped one.
    const int last_row = row + rows - 1, last_column = column + columns - 1;
    // Inner flags mark both neighbours, so each inner line is held by two cells. E.g. flag 16 over
    // columns 2..4 of one row: column 2 gets right, column 3 left and right, column 4 left.
    for_range(row, column, rows, columns, [&](TemplateCell& c, int r, int col) {
        if ((flags & BorderLeft) && col == column) c.borders |= BorderLeft;
        if ((flags & BorderRight) && col == last_column) c.borders |= BorderRight;
        if ((flags & BorderTop) && r == row) c.borders |= BorderTop;
        if ((flags & BorderBottom) && r == last_row) c.borders |= BorderBottom;
        if (flags & BorderInnerVertical) {
            if (col > column) c.borders |= BorderLeft;
            if (col < last_column) c.borders |= BorderRight;
        }
        if (flags & BorderInnerHorizontal) {
            if (r > row) c.borders |= BorderTop;
            if (r < last_row) c.borders |= BorderBottom;
        }
    });
}

void TemplateTable::clear_borders(int row, int column, int rows, int columns)
{
    for_range(row, column, rows, columns, [](TemplateCell& c, int, int) { c.borders = 0; });
}

void TemplateTable::clear_texts(int row, int column, int rows, int columns)
{
    for_range(row, column, rows, columns, [](TemplateCell& c, int, int) { c.text.clear(); });
}

void TemplateTable::set_cell_kind(int row, int column, CellKind kind)
{
    for_range(row, column, 1, 1, [&](TemplateCell& c, int, int) { c.kind = kind; });
}

void TemplateTable::set_picture(int row, int column, const QByteArray& bytes)
{
    for_range(row, column, 1, 1, [&](TemplateCell& c, int, int) { c.picture = bytes; });
}

namespace {

// A range [start, start+length) after inserting count lines before line `before`:
// moved when it lies below, grown when the insertion falls inside it.
void grow_span(int& start, int& length, int before, int count)
{
    // E.g. rows 3–4 (start 3, length 2): inserting before 3 moves it to start 4; before 4 grows it
    // to length 3; before 5 leaves it as is.
    if (start >= before)
        start += count;
    else if (start + length > before)
        length += count;
}

}  // namespace

void TemplateTable::insert_rows(int before, int count)
{
    if (count < 1)
        return;
    // A position past the end appends; count below 1 was already ignored.
    before = std::clamp(before, 1, row_count() + 1);
    // Copies the height of row before-1; at the top the index is clamped to 0, so row 1's height
    // is used. E.g. inserting before row 4 uses row 3's height.
    const int height = heights_[std::max(before - 2, 0)];
    heights_.insert(before - 1, count, height);
    // New rows hold column_count default cells so the grid stays rectangular.
    cells_.insert(before - 1, count, QVector<TemplateCell>(column_count()));
    for (MergedRange& m : merges_)
        grow_span(m.row, m.rows, before, count);
}

void TemplateTable::insert_columns(int before, int count)
{
    if (count < 1)
        return;
    before = std::clamp(before, 1, column_count() + 1);
    // Same rule as for rows: the width of the column to the left, or of column 1 at the start.
    const int width = widths_[std::max(before - 2, 0)];
    widths_.insert(before - 1, count, width);
    for (auto& r : cells_)
        r.insert(before - 1, count, TemplateCell());
    for (MergedRange& m : merges_)
        grow_span(m.column, m.columns, before, count);
}

namespace {

// Start and length of a range [start, start+len) after deleting [from, from+count).
bool shrink_span(int& start, int& length, int from, int count)
{
    // E.g. range 3–6 (start 3, length 4) minus rows 5–7: kept_before 2, kept_after 0, so rows 3–4.
    // Range 4–7 minus rows 3–4: kept_before 0, kept_after 3, start becomes 3, covering the old
    // rows 5–7.
    const int end = start + length, del_end = from + count;
    const int kept_before = std::max(0, std::min(end, from) - start);
    const int kept_after = std::max(0, end - std::max(start, del_end));
    length = kept_before + kept_after;
    if (start >= del_end)
        start -= count;
    else if (start >= from)
        start = from;
    return length > 0;
}

}  // namespace

void TemplateTable::delete_rows(int from, int count)
{
    if (from < 1 || from > row_count() || count < 1)
        return;
    // Clipped to the rows from `from` to the end; a `from` outside the table or a count below 1
    // does nothing.
    count = std::min(count, row_count() - from + 1);
    if (count >= row_count()) {  // a table keeps at least one row
        // Row 1's height survives; the cells are emptied and all merges go.
        heights_ = {heights_.front()};
        cells_ = {QVector<TemplateCell>(column_count())};
        merges_.clear();
        return;
    }
    heights_.remove(from - 1, count);
    cells_.remove(from - 1, count);
    QVector<MergedRange> kept;
    for (MergedRange m : merges_)
        if (shrink_span(m.row, m.rows, from, count) && m.rows * m.columns > 1)
            kept.append(m);
    merges_ = kept;
}

void TemplateTable::delete_columns(int from, int count)
{
    if (from < 1 || from > column_count() || count < 1)
        return;
    count = std::min(count, column_count() - from + 1);
    // Deleting every column keeps column 1's width and one empty cell per row.
    if (count >= column_count()) {
        widths_ = {widths_.front()};
        for (auto& r : cells_)
            r = {TemplateCell()};
        merges_.clear();
        return;
    }
    widths_.remove(from - 1, count);
    for (auto& r : cells_)
        r.remove(from - 1, count);
    QVector<MergedRange> kept;
    for (MergedRange m : merges_)
        if (shrink_span(m.column, m.columns, from, count) && m.rows * m.columns > 1)
            kept.append(m);
    merges_ = kept;
}

int TemplateTable::row_height(int row) const
{
    // 0 for a row outside the table.
    return row >= 1 && row <= row_count() ? heights_[row - 1] : 0;
}

int TemplateTable::column_width(int column) const
{
    return column >= 1 && column <= column_count() ? widths_[column - 1] : 0;
}

// Clipped like for_range; a negative height is stored as 0.
void TemplateTable::set_row_heights(int from, int height, int count)
{
    for (int r = std::max(from, 1); r < from + count && r <= row_count(); ++r)
        heights_[r - 1] = std::max(height, 0);
}

void TemplateTable::set_column_widths(int from, int width, int count)
{
    for (int c = std::max(from, 1); c < from + count && c <= column_count(); ++c)
        widths_[c - 1] = std::max(width, 0);
}

void TemplateTable::merge(int row, int column, int rows, int columns)
{
    // The whole range must lie inside the grid; otherwise nothing changes.
    if (rows < 1 || columns < 1 || !valid(row, column) || !valid(row + rows - 1, column + columns - 1))
        return;
    const MergedRange added{row, column, rows, columns};
    // Rectangle intersection: every stored range sharing a cell with the new one is removed, so
    // ranges added through merge do not overlap and merged_range_at finds at most one of them.
    merges_.removeIf([&](const MergedRange& m) {
        return m.row < row + rows && row < m.row + m.rows && m.column < column + columns
            && column < m.column + m.columns;
    });
    // A 1 x 1 merge only removes what it touches, acting as a split.
    if (rows * columns > 1)
        merges_.append(added);
}

bool TemplateTable::split(int row, int column)
{
    // removeIf returns how many ranges it removed.
    return merges_.removeIf([&](const MergedRange& m) { return m.contains(row, column); }) > 0;
}

// The pointer goes into merges_ and is good only until merges_ next changes.
const MergedRange* TemplateTable::merged_range_at(int row, int column) const
{
    for (const MergedRange& m : merges_)
        if (m.contains(row, column))
            return &m;
    return nullptr;
}

QByteArray TemplateTable::to_bytes() const
{
    // The magic goes in as raw bytes without a length; the stream below appends after it.
    QByteArray out(kMagic);
    QDataStream s(&out, QIODevice::WriteOnly | QIODevice::Append);
    // The fixed stream version keeps the byte layout the same whatever Qt the program is built
    // with.
    s.setVersion(QDataStream::Qt_6_4);
    s << kFormat;
    s << qint32(page_.paper) << qint32(page_.orientation) << qint32(page_.margin_left)
      << qint32(page_.margin_top) << qint32(page_.margin_right) << qint32(page_.margin_bottom);
    s << qint32(row_count()) << qint32(column_count());
    for (int h : heights_) s << qint32(h);
    for (int w : widths_) s << qint32(w);
    for (const auto& r : cells_)
        for (const TemplateCell& c : r)
            s << to_gbk(c.text) << to_gbk(c.font_face) << qint32(c.font_size) << qint32(c.font_style)
              << qint32(c.alignment) << c.text_colour << c.background << qint32(c.borders)
              << qint32(c.kind) << c.picture;
    s << qint32(merges_.size());
    for (const MergedRange& m : merges_)
        s << qint32(m.row) << qint32(m.column) << qint32(m.rows) << qint32(m.columns);
    return out;
}

bool TemplateTable::from_bytes(const QByteArray& bytes)
{
    // Builds a new table t, so *this stays unchanged on every early return.
    const qsizetype magic = qstrlen(kMagic);
    if (!bytes.startsWith(kMagic))
        return false;
    QDataStream s(bytes.mid(magic));
    s.setVersion(QDataStream::Qt_6_4);
    qint32 format = 0;
    s >> format;
    if (format != kFormat && format != kQtPaperFormat)
        return false;
    TemplateTable t;
    qint32 v[6];
    for (qint32& x : v) s >> x;
    t.page_ = {v[0], v[1], v[2], v[3], v[4], v[5]};
    // Format 1 held Qt's page size number: 1 to LastPageSize is converted, 0 or anything else
    // gives A4.
    if (format == kQtPaperFormat)
        t.page_.paper = v[0] > 0 && v[0] <= QPageSize::LastPageSize ? paper_of_page_size(QPageSize::PageSizeId(v[0]))
                                                                   : int(TemplatePaper::A4);
    qint32 rows = 0, columns = 0;
    s >> rows >> columns;
    // The claimed grid must fit in the bytes that follow before any of it is allocated.
    const qint64 cells = qint64(rows) * columns;
    // Bytes left in the buffer the stream reads; 0 without a device, so any claimed grid fails.
    const qint64 left = s.device() ? s.device()->bytesAvailable() : 0;
    // Products use qint64 so 100000 x 100000 cannot overflow. E.g. 10 x 10 needs 100 * 40 + 20 * 4
    // = 4080 bytes left, else the file is refused before resize allocates.
    if (s.status() != QDataStream::Ok || rows < 1 || columns < 1 || rows > kMaxSize || columns > kMaxSize
        || cells > kMaxCells || cells * kMinCellBytes + (qint64(rows) + columns) * 4 > left)
        return false;
    // resize sets the sizes, so the loops read exactly rows heights, columns widths and rows x
    // columns cells.
    t.resize(rows, columns);
    for (int& h : t.heights_) { qint32 x; s >> x; h = x; }
    for (int& w : t.widths_) { qint32 x; s >> x; w = x; }
    for (auto& r : t.cells_)
        for (TemplateCell& c : r) {
            QByteArray text, face;
            qint32 size, style, align, borders, kind;
            s >> text >> face >> size >> style >> align >> c.text_colour >> c.background >> borders >> kind
              >> c.picture;
            c.text = from_gbk(text);
            c.font_face = from_gbk(face);
            c.font_size = size;
            c.font_style = style;
            c.alignment = align;
            c.borders = borders;
            // Any kind other than 1 reads as text.
            c.kind = kind == 1 ? CellKind::Picture : CellKind::Text;
        }
    qint32 merges = 0;
    s >> merges;
    // Each merge takes 16 bytes; the count is checked against the cells and the bytes left before
    // reading.
    if (s.status() != QDataStream::Ok || merges < 0 || merges > cells
        || merges * 16 > (s.device() ? s.device()->bytesAvailable() : 0))
        return false;
    for (qint32 i = 0; i < merges && s.status() == QDataStream::Ok; ++i) {
        qint32 r, c, rs, cs;
        s >> r >> c >> rs >> cs;
        // Read ranges go through merge, so one outside the grid is dropped and a later overlapping
        // one replaces an earlier one.
        t.merge(r, c, rs, cs);
    }
    // Reading past the end sets the status, so a file cut short anywhere is refused whole.
    if (s.status() != QDataStream::Ok)
        return false;
    *this = std::move(t);
    return true;
}

bool TemplateTable::load_file(const QString& path)
{
    // A file that cannot be opened gives false and leaves the table unchanged.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return from_bytes(f.readAll());
}

bool TemplateTable::save_file(const QString& path) const
{
    // QSaveFile replaces path only on commit; an uncommitted file is discarded, so a short write,
    // which skips commit, leaves the old file in place.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = to_bytes();
    return f.write(bytes) == bytes.size() && f.commit();
}
