#pragma once
// The repair knowledge table wxzl: the pin-table text of integrated circuits,
// the search of a category, and opening an entry's attached file. No widgets.

#include <QList>
#include <QString>

#include <functional>

// One row of the pin grid.
struct PinRow {
    QString pin, function, voltage, remark;
};

// The 1-based row of the first kept pin row whose cells hold "@" or "#" (which
// the text cannot carry); 0 when there is none.
int pin_row_with_marker(const QList<PinRow>& rows);
// YJ: per kept row its grid position, " @", function, " @", voltage, " @",
// remark, " #". Rows whose three cells are blank (half- or full-width) are left
// out without renumbering the later ones.
QString encode_pin_table(const QList<PinRow>& rows);
// The rows of a stored YJ: pieces cut at "#" (a last empty piece dropped), each
// cut at "@" into pin, function, voltage and remark with every blank removed.
QList<PinRow> decode_pin_table(const QString& text);

// One entry found by a search.
struct RepairDataItem {
    QString id, name, models;
};
inline constexpr int kRepairDataListLimit = 3000;
// The entries of the category (1, 2 or 3) whose name or models contain the text
// (every entry for an empty text), at most 3000, in ID order. False after a
// failed query (error box "wxzl" shown).
bool search_repair_entries(const QString& text, int category, QList<RepairDataItem>& items);

// Opens an attached file with the desktop's default viewer, never as a
// program: a path that is no existing regular file is refused with
// "文件不存在：" + path, an executable or a .desktop launcher with
// "不能打开可执行文件：" + path; a viewer that fails is reported with
// "文件打开失败：" + path. True when the viewer took the file.
bool open_attached_file(const QString& path);
// Replaces the desktop viewer (tests); an empty function restores it.
using FileViewer = std::function<bool(const QString& path)>;
void set_file_viewer(FileViewer viewer);
