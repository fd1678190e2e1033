#include "storage/ini_file.h"

#include "storage/codec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <vector>

namespace {

// One line of the file: its bytes as stored, its line end ("\r\n", "\n" or none
// for a last line without one) and its decoded text. Lines that are not changed
// are written back from their bytes, so the file keeps whatever it held.
struct Line {
    QByteArray bytes;
    QByteArray end;
    QString text;
};

struct IniText {
    QByteArray original;
    std::vector<Line> lines;

    QString text(qsizetype i) const { return lines[std::size_t(i)].text; }
    qsizetype size() const { return qsizetype(lines.size()); }
};

IniText read_lines(const QString& path)
{
    IniText ini;
    QFile f(path);
    // Read straight into the text: a buffered read would take a buffer far
    // larger than the file first, for every setting a window asks.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return ini;
    ini.original = f.readAll();
    const QByteArray& all = ini.original;
    qsizetype from = 0;
    while (from < all.size()) {
        const qsizetype nl = all.indexOf('\n', from);
        Line line;
        if (nl < 0) {
            line.bytes = all.mid(from);
            from = all.size();
        } else {
            const bool crlf = nl > from && all[nl - 1] == '\r';
            line.bytes = all.mid(from, nl - from - (crlf ? 1 : 0));
            line.end = crlf ? QByteArray("\r\n") : QByteArray("\n");
            from = nl + 1;
        }
        line.text = from_gbk(line.bytes);
        ini.lines.push_back(std::move(line));
    }
    return ini;
}

// The line end new lines get: the file's own, CRLF for a new file.
QByteArray line_end(const IniText& ini)
{
    for (const Line& line : ini.lines) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

void set_line(IniText& ini, qsizetype at, const QString& text)
{
    Line& line = ini.lines[std::size_t(at)];
    line.text = text;
    line.bytes = to_gbk(text);
}

void insert_line(IniText& ini, qsizetype at, const QString& text)
{
    const QByteArray end = line_end(ini);
    if (at > 0 && ini.lines[std::size_t(at - 1)].end.isEmpty())
        ini.lines[std::size_t(at - 1)].end = end;
    ini.lines.insert(ini.lines.begin() + at, Line{to_gbk(text), end, text});
}

// Writes the lines unless they give the bytes the file already holds.
bool write_lines(const QString& path, const IniText& ini)
{
    QByteArray bytes;
    for (const Line& line : ini.lines)
        bytes += line.bytes + line.end;
    if (bytes == ini.original && QFile::exists(path))
        return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return f.commit();
}

bool is_section(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

// Splits "key=value"; false for lines without "=" and comments.
bool split_entry(const QString& line, QString* key, QString* value)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return false;
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    *key = line.left(eq).trimmed();
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the key's line within the section, or -1; section_end gets the index
// after the section's last entry (or -1 when the section is missing).
qsizetype find_entry(const IniText& lines, const QString& section, const QString& key,
                     qsizetype* section_end, QString* value)
{
    *section_end = -1;
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines.text(i);
        QString name;
        if (is_section(line, &name)) {
            if (inside)
                return -1;
            inside = same(name, section);
            if (inside)
                *section_end = i + 1;
            continue;
        }
        if (!inside)
            continue;
        QString k;
        if (!line.trimmed().isEmpty())
            *section_end = i + 1;
        if (split_entry(line, &k, value) && same(k, key))
            return i;
    }
    return -1;
}

} // namespace

QString read_ini(const QString& path, const QString& section, const QString& key, const QString& default_value)
{
    const IniText lines = read_lines(path);
    qsizetype end = -1;
    QString value;
    if (find_entry(lines, section, key, &end, &value) < 0)
        return default_value;
    return value;
}

bool write_ini(const QString& path, const QString& section, const QString& key, const QString& value)
{
    IniText lines = read_lines(path);
    qsizetype end = -1;
    QString old;
    const qsizetype at = find_entry(lines, section, key, &end, &old);
    if (at >= 0) {
        // A value that stays the same leaves the line, and the file, as they are.
        if (old == value)
            return true;
        const QString line = lines.text(at);
        set_line(lines, at, line.left(line.indexOf(QLatin1Char('='))).trimmed() + QLatin1Char('=') + value);
    } else if (end >= 0) {
        insert_line(lines, end, key + QLatin1Char('=') + value);
    } else {
        if (lines.size() > 0 && !lines.text(lines.size() - 1).trimmed().isEmpty())
            insert_line(lines, lines.size(), QString());
        insert_line(lines, lines.size(), QLatin1Char('[') + section + QLatin1Char(']'));
        insert_line(lines, lines.size(), key + QLatin1Char('=') + value);
    }
    return write_lines(path, lines);
}

bool delete_ini_key(const QString& path, const QString& section, const QString& key)
{
    IniText lines = read_lines(path);
    qsizetype end = -1;
    QString old;
    const qsizetype at = find_entry(lines, section, key, &end, &old);
    if (at < 0)
        return true;
    lines.lines.erase(lines.lines.begin() + at);
    return write_lines(path, lines);
}
