#pragma once
// TemplateTable: the table of one print template, and its file format (.frf).
//
// A template is a grid of cells numbered from 1. Row heights and column widths
// are in 0.1 mm; font sizes in 0.1 point (90 = 9 pt). Per cell: text, font face,
// size, style (1 bold, 2 italic, 4 underline, summed), alignment code (1 the
// default, 4 left, 5 centred, 6 right, 10 picture; the other codes up to 14 draw
// as left), text and background colour (ARGB; a background with alpha 0 is not
// painted), border flags (1 left, 2 top, 4 right, 8 bottom) and kind (text or
// picture with the picture's JPG/GIF/BMP bytes). Merged ranges and the page
// settings (paper, orientation, margins in 0.1 mm) go with the table.
//
// The .frf file (and dylb.BZ, which holds the same bytes):
//   magic "KVFRF" and a format number (2), then a QDataStream (Qt 6.4, big
//   endian) holding: page settings (paper code (TemplatePaper), orientation,
//   left, top, right, bottom margin), row count, column count, every row height, every column
//   width, then every cell row by row (text as GB18030 bytes, face as GB18030
//   bytes, size, style, alignment, text colour, background colour, borders,
//   kind, picture bytes), then the merged ranges (count, then row, column,
//   rows, columns each). A file that does not start with the magic, holds
//   another format number or ends early does not load; neither does one whose
//   row and column counts claim more cells than its bytes can hold (checked
//   before anything is allocated) or more than kMaxCells. Format 1 files (the
//   paper as Qt's page size number, 0 meant as A4) still load, their paper
//   turned into its code.

#include <QByteArray>
#include <QPageSize>
#include <QString>
#include <QVector>

inline constexpr int kAlignDefault = 1;
inline constexpr int kAlignLeft = 4;
inline constexpr int kAlignCentre = 5;
inline constexpr int kAlignRight = 6;
inline constexpr int kAlignPicture = 10;

enum BorderFlag { BorderLeft = 1, BorderTop = 2, BorderRight = 4, BorderBottom = 8,
                  BorderInnerVertical = 16, BorderInnerHorizontal = 32 };

enum class CellKind { Text = 0, Picture = 1 };

struct TemplateCell {
    QString text;
    QString font_face = QStringLiteral("Noto Sans CJK SC");
    int font_size = 90;
    int font_style = 0;
    int alignment = kAlignDefault;
    quint32 text_colour = 0xFF000000u;
    quint32 background = 0x00FFFFFFu;
    int borders = 0;
    CellKind kind = CellKind::Text;
    QByteArray picture;
    bool operator==(const TemplateCell&) const = default;
};

struct MergedRange {
    int row, column, rows, columns;
    bool contains(int r, int c) const
    {
        return r >= row && r < row + rows && c >= column && c < column + columns;
    }
    bool operator==(const MergedRange&) const = default;
};

// Paper of a template as stored in its page settings. The codes are the
// template format's own (never a Qt enum value): 0 is A4, the default, and what
// every template stored so far holds.
enum class TemplatePaper : int { A4 = 0, A3 = 1, A5 = 2, B5 = 3, Letter = 4, Legal = 5, A6 = 6, B4 = 7,
                                 Executive = 8, Tabloid = 9 };

// The page size a stored paper code means; an unknown code is A4.
QPageSize::PageSizeId page_size_of_paper(int paper);
// The stored code of a page size; a size without a code is A4.
int paper_of_page_size(QPageSize::PageSizeId size);

struct TemplatePageSettings {
    int paper = int(TemplatePaper::A4);  // TemplatePaper code
    int orientation = 0;  // 0 portrait, 1 landscape
    int margin_left = 100, margin_top = 100, margin_right = 100, margin_bottom = 100;  // 0.1 mm
    bool operator==(const TemplatePageSettings&) const = default;
};

class TemplateTable {
public:
    inline static constexpr int kDefaultRowHeight = 60;     // 6 mm
    inline static constexpr int kDefaultColumnWidth = 250;  // 25 mm
    // Largest grid a template file may hold (a shop's forms use a few hundred cells).
    inline static constexpr qint64 kMaxCells = 250000;

    TemplateTable() { reset(); }

    // One empty cell, no merges, default page settings.
    void reset();
    int row_count() const { return int(heights_.size()); }
    int column_count() const { return int(widths_.size()); }
    // Makes the table rows x columns of empty cells (at least 1 x 1).
    void resize(int rows, int columns);

    bool valid(int row, int column) const;
    // The cell; an invalid position gives an empty default cell (reads) or is ignored (writes).
    TemplateCell cell(int row, int column) const;
    void set_cell(int row, int column, const TemplateCell& cell);

    QString text(int row, int column) const { return cell(row, column).text; }
    void set_text(int row, int column, const QString& text);
    int font_size(int row, int column) const { return cell(row, column).font_size; }
    int font_style(int row, int column) const { return cell(row, column).font_style; }
    int alignment(int row, int column) const { return cell(row, column).alignment; }
    quint32 text_colour(int row, int column) const { return cell(row, column).text_colour; }
    quint32 background(int row, int column) const { return cell(row, column).background; }
    // Range setters: first row, first column, row count, column count.
    void set_font_size(int row, int column, int size, int rows = 1, int columns = 1);
    void set_font_style(int row, int column, int style, int rows = 1, int columns = 1);
    void set_alignment(int row, int column, int code, int rows = 1, int columns = 1);
    void set_text_colour(int row, int column, quint32 colour, int rows = 1, int columns = 1);
    void set_background(int row, int column, quint32 colour, int rows = 1, int columns = 1);
    bool has_border(int row, int column, int flag) const { return (cell(row, column).borders & flag) != 0; }
    // Adds border flags over a range: 1/2/4/8 on the range's outer edges, 16 the
    // vertical and 32 the horizontal lines inside it.
    void add_borders(int row, int column, int flags, int rows = 1, int columns = 1);
    void clear_borders(int row, int column, int rows = 1, int columns = 1);
    void clear_texts(int row, int column, int rows = 1, int columns = 1);
    CellKind cell_kind(int row, int column) const { return cell(row, column).kind; }
    void set_cell_kind(int row, int column, CellKind kind);
    void set_picture(int row, int column, const QByteArray& bytes);

    // New rows get the height of the row above them (of row 1 when inserted at the top).
    void insert_rows(int before, int count = 1);
    void insert_columns(int before, int count = 1);
    void delete_rows(int from, int count = 1);
    void delete_columns(int from, int count = 1);
    int row_height(int row) const;
    int column_width(int column) const;
    void set_row_heights(int from, int height, int count = 1);
    void set_column_widths(int from, int width, int count = 1);

    // Merging replaces every merged range the new one touches.
    void merge(int row, int column, int rows, int columns);
    // Splits the merged range that holds the cell; false when it holds none.
    bool split(int row, int column);
    const QVector<MergedRange>& merged_ranges() const { return merges_; }
    // The merged range that holds the cell, or nullptr.
    const MergedRange* merged_range_at(int row, int column) const;

    TemplatePageSettings page_settings() const { return page_; }
    void set_page_settings(const TemplatePageSettings& page) { page_ = page; }

    QByteArray to_bytes() const;
    // Replaces the table with the one the bytes hold; false (table unchanged)
    // when they are not a template.
    bool from_bytes(const QByteArray& bytes);
    bool load_file(const QString& path);
    bool save_file(const QString& path) const;

    bool operator==(const TemplateTable&) const = default;

private:
    template <typename F> void for_range(int row, int column, int rows, int columns, F f);
    QVector<int> heights_, widths_;
    QVector<QVector<TemplateCell>> cells_;
    QVector<MergedRange> merges_;
    TemplatePageSettings page_;
};
