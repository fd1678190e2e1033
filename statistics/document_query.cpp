#include "statistics/document_query.h"

#include "admin/operation_log_query.h"
#include "app_frame/document_kind.h"
#include "app_frame/money.h"
#include "app_frame/operation_log.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/document_routines.h"
#include "documents/open_document.h"
#include "documents/settlement_hold.h"
#include "documents/write_guard.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/sliced_count.h"
#include "storage/quick_search_index.h"
#include "storage/sliced_page.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>

namespace {

const QString kDeleteError = QStringLiteral("数据删除出错啦！");

// The kinds whose settings name that counterparty kind, as " and (wxsj.KID = ...)";
// empty when none does; nothing when the lookup failed.
std::optional<QString> party_kind_condition(QueryPartyKind kind)
{
    RecordSet rs;
    const QString pattern =
        QStringLiteral("%{往来单位:") + like_escape(QString::number(static_cast<int>(kind))) + QStringLiteral("%");
    if (!rs.open(QStringLiteral("select ID from klb where SHWL like ? escape '\\' order by ID"), {pattern})) {
        show_db_error(QStringLiteral("klb"), QString());
        return std::nullopt;
    }
    QStringList parts;
    while (rs.next())
        parts << QStringLiteral("wxsj.KID = ") + sql_text(rs.text(0));
    if (parts.isEmpty())
        return QString();
    return QStringLiteral(" and (") + parts.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

// " and not (<a repair order kind> and not his own)"; nothing after the error
// box. The repair order kinds: business category 1xxx.
std::optional<QString> others_repair_orders_condition()
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from klb where SHWL like ? escape '\\' order by ID"),
                 {QStringLiteral("%{往来业务类别:1%")})) {
        show_db_error(QStringLiteral("klb"), QString());
        return std::nullopt;
    }
    QStringList kinds;
    while (rs.next())
        kinds << sql_text(rs.text(0));
    if (kinds.isEmpty())
        return QString();
    return QStringLiteral(" and not (KID in (") + kinds.join(QLatin1Char(',')) + QStringLiteral(") and not ")
           + own_orders_condition_now() + QLatin1Char(')');
}

}  // namespace

std::optional<QString> build_document_query(const DocumentQueryFilter& filter)
{
    QString condition;
    if (is_record_id(filter.kind_id))
        condition += QStringLiteral(" and KID = ") + sql_text(filter.kind_id);
    if (is_record_id(filter.party_id)) {
        const auto kinds = party_kind_condition(filter.party_kind);
        if (!kinds)
            return std::nullopt;
        condition += QStringLiteral(" and DWID = ") + sql_text(filter.party_id) + *kinds;
    }
    if (filter.expanded) {
        // An empty text matches every document, also one whose column is empty.
        // The quick-search index holds both columns of every document: the
        // candidates of the rarer text narrow the count (the like tests decide).
        QStringList likes;
        if (!filter.remark.isEmpty())
            likes << QStringLiteral("BZ like ") + like_contains(filter.remark);
        if (!filter.number.isEmpty())
            likes << QStringLiteral("BH like ") + like_contains(filter.number);
        if (!likes.isEmpty())
            condition += QStringLiteral(" and ")
                         + quick_search_narrowed(g_database, {filter.remark, filter.number},
                                                 likes.join(QStringLiteral(" and ")));
        if (is_record_id(filter.salesman_id))
            condition += QStringLiteral(" and YGID = ") + sql_text(filter.salesman_id);
        if (filter.audit_index == 1)
            condition += QStringLiteral(" and SH = '3'");
        else if (filter.audit_index == 2)
            condition += QStringLiteral(" and ifnull(SH, '') <> '3'");  // whatever route left it unaudited
    }
    // An operator limited to his own orders sees the repair orders that name
    // him and no other.
    if (limited_to_own_orders()) {
        const std::optional<QString> others = others_repair_orders_condition();
        if (!others)
            return std::nullopt;
        condition += *others;
    }
    return QStringLiteral("RQ>=") + sql_text(filter.from_date) + QStringLiteral(" and RQ<=") +
           sql_text(filter.to_date + QStringLiteral(" 23:59")) + condition;
}

QString document_query_page_label(qint64 total, int offset, int page_size, bool counted)
{
    const QString label = log_page_label(static_cast<int>(total), offset, page_size);
    if (counted)
        return label;
    // "共计： N…条  第 p/n…页"
    QString shown = label;
    shown.replace(shown.indexOf(QStringLiteral("条")), 1, QStringLiteral("…条"));
    return shown.replace(shown.indexOf(QStringLiteral("页")), 1, QStringLiteral("…页"));
}

namespace {

// The columns of a page's rows, read in pieces or in one statement: each name
// a column shows looked up by its ID, so that a piece reads the names of its
// own rows alone.
const QString kPieceColumns = QStringLiteral(
    "wxsj.ID, wxsj.KID, wxsj.BH, wxsj.RQ, wxsj.DWID, wxsj.KHXM, wxsj.HJJE, wxsj.BCJS, wxsj.ZDYG, wxsj.BZ, wxsj.SH, "
    "wxsj.BY2, (select MC from ygsj where ygsj.ID = wxsj.YGID), (select MC from khsj where khsj.ID = wxsj.DWID), "
    "(select MC from dqpp where dqpp.ID = wxsj.DWID), (select MC from ygsj where ygsj.ID = wxsj.DWID), "
    "(select MC from kfsj where kfsj.ID = wxsj.DWID)");

// Adds a row of the page's columns (kPieceColumns) to the page, `text(column)`
// its texts, `number(column)` its figures.
template <typename Text, typename Number>
void add_page_row(DocumentQueryPage& page, QHash<QString, DocumentKind>& kinds, const Text& text, const Number& number)
{
    const QString kind_id = text(1);
    auto found = kinds.find(kind_id);
    if (found == kinds.end())
        found = kinds.insert(kind_id, load_document_kind(kind_id));
    const DocumentKind& kind = *found;
    DocumentQueryRow row;
    row.reversed = text(11) == QLatin1String("T");
    const QString mark = row.reversed ? QStringLiteral("冲")
                         : text(10) == QLatin1String("3") ? QStringLiteral("审")
                                                          : QString();
    const QString table = party_table_for_kind(kind);
    QString party;
    if (!table.isEmpty()) {
        if (text(4).isEmpty())
            party = text(5);
        else if (table == QLatin1String("khsj"))
            party = text(13);
        else if (table == QLatin1String("dqpp"))
            party = text(14);
        else if (table == QLatin1String("ygsj"))
            party = text(15);
        else if (table == QLatin1String("kfsj"))
            party = text(16);
    }
    QString amount, settled;
    if (kind[8] == QStringLiteral("真")) {
        amount = text(6);
        settled = text(7);
        page.amount_total += number(6);
        page.settled_total += number(7);
    }
    row.texts = {mark, kind[0], text(2), party, text(3), text(12), amount, settled,
                 text(8), text(9), text(0) + QLatin1Char('|') + kind_id};
    page.rows << row;
}

}  // namespace

DocumentQueryPage fill_document_query(int offset, int count, const QString& condition, SlicedCount* counter)
{
    QElapsedTimer clock;
    clock.start();
    // The ms the turn had taken before (a search working out its condition).
    const qint64 before = counter ? counter->take_page_turn_ms() : 0;
    DocumentQueryPage page;
    page.offset = offset;
    page.page_size = count;
    const QString count_sql = QStringLiteral("select count(*) from wxsj where ") + condition;
    qint64 total = 0;
    // The page read in pieces within its count's range (over this turn and
    // later ones), or else in one statement.
    bool in_pieces = false;
    QList<QStringList> read;
    if (counter) {
        // The period's documents lie between the least and the largest ID of
        // its dates, which the date index gives, a month at a time between
        // events: the slices run over those IDs alone, each reading its own
        // by ID (through the date index every slice would read the whole
        // period). Where the documents dated outside the period are few
        // enough to read first, those between them are counted without
        // their dates, through an index alone.
        static const QRegularExpression period(QStringLiteral("^RQ>=('(?:[^']|'')*') and RQ<=('(?:[^']|'')*')"));
        const QRegularExpressionMatch dates = period.match(condition);
        QString sliced = condition;
        if (dates.hasMatch()) {
            const QString rest = condition.mid(dates.capturedLength());
            sliced = QStringLiteral("+RQ>=%1 and +RQ<=%2").arg(dates.captured(1), dates.captured(2)) + rest;
            static const QRegularExpression leading_and(QStringLiteral("^\\s*and\\s+"),
                                                        QRegularExpression::CaseInsensitiveOption);
            const QString further = QString(rest).remove(leading_and).trimmed();
            // The further tests stand apart from the dates only as terms of
            // the same "and".
            const bool apart = rest.trimmed().isEmpty()
                               || (further.size() < rest.trimmed().size()
                                   && last_top_level_word(further, QLatin1String("or")) < 0);
            const std::optional<QByteArray> kind = tested_kind(further);
            counter->set_dated_edges(apart ? period_edges(QStringLiteral("wxsj"), dates.captured(1), dates.captured(2),
                                                          kind ? sql_text(from_gbk(*kind)) : QString(), further)
                                           : SlicedCount::DatedEdges());
            counter->set_id_bounds_sql(
                period_id_bounds(QStringLiteral("wxsj"), dates.captured(1), dates.captured(2)));
        } else {
            counter->set_dated_edges({});
            counter->set_id_bounds_sql({});
        }
        const QString listed = QStringLiteral("where ") + sliced + QStringLiteral(" order by ID");
        // A count that holds no slices reads the page through the date index.
        const SlicedPage sliced_page = read_sliced_page(
            g_database, *counter, QStringLiteral("wxsj"), listed, kPieceColumns, offset, count,
            before + clock.elapsed(),
            QStringLiteral("select %1 from wxsj where %2 order by ID limit ?, ?").arg(kPieceColumns, condition));
        if (!sliced_page.ok) {
            show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
            return page;
        }
        in_pieces = true;
        read = sliced_page.rows;
        page.waiting = sliced_page.waiting;
        total = sliced_page.total;
        page.counted = sliced_page.counted;
    } else if (!g_database.cached_count(count_sql, total)) {
        RecordSet rs;
        if (!rs.open(count_sql) || !rs.next()) {
            show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
            return page;
        }
        total = rs.text(0).toLongLong();
        g_database.remember_count(count_sql, total);
    }

    QHash<QString, DocumentKind> kinds;
    if (in_pieces) {
        for (const QStringList& values : std::as_const(read))
            add_page_row(
                page, kinds, [&values](int c) { return values[c]; },
                [&values](int c) { return text_to_number(values[c]); });
    } else {
        // The page in one statement, the names looked up as a piece's are.
        RecordSet rs;
        const QString sql =
            QStringLiteral("select %1 from wxsj where %2 order by ID limit ?, ?").arg(kPieceColumns, condition);
        if (!page.waiting && !rs.open(sql, {offset, count})) {
            show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
            return page;
        }
        while (!page.waiting && rs.next())
            add_page_row(
                page, kinds, [&rs](int c) { return rs.text(c); }, [&rs](int c) { return rs.number(c); });
    }
    // Counted so far, the total holds the page at least.
    if (!page.counted)
        total = std::max<qint64>(total, static_cast<qint64>(offset) + page.rows.size());
    page.total = static_cast<int>(total);
    page.page_text = document_query_page_label(total, offset, count, page.counted);
    page.ok = true;
    page.previous_enabled = offset - count >= 0;
    page.next_enabled = page.counted ? offset + count < page.total : !page.waiting && page.rows.size() >= count;
    return page;
}

namespace {

// The query's own box and the box of the document's kind for the same action
// (the query's 反审核 is the kind's 审核 box, which covers both ways).
// The kind the document is stored with: its rights decide.
QString stored_kind(const QString& document_id)
{
    return read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("KID"), document_id);
}

bool query_action_allowed(const QString& stored_kind_id, const QString& query_right, KindAction action,
                          bool with_message)
{
    return check_right(query_right, with_message)
           && check_right(kind_action_right(stored_kind_id, action), with_message);
}

}  // namespace

bool delete_document_from_query(const QString& document_id, const QString& kind_id)
{
    if (document_id.isEmpty()
        || !query_action_allowed(stored_kind(document_id), QStringLiteral("899103"), KindAction::Delete, true))
        return false;
    const LoadedRecord loaded = read_loaded_record(QStringLiteral("wxsj"), document_id);
    if (!document_outside_order(document_id, QStringLiteral("删除"))
        || !outside_batch_settlement(document_id, kSettledNoDelete))
        return false;
    if (!ask_question(QStringLiteral("此操作将在信息库中删除一条记录，且不能恢复，您确认吗？"), QStringLiteral("警告")))
        return false;
    const QString kind_name = read_field_by_key(QStringLiteral("klb"), QStringLiteral("MC"), kind_id);
    const QString settings = read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), kind_id);
    const bool salary = settings.contains(QStringLiteral("{往来业务类别:6401"));
    const bool deleted = run_checked_transaction(QStringLiteral("wxsj"), kDeleteError, [&] {
        if (!record_unchanged(loaded) || !outside_batch_settlement(document_id, kSettledNoDelete))
            return false;
        // The number goes into the log row; the delete of the document's family
        // undoes what the document wrote (its own window's routine).
        const QString number = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("BH"), document_id);
        if (!delete_stored_document(document_id))
            return false;
        return write_operation_log(salary ? QStringLiteral("删除【%1】单据：单号{%2}").arg(kind_name, number)
                                          : QStringLiteral("删除单据：单号{%1}").arg(number));
    });
    if (!deleted)
        return false;
    show_message(QStringLiteral("数据已删除！"), QStringLiteral("操作成功"));
    return true;
}

bool unaudit_document_from_query(const QString& document_id)
{
    if (document_id.isEmpty()
        || !query_action_allowed(stored_kind(document_id), QStringLiteral("899104"), KindAction::Audit, true))
        return false;
    LoadedRecord loaded = read_loaded_record(QStringLiteral("wxsj"), document_id);
    if (loaded.audit_state != QLatin1String("3")) {
        show_message(QStringLiteral("未审核单据，不需反审核！"));
        return false;
    }
    if (!outside_batch_settlement(document_id, kSettledNoUnaudit))
        return false;
    if (!ask_question(QStringLiteral("您确认要反审核吗？")))
        return false;
    const QString number = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("BH"), document_id);
    if (!run_guarded_write(loaded, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
            return outside_batch_settlement(document_id, kSettledNoUnaudit) && cancel_audit_stored_document(document_id)
                   && write_operation_log(QStringLiteral("反审核单据：单号{%1}").arg(number));
        }))
        return false;
    show_message(QStringLiteral("反审核成功！"));
    return true;
}

QueryMenuState query_menu_state(const QString& document_id, const QString& kind_id)
{
    QueryMenuState state;
    if (document_id.isEmpty())
        return state;
    const QString settings = read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), kind_id);
    state.unaudit_visible = settings.contains(QStringLiteral("{往来业务类别:2")) ||
                            settings.contains(QStringLiteral("{往来业务类别:11"));
    if (read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("BY2"), document_id) == QLatin1String("F")) {
        const QString stored = stored_kind(document_id);
        state.delete_enabled = query_action_allowed(stored, QStringLiteral("899103"), KindAction::Delete, false);
        state.unaudit_enabled = query_action_allowed(stored, QStringLiteral("899104"), KindAction::Audit, false);
    }
    return state;
}

void show_record_in_combo_by_name(const QString& table, QComboBox* combo, const QString& id, QueryPartyKind kind)
{
    RecordSet rs;
    if (!is_sql_identifier(table) || !rs.open(QStringLiteral("select MC from %1 where ID = ?").arg(table), {id})) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next()) {
        combo->setCurrentIndex(-1);
        return;
    }
    const QString name = rs.text(0);
    const qint64 number = id.toLongLong();
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemData(i).toLongLong() == number &&
            combo->itemData(i, Qt::UserRole + 1).toInt() == static_cast<int>(kind)) {
            combo->setCurrentIndex(i);
            return;
        }
    }
    combo->addItem(name, number);
    combo->setItemData(combo->count() - 1, static_cast<int>(kind), Qt::UserRole + 1);
    combo->setCurrentIndex(combo->count() - 1);
}
