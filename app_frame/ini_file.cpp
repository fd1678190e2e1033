/*
 * Reads and edits GBK-encoded INI files line by line, leaving every other line, comment and blank
 * as it was. Each public call reads the whole file with read_lines and locates the entry with
 * find_entry. A change then rewrites all lines through write_lines. Sections and keys match
 * case-insensitively, and the first match wins.
 */
#include "app_frame/ini_file.h"

#include "app_frame/codec.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

namespace {

QStringList read_lines(const QString& path)
{
    QFile f(path);
    // A missing or unreadable file reads as no lines, so read_ini returns its default and
    // write_ini starts a new file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = from_gbk(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    // write_lines ends every line with CRLF, so keeping this empty piece would add one more blank
    // line at each rewrite.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool write_lines(const QString& path, const QStringList& lines)
{
    // QSaveFile replaces the file only at commit, so a failed write leaves the old file whole.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QString& line : lines)
        text += line + QLatin1String("\r\n");
    f.write(to_gbk(text));
    return f.commit();
}

bool is_section(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    // "[]" passes here with an empty name.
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
    // The key ends at the first '=', so a value may itself contain '='.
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
qsizetype find_entry(const QStringList& lines, const QString& section, const QString& key,
                     qsizetype* section_end, QString* value)
{
    *section_end = -1;
    bool inside = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString name;
        if (is_section(lines[i], &name)) {
            // The next header ends the search, so only the first of repeated same-named sections
            // is searched.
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
        // Only non-blank lines move section_end, so new entries go before a section's trailing
        // blanks: for "[A]","x=1","","[B]" and key y, end stays 2 and y lands before the blank.
        if (!lines[i].trimmed().isEmpty())
            *section_end = i + 1;
        if (split_entry(lines[i], &k, value) && same(k, key))
            return i;
    }
    return -1;
}

} // namespace

QString read_ini(const QString& path, const QString& section, const QString& key, const QString& default_value)
{
    const QStringList lines = read_lines(path);
    qsizetype end = -1;
    QString value;
    if (find_entry(lines, section, key, &end, &value) < 0)
        return default_value;
    return value;
}

bool write_ini(const QString& path, const QString& section, const QString& key, const QString& value)
{
    QStringList lines = read_lines(path);
    qsizetype end = -1;
    QString old;
    const QString entry = key + QLatin1Char('=') + value;
    const qsizetype at = find_entry(lines, section, key, &end, &old);
    // The line is rebuilt from the key as passed, dropping its former spacing and case.
    if (at >= 0)
        lines[at] = entry;
    else if (end >= 0)
        lines.insert(end, entry);
    else {
        // A blank line separates an appended section from the text before it.
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines.append(entry);
    }
    return write_lines(path, lines);
}

bool delete_ini_key(const QString& path, const QString& section, const QString& key)
{
    QStringList lines = read_lines(path);
    qsizetype end = -1;
    QString old;
    const qsizetype at = find_entry(lines, section, key, &end, &old);
    // A key that is not there counts as deleted, and the file is not rewritten.
    if (at < 0)
        return true;
    lines.removeAt(at);
    return write_lines(path, lines);
}
