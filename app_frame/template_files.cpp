#include "app_frame/template_files.h"

#include "app_frame/pinyin.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/program_folder.h"

#include <QList>
#include <QSet>

#include <utility>

namespace {

const QString kExtension = QStringLiteral(".frf");

// The ID and file name of every template, in ID order.
bool read_template_files(QList<std::pair<QString, QString>>& rows)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID, WJM from dylb order by ID")))
        return false;
    while (rs.next())
        rows.append({rs.text(0), rs.text(1)});
    return true;
}

// The initials of a template's name as a file name's base: a character that
// an archive entry's name may not hold (a folder separator, the colon of a
// drive letter: "新：维修单" gives "x:wxd") is left out.
QString file_base(const QString& name)
{
    QString base = pinyin_initials(name);
    base.remove(QLatin1Char('/')).remove(QLatin1Char('\\')).remove(QLatin1Char(':'));
    return base;
}

QString first_free_name(const QString& name, const QSet<QString>& taken)
{
    const QString base = file_base(name);
    if (!base.isEmpty() && !taken.contains((base + kExtension).toLower()))
        return base + kExtension;
    for (int n = 1;; ++n) {
        const QString file = base + QString::number(n) + kExtension;
        if (!taken.contains(file.toLower()))
            return file;
    }
}

// Whether a file name is shared with a row before it, missing, or one that
// stays inside RePort but the print-settings archive could not take back (a
// name leading out of RePort is refused where it is used).
bool needs_own_file(const QString& file, const QSet<QString>& earlier)
{
    return file.trimmed().isEmpty() || earlier.contains(file.toLower())
        || (is_file_name_inside_folder(file) && !is_template_file_name(file));
}

} // namespace

bool is_file_name_inside_folder(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QStringLiteral("..") && name != QStringLiteral(".");
}

bool is_template_file_name(const QString& name)
{
    return is_safe_entry_name(name) && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char(':'));
}

QString free_template_file_name(const QString& name, const QString& own_id)
{
    QList<std::pair<QString, QString>> rows;
    if (!read_template_files(rows))
        return QString();
    QSet<QString> taken;
    for (const auto& [id, file] : rows)
        if (id != own_id)
            taken.insert(file.toLower());
    return first_free_name(name, taken);
}

bool split_shared_template_files()
{
    QList<std::pair<QString, QString>> rows;
    if (!read_template_files(rows))
        return false;
    QSet<QString> taken;
    for (const auto& row : rows)
        taken.insert(row.second.toLower());
    QSet<QString> earlier;
    for (const auto& [id, file] : rows) {
        if (!needs_own_file(file, earlier)) {
            earlier.insert(file.toLower());
            continue;
        }
        const QString name = first_free_name(read_field_by_key(QStringLiteral("dylb"), QStringLiteral("MC"), id), taken);
        if (!g_database.execute(QStringLiteral("update dylb set WJM=? where ID=?"), {name, id}))
            return false;
        taken.insert(name.toLower());
        earlier.insert(name.toLower());
    }
    return true;
}

bool give_templates_their_own_files()
{
    QList<std::pair<QString, QString>> rows;
    bool shared = false;
    if (read_template_files(rows)) {
        QSet<QString> earlier;
        for (const auto& row : rows) {
            shared = shared || needs_own_file(row.second, earlier);
            earlier.insert(row.second.toLower());
        }
        if (!shared)
            return true;
    }
    return run_checked_transaction(QStringLiteral("dylb"), QStringLiteral("数据更新出错啦！"), [] {
        if (split_shared_template_files())
            return true;
        show_db_error(QStringLiteral("dylb"), QStringLiteral("数据更新出错啦！"));
        return false;
    });
}
