/*
 * Finds the previous or next document of a kind by reading a single neighbouring wxsj ID.
 * read_neighbour runs the query and returns nullopt after a failed one (its error box shown).
 * neighbour_document folds that into an empty ID, while DocumentPlace::step tells "none" apart
 * from failure.
 */
#include "documents/document_position.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <limits>
#include <optional>

namespace {

// The ID a comparison starts from: a new document (or an ID that is not a
// number) lies beyond every stored one.
qint64 id_bound(const QString& document_id)
{
    bool ok = false;
    const qint64 id = document_id.trimmed().toLongLong(&ok);
    // A trimmed number is used as is (" 42 " gives 42); an empty or non-numeric ID gives the
    // largest qint64, so Previous finds the kind's last document.
    return ok ? id : std::numeric_limits<qint64>::max();
}

bool query_failed()
{
    return show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
}

// The neighbouring ID, empty when there is none; nothing after a failed query.
std::optional<QString> read_neighbour(const QString& kind_id, const QString& document_id, DocumentStep step,
                                      const QString& only_where)
{
    const qint64 from = id_bound(document_id);
    // A new document has no next one, so no query is run.
    if (step == DocumentStep::Next && from == std::numeric_limits<qint64>::max())
        return QString();
    RecordSet rs;
    // The parentheses keep an "or" inside the condition from escaping the KID and ID bounds.
    const QString also = only_where.isEmpty() ? QString() : QStringLiteral(" and (") + only_where + QLatin1Char(')');
    const QString sql = step == DocumentStep::Previous
                            ? QStringLiteral("select ID from wxsj where KID=? and ID<?") + also
                                  + QStringLiteral(" order by ID desc limit 1")
                            : QStringLiteral("select ID from wxsj where KID=? and ID>?") + also
                                  + QStringLiteral(" order by ID limit 1");
    if (!rs.open(sql, {kind_id, from})) {
        query_failed();
        return std::nullopt;
    }
    return rs.next() ? rs.text(0) : QString();
}

} // namespace

QString neighbour_document(const QString& kind_id, const QString& document_id, DocumentStep step,
                           const QString& only_where)
{
    return read_neighbour(kind_id, document_id, step, only_where).value_or(QString());
}

bool DocumentPlace::step(DocumentStep direction)
{
    const std::optional<QString> neighbour = read_neighbour(kind_id, document_id, direction, only_where);
    if (!neighbour)
        return false;
    if (neighbour->isEmpty()) {
        show_message(QStringLiteral("无记录了！"));
        return false;
    }
    // The place changes only when a neighbour was found.
    document_id = *neighbour;
    return true;
}
