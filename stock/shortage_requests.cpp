#include "stock/shortage_requests.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "documents/posting_rules.h"
#include "stock/stock_document.h"
#include "stock/stock_views.h"
#include "storage/database.h"
#include "storage/sliced_count.h"
#include "storage/sliced_page.h"

#include <optional>

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");

// The columns of a line as the list shows it, its applicant, part and brand
// looked up by their IDs.
const QString kLineColumns = QStringLiteral(
    "(select MC from ygsj where ygsj.ID = wxmx.TYGID), RQ, (select MC from pjsj where pjsj.ID = wxmx.PJID), "
    "(select XH from pjsj where pjsj.ID = wxmx.PJID), "
    "(select dqpp.MC from pjsj join dqpp on dqpp.ID = pjsj.PPID where pjsj.ID = wxmx.PJID), XSL, GDBH, ID");
// The same of the lines m joined with their applicant, part and brand: one
// look-up of the part a line rather than three.
const QString kJoinedColumns = QStringLiteral("y.MC, m.RQ, p.MC, p.XH, d.MC, m.XSL, m.GDBH, m.ID");
const QString kJoinedLines = QStringLiteral(" from wxmx m left join ygsj y on y.ID = m.TYGID left join pjsj p on "
                                            "p.ID = m.PJID left join dqpp d on d.ID = p.PPID");

// The rows of a statement's page, each its columns from `first` on; the
// first column of the last row read in `head` (when given).
void read_rows(RecordSet& rs, int first, QList<QStringList>& rows, qint64* head = nullptr)
{
    const int columns = rs.column_count();
    while (rs.next()) {
        if (head)
            *head = rs.integer(0);
        QStringList row;
        row.reserve(columns - first);
        for (int c = first; c < columns; ++c)
            row << rs.text(c);
        rows << std::move(row);
    }
}

// The page of a kind whose lines lie within one slice's IDs, read with its
// total (the count's own slices would cost a statement more each); nothing
// when the kind spans more, or when the page lies past its last line.
// `bounds` gives the kind's least and largest ID, `where` the test of the
// list's lines m. A page short of full ends the lines: its total is the
// rows before it and its own. A full one is read again with its count in
// one statement, so that the two are of one state of the file.
std::optional<ShortagePage> read_narrow_kind(const QString& bounds, const QString& where, int offset, int page_size,
                                             bool& failed)
{
    failed = false;
    RecordSet ends;
    if (!ends.open(bounds) || !ends.next()) {
        failed = true;
        return std::nullopt;
    }
    ShortagePage page;
    page.ok = true;
    page.offset = offset;
    if (ends.text(0).isEmpty() || ends.text(1).isEmpty())
        return page;
    const qint64 least = ends.integer(0);
    const qint64 largest = ends.integer(1);
    ends.close();
    if (largest - least >= SlicedCount::first_slice_width())
        return std::nullopt;
    const QString within = QStringLiteral(" where m.ID>=?1 and m.ID<=?2 and ") + where;
    const QString lines = kJoinedLines + within + QStringLiteral(" order by m.ID limit ?3,?4");
    const QVariantList params{least, largest, offset, page_size};
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ") + kJoinedColumns + lines, params)) {
        failed = true;
        return std::nullopt;
    }
    read_rows(rs, 0, page.rows);
    rs.close();
    if (page.rows.size() < page_size && (offset == 0 || !page.rows.isEmpty())) {
        page.total = offset + page.rows.size();
        return page;
    }
    if (page.rows.isEmpty())
        return std::nullopt;
    page.rows.clear();
    if (!rs.open(QStringLiteral("select (select count(*) from wxmx m") + within + QStringLiteral("), ")
                     + kJoinedColumns + lines,
                 params)) {
        failed = true;
        return std::nullopt;
    }
    read_rows(rs, 1, page.rows, &page.total);
    if (page.rows.isEmpty())
        return std::nullopt;
    return page;
}

} // namespace

QString shortage_kind_id()
{
    QString condition = QStringLiteral("SHWL like '%{往来业务类别:2309%' order by PX, ID");
    const QString id = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    return is_record_id(id) ? id : QString();
}

ShortagePage read_shortage_page(SlicedCount& counter, const ShortageFilter& filter, int offset, int page_size,
                                qint64 spent)
{
    // The lines of the one kind lie in its index by ID: the count's slices
    // read them there, the date tested on each, between the first and the
    // last line of the kind (the two ends of its index).
    const QString kind_test = QStringLiteral("KID=") + sql_text(filter.kind_id);
    // The kind and applicant of the lines, and their dates (tested as "+RQ"
    // where the lines are read by ID, not through the date index), the
    // columns those of `line` ("m." or none).
    const auto kind = [&](const QString& line) {
        QString t = QStringLiteral(" and ") + line + kind_test;
        if (!filter.applicant_id.isEmpty())
            t += QStringLiteral(" and ") + line + QStringLiteral("TYGID=") + sql_text(filter.applicant_id);
        return t;
    };
    const auto dates = [&](const QString& date) {
        return date + QStringLiteral(">=") + sql_text(filter.from) + QStringLiteral(" and ") + date
               + QStringLiteral("<=") + sql_text(filter.to);
    };
    const QString sliced = dates(QStringLiteral("+RQ")) + kind(QString());
    const QString bounds =
        QStringLiteral("select (select min(ID) from wxmx where %1), (select max(ID) from wxmx where %1)").arg(kind_test);
    bool failed = false;
    std::optional<ShortagePage> narrow;
    // A count under way (or kept) goes on; a new one of a kind within one
    // slice is read with its page at once.
    if (!counter.counts(QStringLiteral("wxmx"), QStringLiteral("where ") + sliced))
        narrow = read_narrow_kind(bounds, dates(QStringLiteral("+m.RQ")) + kind(QStringLiteral("m.")),
                                  std::max(offset, 0), std::max(page_size, 1), failed);
    if (failed) {
        show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        return {};
    }
    if (narrow)
        counter.stop();
    counter.set_id_bounds_sql({bounds});
    // A count that holds no slices reads the page in one statement.
    SlicedPage read = narrow ? std::move(*narrow) : read_sliced_page(
        g_database, counter, QStringLiteral("wxmx"), QStringLiteral("where ") + sliced + QStringLiteral(" order by ID"),
        kLineColumns, std::max(offset, 0), std::max(page_size, 1), spent,
        QStringLiteral("select ") + kJoinedColumns + kJoinedLines + QStringLiteral(" where ")
            + dates(QStringLiteral("m.RQ")) + kind(QStringLiteral("m.")) + QStringLiteral(" order by m.ID limit ?,?"));
    if (!read.ok) {
        show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        return read;
    }
    for (QStringList& row : read.rows)
        row[5] = absolute_quantity_text(row[5]);
    return read;
}

ShortagePage query_shortage_lines(const ShortageFilter& filter, int offset, int page_size)
{
    return read_page_counted(
        g_database, [&](SlicedCount& counter) { return read_shortage_page(counter, filter, offset, page_size, 0); },
        [] { show_db_error(QStringLiteral("wxmx"), kQueryFailed); });
}

QString shortage_line_document(const QString& line_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select DJID, KID from wxmx where ID = ?"), {line_id}) || !rs.next())
        return {};
    const QString document = rs.text(0);
    const QString kind = rs.text(1);
    return is_record_id(document) && is_record_id(kind) ? document + QLatin1Char('|') + kind : QString();
}

QString shortage_request_taken_message(const QString& order_number)
{
    return QStringLiteral("维修单") + order_number + QStringLiteral("的缺件申请单已由其他电脑保存，请重新打开！");
}

bool shortage_request_order_free(const DocumentKind& kind, const QString& order_id)
{
    if (!is_record_id(order_id) || !has_business_category(kind, QStringLiteral("2309")))
        return true;
    // Another computer may have deleted the order, or raised its request,
    // since this form was made from it.
    if (!named_record_exists(QStringLiteral("wxsj"), order_id, QStringLiteral("维修单")))
        return false;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select o.BH from wxsj r join wxsj o on o.ID = ? where r.GDID = ? and r.KID = ? limit 1"),
                 {order_id, order_id, kind_id(kind)})) {
        show_db_error(QStringLiteral("wxsj"), kQueryFailed);
        return false;
    }
    if (rs.next()) {
        show_message(shortage_request_taken_message(rs.text(0)));
        return false;
    }
    return true;
}
