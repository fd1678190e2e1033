/*
 * Helpers for the repair data assistant. Pin tables are stored as one text, with each non-blank
 * row written as "n @function @voltage @remark #". Rows can be searched in wxzl by name or model
 * within a category. Attached files are opened through a viewer that can be replaced.
 */
#include "repair_service/repair_assistant_data.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

QString without_blanks(QString text)
{
    // Only ASCII spaces and U+3000 full-width spaces are removed; tabs and other whitespace stay.
    return text.remove(QLatin1Char(' ')).remove(QChar(0x3000));
}

bool blank_row(const PinRow& row)
{
    return without_blanks(row.function + row.voltage + row.remark).isEmpty();
}

bool has_marker(const QString& text)
{
    return text.contains(QLatin1Char('@')) || text.contains(QLatin1Char('#'));
}

FileViewer& viewer()
{
    static FileViewer v;
    return v;
}

} // namespace

// Returns the 1-based number of the first non-blank row whose text holds '@' or '#', which would
// break the encoding, or 0 if there is none.
int pin_row_with_marker(const QList<PinRow>& rows)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PinRow& r = rows[i];
        if (!blank_row(r) && (has_marker(r.function) || has_marker(r.voltage) || has_marker(r.remark)))
            return static_cast<int>(i + 1);
    }
    return 0;
}

QString encode_pin_table(const QList<PinRow>& rows)
{
    QString text;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const PinRow& r = rows[i];
        if (blank_row(r))
            continue;
        // The number is the row's original index plus one, so skipped blank rows leave gaps. For
        // example, rows a, blank, c are encoded as 1 and 3.
        text += QString::number(i + 1) + QStringLiteral(" @") + r.function + QStringLiteral(" @") + r.voltage
                + QStringLiteral(" @") + r.remark + QStringLiteral(" #");
    }
    return text;
}

QList<PinRow> decode_pin_table(const QString& text)
{
    // A trailing '#' leaves an empty last piece, which is dropped, so empty text gives no rows.
    // Empty pieces inside the text, as in "##", still become rows with empty fields.
    QStringList pieces = text.split(QLatin1Char('#'));
    if (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    QList<PinRow> rows;
    for (const QString& piece : pieces) {
        const QStringList parts = piece.split(QLatin1Char('@'));
        const auto part = [&](int i) { return i < parts.size() ? without_blanks(parts[i]) : QString(); };
        // The first part is the stored number text, so a gap such as 1, 3 stays in the decoded
        // rows. Every part loses its spaces, including spaces inside values.
        rows.append({part(0), part(1), part(2), part(3)});
    }
    return rows;
}

bool search_repair_entries(const QString& text, int category, QList<RepairDataItem>& items)
{
    items.clear();
    // The text is wrapped in % so that it can match anywhere in MC or XH. Empty text matches the
    // whole category, up to kRepairDataListLimit rows.
    const QString pattern = QLatin1Char('%') + like_escape(text) + QLatin1Char('%');
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID, MC, XH from wxzl where (MC like ? escape '\\' or XH like ? escape '\\') "
                                "and LBBM=? order by ID limit ?"),
                 {pattern, pattern, QString::number(category), kRepairDataListLimit})) {
        show_db_error(QStringLiteral("wxzl"), QString());
        return false;
    }
    while (rs.next())
        items.append({rs.text(0), rs.text(1), rs.text(2)});
    return true;
}

bool open_attached_file(const QString& path)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty() || !info.exists() || !info.isFile()) {
        show_message(QStringLiteral("文件不存在：") + path);
        return false;
    }
    // Executables and .desktop files are refused before any viewer is tried.
    if (info.isExecutable() || info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0) {
        show_message(QStringLiteral("不能打开可执行文件：") + path);
        return false;
    }
    const QString full = info.absoluteFilePath();
    // An empty viewer falls back to the system handler for the file's local URL.
    const bool opened = viewer() ? viewer()(full) : QDesktopServices::openUrl(QUrl::fromLocalFile(full));
    if (!opened)
        show_message(QStringLiteral("文件打开失败：") + path);
    return opened;
}

void set_file_viewer(FileViewer v)
{
    viewer() = std::move(v);
}
