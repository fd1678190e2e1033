#pragma once
// Printing a saved business document through a print template (dylb).
//
// dylb row: MC name, KID owning kind, WJM working-copy file name in RePort,
// LBBM template class ("110" repair-order forms, "250" batch dispatch), HLX
// content row (1-based, "0"/empty none), FKID detail kind, BZ the template's
// .frf bytes (the master copy), XT "1" system template.
//
// Cell placeholders (blanks, half- and full-width, are ignored; a placeholder is
// the whole cell): the system ones (%单位名称%, %单位电话%, %单位传真%,
// %单位地址%, %系统时间%, %服务条款%, %合计金额大写%, %本次结算大写%,
// %材料费大写%) and field ones "%" caption "_" zdylm ID "%". Free rows are filled
// from the document's wxsj row; the content row is repeated once per document
// line (income and expense vouchers: the lines on income and expense accounts;
// money transfers: the lines with a positive amount; goods transfers: without
// the receiving warehouse's 'DB' set). Whatever still begins and ends with "%"
// after filling prints empty.

#include "storage/database.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

class TemplateTable;

// Content row of the template being printed (dylb.HLX); 0 = none.
extern int g_template_content_row;

// --- template storage
// Path of a file in the program folder's RePort folder.
QString report_file_path(const QString& file_name);
// Makes the RePort folder when the program folder lacks it; false when it
// cannot be made.
bool ensure_report_folder();
// True when a file name from stored data or typed text stays inside RePort: not
// empty, no folder separator, not "." or "..".
bool is_plain_file_name(const QString& file_name);
// Writes the bytes to RePort\file name (replacing it); false when the name is
// not one the print-settings archive takes back (is_template_file_name) or the
// file cannot be written.
bool write_report_file(const QString& file_name, const QByteArray& bytes);
// Stores the template bytes in dylb.BZ of the row through the table object.
// Runs inside the caller's transaction (begins and commits nothing); false with
// the connection's error when the row is missing or the write fails.
bool save_template_bytes(const QString& template_id, const QByteArray& bytes);
QByteArray read_template_bytes(const QString& template_id);
// Writes the row's BZ to its working copy RePort\WJM; false when the row has no
// file name or the file cannot be written.
bool write_template_working_copy(const QString& template_id);

// --- engine
// Fills the template into the table and shows its print preview. Never changes
// the database. False when the template could not be read (nothing shown).
bool print_document(Connection& database, const QString& template_id, const QString& document_id,
                    TemplateTable& table);
// The cells (row, column) a fill has put a value into. A value prints as it is
// stored: only the template's own marks are read as placeholders, and only
// those left unfilled print empty ("%急件%" stored in a document prints as it is).
using FilledCells = QSet<std::pair<int, int>>;
// System placeholders everywhere, field placeholders outside the content row.
void fill_print_header(const QString& document_id, TemplateTable& table, FilledCells* filled = nullptr);
// Repeats the content row once per line and fills each copy from its line;
// nothing when there is no content row or it lies outside the table. The
// cells of filled below an inserted row move down with it.
void fill_print_content_rows(const QString& detail_kind_id, const QStringList& lines, TemplateTable& table,
                             FilledCells* filled = nullptr);
// The MC of the record an ID column points to (the override replaces the field name).
QString resolve_id_name(const QString& field, const QString& value, const QString& override_field);
// Amount in capital numerals: 1234.56 gives 壹仟贰佰叁拾肆点伍陆.
QString to_capital_numerals(double value);

// A print command of a document window: checks the right (refusal shows
// "您无权操作此模块！"), refuses an unchosen template with "选择报表名称！",
// prints, and with a document number writes the log row
// "打印{" + template name + "}：" + number once the preview is shown. False
// when nothing was printed (no log row then).
bool print_with_right(const QString& right_code, const QString& template_id, const QString& template_name,
                      const QString& document_id, const QString& document_number, TemplateTable& table);
