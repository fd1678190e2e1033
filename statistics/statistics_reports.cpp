#include "statistics/statistics_reports.h"

#include "app_frame/grid_helpers.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "stock/stock_views.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/page_prefetch.h"
#include "storage/sliced_count.h"

#include <QElapsedTimer>
#include <QHash>
#include <QtEndian>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

QString goods_tail()
{
    return QStringLiteral(" and SHWL like '%{旧件:假}%' and SHWL like '%{核算数量:真}%' and  (SHWL like '%{保存表:1%' "
                          "or SHWL like '%{联动表:1%')");
}

bool positive(const QString& id)
{
    bool ok = false;
    return id.toLongLong(&ok) > 0 && ok;
}

// A column of the current row as text; a null string for NULL.
QString column_text(sqlite3_stmt* stmt, int column)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return p ? from_gbk(p, sqlite3_column_bytes(stmt, column)) : QString();
}

// A column of the current row as the bytes stored.
QByteArray column_bytes(sqlite3_stmt* stmt, int column)
{
    const std::string_view bytes = column_view(stmt, column);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

const QList<ReportKind>& report_kinds()
{
    static const QList<ReportKind> kinds = {
        {QStringLiteral("货品物料往来明细"),
         QStringLiteral(" (SHWL like '%{往来业务类别:1100%' or SHWL like '%{往来业务类别:2%')") + goods_tail(),
         ReportShape::LineDetail, false, false},
        {QStringLiteral("货品物料往来汇总"),
         QStringLiteral("(SHWL like '%{往来业务类别:1%' or SHWL like '%{往来业务类别:2%') and XT = '1'") + goods_tail(),
         ReportShape::PartSummary, false, false},
        {QStringLiteral("销售汇总表"), QStringLiteral("SHWL like '%{往来业务类别:2102%' and XT = '1'") + goods_tail(),
         ReportShape::PartySummary, false, false},
        {QStringLiteral("采购汇总表"), QStringLiteral("SHWL like '%{往来业务类别:2101%' and XT = '1'") + goods_tail(),
         ReportShape::PartySummary, false, false},
        {QStringLiteral("单位对帐明细表"),
         QStringLiteral("SHWL like '%{往来单位:1%' and XT = '1' and SHWL like '%{旧件:假}%' and SHWL like "
                        "'%{核算数量:真}%'"),
         ReportShape::PartyDetail, true, true},
        {QStringLiteral("单位对帐汇总表"),
         QStringLiteral("SHWL like '%{往来单位:1%' and XT = '1' and SHWL like '%{旧件:假}%'"),
         ReportShape::PartySummary, true, true},
    };
    return kinds;
}

const ReportKind* find_report_kind(const QString& name)
{
    for (const ReportKind& kind : report_kinds())
        if (kind.name == name)
            return &kind;
    return nullptr;
}

QString kinds_filter_for_report(const QString& condition, const QString& prefix)
{
    QString where = condition;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from klb") + normalize_condition(where))) {
        show_db_error(QStringLiteral("klb"), QString());
        return QString();
    }
    QStringList parts;
    while (rs.next())
        parts << prefix + QStringLiteral(".KID = ") + sql_text(rs.text(0));
    if (parts.isEmpty())
        return QStringLiteral(" and 0");
    return QStringLiteral(" and (") + parts.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

namespace {

// The common conditions on the line's part (pjsj).
QString part_conditions_of(const ReportFilter& filter)
{
    QString condition;
    if (positive(filter.category_code)) {
        const QString code = (QStringLiteral("0000000000") + filter.category_code).right(8);
        condition += QStringLiteral(" and pjsj.LBBM like ") + like_contains(code);
    }
    if (!filter.system_class.isEmpty())
        condition += QStringLiteral(" and pjsj.PJFL = ") + sql_text(filter.system_class);
    if (positive(filter.part_id))
        condition += QStringLiteral(" and pjsj.ID = ") + sql_text(filter.part_id);
    return condition;
}

// The common conditions on the line itself, or with the part's conditions
// between its partner's and its state's.
QString line_conditions(const ReportFilter& filter, ReportShape shape, const QString& part_conditions)
{
    QString condition;
    if (positive(filter.customer_id))
        condition += QStringLiteral(" and wxmx.TDWID = ") + sql_text(filter.customer_id);
    condition += part_conditions;
    // Pending lines of a repair order are no parts used.
    condition += QStringLiteral(" and ifnull(wxmx.ZT,'') <> '待用'");
    if (shape == ReportShape::LineDetail || shape == ReportShape::PartSummary)
        condition += QStringLiteral(" and ifnull(wxmx.ZT,'') <> '待件'");
    return condition;
}

}  // namespace

QString report_common_conditions(const ReportFilter& filter, ReportShape shape)
{
    return line_conditions(filter, shape, part_conditions_of(filter));
}

namespace {

bool is_detail(ReportShape shape)
{
    return shape == ReportShape::LineDetail || shape == ReportShape::PartyDetail;
}

// The columns of a line report's statement: the shown ones (the line's ID
// last), then the part's ID.
const QStringList& detail_columns()
{
    static const QStringList columns = {
        QStringLiteral("wxmx.RQ"), QStringLiteral("wxmx.BH as wbh"), QStringLiteral("wxmx.KID"),
        QStringLiteral("pjsj.BH"), QStringLiteral("pjsj.PJCB"), QStringLiteral("pjsj.MC"), QStringLiteral("pjsj.XH"),
        QStringLiteral("wxmx.SL"), QStringLiteral("wxmx.DJ"), QStringLiteral("wxmx.ID"), QStringLiteral("pjsj.ID")};
    return columns;
}

// The select, its tail, and the grid's titles and widths of a shape.
ReportResult report_layout(ReportShape shape, QString& select, QString& tail)
{
    ReportResult result;
    const bool detail = shape == ReportShape::LineDetail || shape == ReportShape::PartyDetail;
    if (detail) {
        select = QStringLiteral("select ") + detail_columns().join(QStringLiteral(", "))
                 + QStringLiteral(" from wxmx INNER JOIN pjsj on wxmx.PJID = pjsj.ID");
        tail = QStringLiteral(" ORDER BY wxmx.RQ DESC, wxmx.ID DESC");
        result.titles = {QStringLiteral("日 期"), QStringLiteral("单 号"), QStringLiteral("单据名称"),
                         QStringLiteral("编号"), QStringLiteral("厂派编号"), QStringLiteral("名称"),
                         QStringLiteral("型号"), QStringLiteral("数量"),
                         shape == ReportShape::PartyDetail ? QStringLiteral("金额") : QStringLiteral("单价"),
                         QString()};
        result.widths = {125, 150, 100, 100, 60, 110, 100, 60, 100, 0};  // a whole date and time, document number and name
    } else {
        select = QStringLiteral(
            "select pjsj.BH, pjsj.PJCB, pjsj.MC, pjsj.XH, sum(wxmx.SL) as SL, sum(wxmx.SL*wxmx.DJ) as JE, '' "
            "from wxmx INNER JOIN pjsj on wxmx.PJID = pjsj.ID");
        if (shape == ReportShape::PartSummary) {
            tail = QStringLiteral(" group by wxmx.PJID ORDER BY max(wxmx.RQ) DESC");
            result.titles = {QStringLiteral("编 号"), QStringLiteral("厂派编号"), QStringLiteral("名称"),
                             QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("金额"), QString()};
            result.widths = {120, 100, 200, 120, 60, 100, 0};
        } else {
            tail = QStringLiteral(" group by wxmx.PJID ORDER BY wxmx.PJID DESC");
            result.titles = {QStringLiteral("配件编号"), QStringLiteral("厂派编号"), QStringLiteral("名称"),
                             QStringLiteral("型号"), QStringLiteral("数量"), QStringLiteral("金额"), QString()};
            result.widths = {100, 100, 200, 100, 60, 100, 0};
        }
    }
    return result;
}

}  // namespace

namespace {

// The report's statement from its where on: the period, the conditions on the
// line and its part, the kinds condition and the tail.
// A statement read as it is shown finds its lines through their dates (or
// their part or partner), their kind tested on each (kinds_unindexed), so that
// the first lines come without all of them sorted first; the rows of some
// parts are found through the parts (dates_unindexed too).
QString report_where(const ReportFilter& filter, const QString& kinds_condition, const QString& tail,
                     const QString& conditions, bool kinds_unindexed, bool dates_unindexed = false)
{
    QString kinds = kinds_condition;
    if (kinds_unindexed)
        kinds.replace(QStringLiteral("wxmx.KID = "), QStringLiteral("+wxmx.KID = "));
    const QString date = dates_unindexed ? QStringLiteral("+wxmx.RQ") : QStringLiteral("wxmx.RQ");
    return QStringLiteral(" where ") + date + QStringLiteral(" >= ") + sql_text(filter.from_date) +
           QStringLiteral(" and ") + date + QStringLiteral(" <= ") + sql_text(filter.to_date + QStringLiteral(" 23:59")) +
           conditions + kinds + tail;
}

}  // namespace

namespace {

// A statement's test of the lines' partner left to each line: the statement
// then finds its lines through another index (the dates', the parts'),
// rather than reading every line of the partner first.
QString partner_unindexed(QString sql)
{
    return sql.replace(QStringLiteral(" wxmx.TDWID = "), QStringLiteral(" +wxmx.TDWID = "));
}

qint64 g_partner_lines_read_at_once = kPartnerLinesReadAtOnce;

// Whether the report is a partner's (of every part) with lines enough that
// reading them all through the partner's own index before the first row
// would hold the window: fewer are read so at once, in a few milliseconds.
// The check counts the partner's lines down its own index from its first:
// the ID of the last of the first `window_lines` of them (or of as many as
// make it busy, when fewer) is the end of the first window of its lines a
// busy partner's report walks (first_window), which then passes over them
// once only: the check reads no more than it did alone.
bool busy_partner(const ReportFilter& filter, qsizetype window_lines = 0, std::optional<qint64>* first_window = nullptr)
{
    if (!positive(filter.customer_id) || positive(filter.part_id))
        return false;
    if (g_partner_lines_read_at_once <= 0)
        return true;
    const qint64 first = std::clamp<qint64>(window_lines, 1, g_partner_lines_read_at_once);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from wxmx INDEXED BY wxmx_TDWID where TDWID = ? order by ID limit 1 offset ?"),
                 {filter.customer_id, first - 1})
        || !rs.next())
        return false;
    const qint64 end = rs.integer(0);
    const qint64 more = g_partner_lines_read_at_once - first;
    if (more > 0
        && !(rs.open(QStringLiteral("select count(*) from (select 1 from wxmx INDEXED BY wxmx_TDWID where TDWID = ? "
                                    "and ID > ? limit ?)"),
                     {filter.customer_id, end, more})
             && rs.next() && rs.integer(0) >= more))
        return false;
    if (first_window)
        *first_window = end;
    return true;
}

}  // namespace

void set_partner_lines_read_at_once(qint64 lines)
{
    g_partner_lines_read_at_once = lines;
}

QString report_query_sql(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition)
{
    QString select, tail;
    report_layout(shape, select, tail);
    return select + report_where(filter, kinds_condition, tail, report_common_conditions(filter, shape), is_detail(shape));
}

namespace {

// A sum as its column shows it: an amount with two decimals, a quantity as
// the stock views write one (no binary noise of the sum).
QString shown_sum(double value, bool amount)
{
    return amount ? money_text(value) : quantity_text(value);
}

// A sum's text as its column shows it; NULL empty.
QString shown_sum(const SqlSum& sum, bool amount)
{
    return sum.is_null() ? QString() : shown_sum(sum.value(), amount);
}

// The texts of the grid's columns from a row of the report's statement.
class RowTexts {
public:
    RowTexts(bool detail, int columns) : detail_(detail), columns_(columns), last_bytes_(columns),
        last_state_(columns, kNotRead), last_(columns) {}

    QStringList read(sqlite3_stmt* stmt)
    {
        QStringList row;
        row.reserve(columns_);
        for (int c = 0; c < columns_; ++c) {
            if (detail_ && c == kFirstPartColumn) {
                for (const QString& text : part(stmt))
                    row << text;
                c += kPartColumns - 1;
                continue;
            }
            if (!detail_ && (c == kSumColumn || c == kSumColumn + 1)) {
                row << sum_text(stmt, c, c == kSumColumn + 1);
                continue;
            }
            row << text(stmt, c);
        }
        return row;
    }

    // The text of a stored value of column c (p null for NULL) as read shows it.
    QString shown_text(int c, const char* p, qsizetype n)
    {
        QString made = p ? from_gbk(p, n) : QString();
        if (detail_ && c == kKindColumn) {
            auto name = kind_names_.constFind(made);
            if (name == kind_names_.constEnd())
                name = kind_names_.insert(made, read_field_by_key(QStringLiteral("klb"), QStringLiteral("MC"), made));
            made = *name;
        }
        return made;
    }

    static bool is_part_column(int c) { return c >= kFirstPartColumn && c < kFirstPartColumn + kPartColumns; }

private:
    // The part's columns, made at its first line and shared by its others.
    const std::array<QString, 4>& part(sqlite3_stmt* stmt)
    {
        const qint64 part_id = sqlite3_column_int64(stmt, columns_);
        auto part = part_texts_.constFind(part_id);
        if (part == part_texts_.constEnd()) {
            PartTexts texts;
            for (int k = 0; k < kPartColumns; ++k)
                texts[k] = column_text(stmt, kFirstPartColumn + k);
            part = part_texts_.insert(part_id, texts);
        }
        return *part;
    }

    const QString& text(sqlite3_stmt* stmt, int c)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
        const int state = p ? kText : kNull;
        const std::string_view bytes =
            p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt, c))) : std::string_view();
        if (state != last_state_[c] || bytes != last_bytes_[c]) {
            last_state_[c] = state;
            last_bytes_[c].assign(bytes);
            // The kinds and quantities a shop uses are few: their texts are
            // kept for the whole report.
            const bool few = detail_ && (c == kKindColumn || c == kQuantityColumn) && p;
            const QByteArray key = few ? QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()))
                                       : QByteArray();
            auto kept = few ? few_texts_.constFind(qMakePair(c, key)) : few_texts_.constEnd();
            if (kept != few_texts_.constEnd()) {
                last_[c] = *kept;
            } else {
                QString made = shown_text(c, p, static_cast<qsizetype>(bytes.size()));
                if (few && few_texts_.size() < kFewTexts)
                    few_texts_.insert(qMakePair(c, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()))),
                                      made);
                last_[c] = made;
            }
        }
        return last_[c];
    }

    // A sum as its column shows it: an amount with two decimals, a quantity
    // as the stock views write one (no binary noise of the sum); NULL empty.
    static QString sum_text(sqlite3_stmt* stmt, int c, bool amount)
    {
        if (sqlite3_column_type(stmt, c) == SQLITE_NULL)
            return QString();
        return shown_sum(sqlite3_column_double(stmt, c), amount);
    }

    static constexpr int kKindColumn = 2;
    // A summary's quantity, then its amount.
    static constexpr int kSumColumn = 4;
    enum { kNotRead, kNull, kText };
    // A detail line shows its part's code, factory code, name and model; the
    // part's ID follows the shown columns.
    static constexpr int kFirstPartColumn = 3;
    static constexpr int kPartColumns = 4;
    using PartTexts = std::array<QString, kPartColumns>;
    static constexpr int kQuantityColumn = 7;
    static constexpr qsizetype kFewTexts = 256;

    bool detail_;
    int columns_;
    QHash<qint64, PartTexts> part_texts_;
    QHash<QPair<int, QByteArray>, QString> few_texts_;
    QHash<QString, QString> kind_names_;  // the document kind's name of each line, read once a kind
    // The lines of a document follow one another with its date, number and
    // kind, and many lines hold the same quantity: a column whose stored bytes
    // are those of the row before shares the text made for that row.
    std::vector<std::string> last_bytes_;
    std::vector<int> last_state_;
    QStringList last_;
};

// The error box of a failed statement, which is then finalized.
void report_failure(sqlite3_stmt* stmt)
{
    if (stmt) {
        g_database.take_error();
        sqlite3_finalize(stmt);
    }
    show_db_error(QString(), QString());
}

}  // namespace

ReportResult run_report_query(ReportShape shape, const ReportFilter& filter, QString& kinds_condition)
{
    QString select, tail;
    ReportResult result = report_layout(shape, select, tail);
    sqlite3_stmt* stmt = g_database.prepare(report_query_sql(shape, filter, kinds_condition), {});
    // A query that fails fails at its first step, as when it is opened.
    int rc = stmt ? sqlite3_step(stmt) : SQLITE_ERROR;
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        report_failure(stmt);
        return result;
    }
    RowTexts texts(is_detail(shape), static_cast<int>(result.titles.size()));
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt))
        result.rows << texts.read(stmt);
    // A step that fails later fails the report, with its box.
    if (rc != SQLITE_DONE) {
        report_failure(stmt);
        return result;
    }
    sqlite3_finalize(stmt);
    result.ok = true;
    return result;
}

bool is_line_report(ReportShape shape)
{
    return is_detail(shape);
}

namespace {

// A stored ID that is digits without a leading zero, short enough for any ID:
// its number (the row it names).
std::optional<qint64> plain_number(const char* p, qsizetype n)
{
    if (n < 1 || n > 18 || (p[0] == '0' && n > 1))
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return std::nullopt;
        value = value * 10 + (p[i] - '0');
    }
    return value;
}

// IDs in ascending order as runs (first, last): an ID within `gap` of the one
// before it goes on that one's run. Read a run at a time, the rows between
// them cost less than a lookup.
class IdRuns {
public:
    explicit IdRuns(qint64 gap) : gap_(gap) {}
    void take(qint64 id)
    {
        if (runs_.empty() || id - runs_.back().second > gap_)
            runs_.emplace_back(id, id);
        else
            runs_.back().second = id;
    }
    const std::vector<std::pair<qint64, qint64>>& runs() const { return runs_; }

private:
    qint64 gap_;
    std::vector<std::pair<qint64, qint64>> runs_;
};

// Lines or parts whose IDs lie closer than this are read in one run.
constexpr qint64 kRunGap = 32;

}  // namespace

struct ReportLineReader::Texts : RowTexts {
    using RowTexts::RowTexts;
};

// The parts a report takes, to test a line's part against without a lookup in
// pjsj for each line: their IDs, read at once, and the stored part texts that
// are no plain number, each looked up once as the join would (the text of a
// number with spaces, a sign or leading zeros still names the part).
class ReportParts {
public:
    explicit ReportParts(const QString& sql) : sql_(sql) {}
    ~ReportParts()
    {
        if (lookup_)
            sqlite3_finalize(lookup_);
        if (reading_)
            sqlite3_finalize(reading_);
    }

    // Reads up to count more of the parts' IDs (count lessened by those
    // read); false after an error, its box shown. Once all_read(), a later
    // call finds them read.
    bool read(qsizetype& count)
    {
        if (read_)
            return true;
        if (!reading_ && !(reading_ = g_database.prepare(sql_, {}))) {
            report_failure(nullptr);
            return false;
        }
        int rc = SQLITE_ROW;
        while (count > 0 && (rc = sqlite3_step(reading_)) == SQLITE_ROW) {
            ids_.push_back(sqlite3_column_int64(reading_, 0));
            --count;
        }
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE) {
            report_failure(reading_);
            reading_ = nullptr;
            return false;
        }
        sqlite3_finalize(reading_);
        reading_ = nullptr;
        read_ = true;
        std::sort(ids_.begin(), ids_.end());
        // A shop's part IDs run from 1 up: a bit for each ID up to the highest
        // answers faster than a search among them.
        if (!ids_.empty() && ids_.front() >= 0 && ids_.back() < kMostBits) {
            present_.assign(static_cast<size_t>(ids_.back()) + 1, false);
            for (const qint64 id : ids_)
                present_[static_cast<size_t>(id)] = true;
        }
        return true;
    }
    bool all_read() const { return read_; }
    // The parts' IDs read.
    qsizetype count() const { return static_cast<qsizetype>(ids_.size()); }

    // Whether the part the column names is there; false after an error
    // (failed then set).
    bool has(sqlite3_stmt* stmt, int column, bool& failed)
    {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        if (!p)
            return false;
        const qsizetype n = sqlite3_column_bytes(stmt, column);
        if (const std::optional<qint64> id = plain_number(p, n)) {
            if (!present_.empty())
                return *id < static_cast<qint64>(present_.size()) && present_[static_cast<size_t>(*id)];
            return std::binary_search(ids_.begin(), ids_.end(), *id);
        }
        const QByteArray text(p, n);
        auto known = odd_.constFind(text);
        if (known != odd_.constEnd())
            return *known;
        if (!lookup_ && !(lookup_ = g_database.prepare(sql_ + QStringLiteral(" and ID = ?"), {}))) {
            report_failure(nullptr);
            failed = true;
            return false;
        }
        sqlite3_bind_text(lookup_, 1, text.constData(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(lookup_);
        sqlite3_reset(lookup_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            report_failure(lookup_);
            lookup_ = nullptr;
            failed = true;
            return false;
        }
        return *odd_.insert(text, rc == SQLITE_ROW);
    }

private:
    static constexpr qint64 kMostBits = qint64(1) << 26;

    QString sql_;
    bool read_ = false;
    std::vector<qint64> ids_;
    std::vector<bool> present_;  // by ID, when the IDs are few enough
    QHash<QByteArray, bool> odd_;
    sqlite3_stmt* lookup_ = nullptr;
    sqlite3_stmt* reading_ = nullptr;  // open while the IDs are read
};

namespace {

// How a report finds its lines: the order of the lines is read from the
// lines' date index alone, which holds each line's kind, state and part, the
// line's part tested against the parts of the report's conditions, read once
// (parts). A report of one part or one partner finds its few lines through
// them, joined with their parts (join).
struct LineRoad {
    QString join;
    QString where;
    std::unique_ptr<ReportParts> parts;
};

LineRoad line_road(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition)
{
    LineRoad road;
    const bool joined = positive(filter.part_id) || positive(filter.customer_id);
    if (joined)
        road.join = QStringLiteral(" INNER JOIN pjsj on wxmx.PJID = pjsj.ID");
    else
        road.parts = std::make_unique<ReportParts>(QStringLiteral("select ID from pjsj where 1") + part_conditions_of(filter));
    road.where = report_where(filter, kinds_condition, QString(),
                              joined ? report_common_conditions(filter, shape) : line_conditions(filter, shape, QString()),
                              true);
    return road;
}

}  // namespace

// A busy partner's lines walked through the partner's own index a window
// of them at a time: each window the partner's next lines by ID, whatever
// their dates. A statement over the partner's lines in the period passes
// over every line of the partner dated before it (all its earlier years)
// before its first row: read a window at a time, a step reads no more lines
// than its window holds, wherever the period's lines lie.
class PartnerWindows {
public:
    // first_window: the end of the first window, of kFirstWindowLines at
    // most, when the busy check found it (of the partner's lines it
    // counted), else each is looked for.
    PartnerWindows(const QString& partner, std::optional<qint64> first_window)
        : sql_(QStringLiteral("select ID from wxmx INDEXED BY wxmx_TDWID where TDWID = ") + sql_text(partner)
               + QStringLiteral(" and ID > ?1 order by ID limit 1 offset ?2")),
          first_window_(first_window)
    {
    }
    ~PartnerWindows() { g_database.release_statement(sql_, bound_); }
    PartnerWindows(const PartnerWindows&) = delete;
    PartnerWindows& operator=(const PartnerWindows&) = delete;

    // The walk starts again from the partner's first line.
    void restart()
    {
        after_ = std::numeric_limits<qint64>::min();
        open_ = false;
    }
    // Whether a window is being read, and whether it is the last.
    bool open() const { return open_; }
    bool last() const { return last_; }
    // The window read to its end.
    void close() { open_ = false; }
    // Opens the next window, of `lines` of the partner's lines (the first
    // one of those the busy check counted, when it found them): the IDs
    // above `after` up to `upto` (taken as walked). False after an error,
    // its box shown.
    bool next(qsizetype lines, qint64& after, qint64& upto)
    {
        if (first_window_ && after_ == std::numeric_limits<qint64>::min() && lines >= kFirstWindowLines) {
            after = after_;
            upto = after_ = *first_window_;
            last_ = false;
            open_ = true;
            return true;
        }
        // Kept: the next 查看 of the partner prepares it no more.
        if (!bound_ && !(bound_ = g_database.take_statement(sql_, {}))) {
            report_failure(nullptr);
            return false;
        }
        sqlite3_bind_int64(bound_, 1, after_);
        sqlite3_bind_int64(bound_, 2, std::max<qsizetype>(lines, 1) - 1);
        const int rc = sqlite3_step(bound_);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            report_failure(bound_);
            bound_ = nullptr;
            return false;
        }
        after = after_;
        last_ = rc == SQLITE_DONE;
        upto = last_ ? std::numeric_limits<qint64>::max() : sqlite3_column_int64(bound_, 0);
        sqlite3_reset(bound_);
        after_ = upto;
        open_ = true;
        return true;
    }

    // The test a statement over the partner's lines adds to read a window
    // (its IDs bound as ?1 and ?2 by step_order).
    static QString window_test() { return QStringLiteral(" and wxmx.ID > ?1 and wxmx.ID <= ?2"); }

    // The partner's lines a window holds for each line a step is given: a
    // busy partner's period holds a small share of its lines (a year of
    // many), and a line passed over costs little (at a large shop a few
    // thousand of them a few milliseconds). Each step of a summary's
    // reading also walks a group of its first rows, which costs far more:
    // fewer, wider windows keep those steps as few as one statement's
    // slices were.
    static constexpr qsizetype kLinesPerStepLine = 32;
    // The first window's lines: a step of the first rows' own.
    static constexpr qsizetype kFirstWindowLines = ReportReader::kFirstRows * kLinesPerStepLine;

private:
    QString sql_;
    std::optional<qint64> first_window_;
    qint64 after_ = std::numeric_limits<qint64>::min();
    bool open_ = false;
    bool last_ = false;
    sqlite3_stmt* bound_ = nullptr;
};

namespace {

// Steps a report's order statement (opened once the parts are read, a
// slice at a time as the lines are) over up to count more lines, handing
// `take` each line whose part (column part_column, NULL none) the parts hold. At its end the
// statement lets the file go and all_read is set. With `windows`, the
// statement reads a partner's lines (PartnerWindows::window_test) a window
// of them (count × kLinesPerStepLine) at a time, and a step ends at its
// window's end too. False after an error, its box shown (failed set).
bool step_order(sqlite3_stmt*& stmt, const QString& sql, ReportParts* parts, int part_column, qsizetype count,
                bool& all_read, bool& failed, const std::function<void(sqlite3_stmt*)>& take,
                PartnerWindows* windows = nullptr)
{
    if (failed)
        return false;
    if (!stmt && !all_read) {
        if (parts && !parts->read(count)) {
            failed = true;
            return false;
        }
        // The parts are read a slice at a time first.
        if (parts && !parts->all_read())
            return true;
        // Kept once read to its end: the next 查看 prepares it no more.
        stmt = g_database.take_statement(sql, {});
        if (!stmt) {
            failed = true;
            report_failure(nullptr);
            return false;
        }
        if (windows)
            windows->restart();
    }
    // A step goes on in the window open, or opens the next: it ends with
    // count lines taken or at the window's end.
    if (stmt && windows && !windows->open()) {
        qint64 after = 0;
        qint64 upto = 0;
        if (!windows->next(count * PartnerWindows::kLinesPerStepLine, after, upto)) {
            sqlite3_finalize(stmt);
            stmt = nullptr;
            failed = true;
            return false;
        }
        sqlite3_reset(stmt);
        sqlite3_bind_int64(stmt, 1, after);
        sqlite3_bind_int64(stmt, 2, upto);
    }
    while (stmt && count-- > 0) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            if (!parts || parts->has(stmt, part_column, failed))
                take(stmt);
            if (failed) {
                sqlite3_finalize(stmt);
                stmt = nullptr;
                return false;
            }
            continue;
        }
        if (rc != SQLITE_DONE) {
            report_failure(stmt);
            stmt = nullptr;
            failed = true;
            return false;
        }
        // A window read, the statement waits for the next.
        if (windows && !windows->last()) {
            windows->close();
            return true;
        }
        g_database.release_statement(sql, stmt);
        stmt = nullptr;
        all_read = true;
    }
    return true;
}

}  // namespace

ReportLineReader::ReportLineReader(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition)
{
    QString select, tail;
    layout_ = report_layout(shape, select, tail);
    report_sql_ = report_query_sql(shape, filter, kinds_condition);
    // A line is read again by its ID with the report's own conditions: one
    // another computer deleted or moved out of the search (another date, part
    // or kind) since is not found and is left out. The lines are looked up by
    // their IDs, never through an index of the conditions.
    rows_sql_ = QString(select).replace(QStringLiteral("from wxmx INNER JOIN"), QStringLiteral("from wxmx NOT INDEXED INNER JOIN"))
                + report_where(filter, kinds_condition, QStringLiteral(" and wxmx.ID in ("),
                               report_common_conditions(filter, shape), true);
    texts_ = std::make_unique<Texts>(true, static_cast<int>(layout_.titles.size()));
    // A sort reads one column of the same lines: through the date index, or
    // (a column the index lacks) over runs of the lines' IDs (?1 to ?2),
    // through the table's own key alone.
    LineRoad road = line_road(shape, filter, kinds_condition);
    const QString where_word = QStringLiteral(" where ");
    column_from_ = QStringLiteral(" from wxmx") + road.join + road.where;
    runs_from_ = QStringLiteral(" from wxmx NOT INDEXED") + road.join + where_word
                 + QStringLiteral("wxmx.ID >= ?1 and wxmx.ID <= ?2 and ") + road.where.mid(where_word.size());
    parts_ = std::move(road.parts);
    ids_sql_ = (parts_ ? QStringLiteral("select wxmx.ID, wxmx.PJID") : QStringLiteral("select wxmx.ID")) + column_from_ + tail;
    // A partner's lines in report order would all be read and sorted by
    // the statement's first step. The first rows are read down the dates'
    // index instead, each line's partner tested, for the time the turn
    // gives them (a busy partner's come at once); the lines are found a
    // slice at a time through the partner's own, with their dates, and put
    // in report order once all are read.
    std::optional<qint64> first_window;
    by_partner_ = busy_partner(filter, PartnerWindows::kFirstWindowLines, &first_window);
    if (by_partner_) {
        report_sql_ = partner_unindexed(report_sql_);
        ids_sql_ = QStringLiteral("select wxmx.ID, wxmx.RQ from wxmx INDEXED BY wxmx_TDWID") + road.join + road.where
                   + PartnerWindows::window_test();
        windows_ = std::make_unique<PartnerWindows>(filter.customer_id, first_window);
    }
}

bool ReportLineReader::read_ids(qsizetype count)
{
    if (by_partner_) {
        if (!step_order(
                ids_, ids_sql_, nullptr, 0, count, all_read_, failed_,
                [&](sqlite3_stmt* stmt) { dated_ids_.emplace_back(column_bytes(stmt, 1), sqlite3_column_int64(stmt, 0)); },
                windows_.get()))
            return false;
        if (all_read_) {
            // Report order: the latest date first, then the highest ID, the
            // dates compared as SQLite compares their text.
            std::sort(dated_ids_.begin(), dated_ids_.end(), [](const auto& a, const auto& b) {
                return a.first != b.first ? a.first > b.first : a.second > b.second;
            });
            ids_read_.reserve(dated_ids_.size());
            for (const auto& line : dated_ids_)
                ids_read_.push_back(line.second);
            dated_ids_ = {};
        }
        return true;
    }
    if (!step_order(ids_, ids_sql_, parts_.get(), 1, count, all_read_, failed_,
                    [&](sqlite3_stmt* stmt) { ids_read_.push_back(sqlite3_column_int64(stmt, 0)); }))
        return false;
    return true;
}

bool ReportLineReader::read_first_rows(std::chrono::milliseconds time)
{
    if (failed_)
        return false;
    first_rows_.clear();
    if (by_partner_ && (!read_partner_lines_first(time) || all_read_))
        return !failed_;
    // Kept: the report shown again (another 查看, the next report of the
    // same choice) prepares it no more.
    const QString sql = report_sql_ + QStringLiteral(" limit %1").arg(kFirstRows);
    sqlite3_stmt* stmt = g_database.take_statement(sql, {});
    int rc = stmt ? SQLITE_ROW : SQLITE_ERROR;
    {
        // A partner's first rows down the dates' index are given up at the
        // time: those read are the report's first ones all the same.
        std::optional<SliceDeadline> deadline;
        if (by_partner_ && stmt)
            deadline.emplace(g_database.handle(), static_cast<qint64>(time.count()));
        while (stmt && (rc = sqlite3_step(stmt)) == SQLITE_ROW)
            first_rows_ << texts_->read(stmt);
        if (deadline && deadline->cut() && rc == SQLITE_INTERRUPT)
            rc = SQLITE_DONE;
    }
    if (rc != SQLITE_DONE) {
        report_failure(stmt);
        first_rows_.clear();
        failed_ = true;
        return false;
    }
    g_database.release_statement(sql, stmt);
    return true;
}

void ReportReader::begin_sort(int column, bool as_text, bool ascending)
{
    sort_ = SortRequest{column, as_text, ascending};
    sort_begun();
}

bool ReportReader::sort_step(qsizetype count)
{
    if (!sort_)
        return true;
    if (failed_)
        return give_up_sort();
    if (!all_read_)
        return read_ids(count) || give_up_sort();
    return sort_known(count);
}

bool ReportReader::read_partner_lines_first(std::chrono::milliseconds& time)
{
    QElapsedTimer clock;
    clock.start();
    while (!all_read_ && clock.elapsed() < time.count() / 2)
        if (!read_ids(kFirstRows))
            return false;
    time = std::max(std::chrono::milliseconds(0), time - std::chrono::milliseconds(clock.elapsed()));
    return true;
}

bool ReportReader::give_up_sort()
{
    sort_.reset();
    sort_begun();
    return false;
}

void ReportReader::drop_order()
{
    if (sorted_.valid())
        sorted_.wait();
    sorted_ = {};
}

bool ReportReader::sort_lines(int column, bool as_text, bool ascending)
{
    begin_sort(column, as_text, ascending);
    while (sorting())
        if (!sort_step(20000))
            return false;
    return true;
}

namespace {

// The places of IDs in a list of them: by the ID's distance from the
// smallest where they lie close enough together (a period's lines lie among
// those of other periods written at the same time), else by a search among
// them in order.
class IdPlaces {
public:
    IdPlaces() = default;
    explicit IdPlaces(const std::vector<qint64>& ids)
    {
        if (ids.empty())
            return;
        const auto [low, high] = std::minmax_element(ids.begin(), ids.end());
        low_ = *low;
        const quint64 span = static_cast<quint64>(*high) - static_cast<quint64>(*low);
        if (span < 8 * ids.size() + 4096) {
            dense_.assign(static_cast<size_t>(span) + 1, -1);
            for (size_t i = 0; i < ids.size(); ++i)
                dense_[static_cast<size_t>(ids[i] - low_)] = static_cast<int>(i);
            return;
        }
        sorted_.reserve(ids.size());
        for (size_t i = 0; i < ids.size(); ++i)
            sorted_.emplace_back(ids[i], static_cast<int>(i));
        std::sort(sorted_.begin(), sorted_.end());
    }

    // The place of the ID, or -1.
    int place(qint64 id) const
    {
        if (!dense_.empty()) {
            if (id < low_ || static_cast<quint64>(id - low_) >= dense_.size())
                return -1;
            return dense_[static_cast<size_t>(id - low_)];
        }
        const auto at = std::lower_bound(sorted_.begin(), sorted_.end(), std::pair<qint64, int>(id, -1));
        return at != sorted_.end() && at->first == id ? at->second : -1;
    }

    // The IDs in ascending order as runs.
    std::vector<std::pair<qint64, qint64>> runs() const
    {
        IdRuns runs(kRunGap);
        for (size_t i = 0; i < dense_.size(); ++i)
            if (dense_[i] >= 0)
                runs.take(low_ + static_cast<qint64>(i));
        for (const auto& [id, at] : sorted_)
            runs.take(id);
        return runs.runs();
    }

private:
    qint64 low_ = 0;
    std::vector<int> dense_;
    std::vector<std::pair<qint64, int>> sorted_;
};

}  // namespace

// The room a sort of n lines needs, made at once away from the window's
// thread: the copy of the lines, their texts' places, and the table of their
// distinct texts with its lookups (n at most), which then never grow (a
// hash's room doubled moves every key it holds: at a large shop a slice
// that grew one took 40–90 ms).
struct ReportLineReader::SortRoom {
    explicit SortRoom(size_t n) : ids(n), text_of(n)
    {
        texts.reserve(static_cast<qsizetype>(n) + 1);
        made.reserve(static_cast<qsizetype>(n));
        numbers.reserve(static_cast<qsizetype>(n));
    }
    std::vector<qint64> ids;
    std::vector<int> text_of;
    QStringList texts;
    QHash<QByteArray, int> made;
    QHash<std::pair<int, qint64>, int> numbers;
};

// The texts of one column of a report's lines, read a slice of lines (or of
// parts) at a time: the i-th line's text is texts[text_of[i]]. A line another
// computer deleted or moved out since has the empty text (its row is left
// out when rows are read).
class ReportLineReader::ColumnTexts {
public:
    // room: text_of of ids' size, the texts' table empty.
    ColumnTexts(const ReportLineReader& reader, const std::vector<qint64>& ids, SortRoom&& room, int column)
        : texts(std::move(room.texts)), text_of(std::move(room.text_of)), shown_(*reader.texts_),
          parts_(reader.parts_.get()), column_(column), made_(std::move(room.made)), numbers_(std::move(room.numbers))
    {
        const bool part_column = RowTexts::is_part_column(column);
        by_part_ = part_column && parts_;  // the text is the part's, looked up once a part
        expression_ = by_part_ ? QStringLiteral("wxmx.PJID")
                      : column >= 0 && column <= reader.id_column() ? detail_columns()[column]
                                                                    : QStringLiteral("NULL");
        // The date index holds each line's date, kind and part: such a
        // column is read from it alone, in its order. Any other column is
        // read from the lines' rows in the order of their IDs, the order the
        // table keeps them in: a run of lines close together is one pass over
        // its rows, each page read once and after the one before it, instead
        // of a lookup of each row in date order, which visits the pages of
        // the period's documents of every kind in turn.
        in_date_index_ = parts_ && (column == 0 || column == 2 || by_part_);
        sql_ = QStringLiteral("select wxmx.ID, ") + (parts_ ? QStringLiteral("wxmx.PJID, ") : QStringLiteral("NULL, "))
               + expression_ + (in_date_index_ ? reader.column_from_ : reader.runs_from_);
        // The places of the lines (and the runs of their IDs) are worked out
        // in another thread (no database in it): for a year of a large shop
        // they take longer than a turn.
        placing_ = std::async(std::launch::async, [&ids, runs = !in_date_index_] {
            Placed placed{IdPlaces(ids), {}};
            if (runs)
                placed.runs = placed.places.runs();
            return placed;
        });
        texts << QString();
    }
    ~ColumnTexts()
    {
        stop_prefetch_ = true;
        if (prefetch_.valid())
            prefetch_.wait();
        finish();
    }
    ColumnTexts(const ColumnTexts&) = delete;
    ColumnTexts& operator=(const ColumnTexts&) = delete;

    bool done() const { return phase_ == Phase::Done; }
    // Its statements finalized, where the database is used.
    void finish()
    {
        if (stmt_)
            sqlite3_finalize(stmt_);
        if (part_text_)
            sqlite3_finalize(part_text_);
        stmt_ = part_text_ = nullptr;
    }

    // Reads the texts of up to count more lines (or parts); false after an
    // error, its box shown.
    bool step(qsizetype count)
    {
        if (phase_ == Phase::Start) {
            // The places first, waited for a few milliseconds at most.
            if (placing_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
                return true;
            Placed placed = placing_.get();
            places_ = std::move(placed.places);
            runs_ = std::move(placed.runs);
            if (!in_date_index_)
                prefetch(table_pages(g_database, QStringLiteral("wxmx")));
            stmt_ = g_database.prepare(sql_, {});
            if (by_part_)
                part_text_ = g_database.prepare(
                    QStringLiteral("select ") + detail_columns()[column_] + QStringLiteral(" from pjsj where ID = ?"), {});
            if (!stmt_ || (by_part_ && !part_text_))
                return fail(nullptr);
            phase_ = Phase::Lines;
        }
        if (phase_ == Phase::Lines && !step_lines(count))
            return false;
        if (phase_ == Phase::OddParts && !look_up_odd_parts(count))
            return false;
        if (phase_ == Phase::PartRuns && !step_part_runs(count))
            return false;
        return true;
    }

    QStringList texts;
    std::vector<int> text_of;

private:
    enum class Phase { Start, Lines, OddParts, PartRuns, Done };

    // The error box of the failed statement (or of a failed prepare).
    bool fail(sqlite3_stmt* failed)
    {
        if (failed == stmt_)
            stmt_ = nullptr;
        if (failed == part_text_)
            part_text_ = nullptr;
        report_failure(failed);
        phase_ = Phase::Done;
        return false;
    }

    // The table's pages that hold the rows of runs_, named to the system in
    // another thread so that they are read together ahead of the statement,
    // which reads them one at a time: from a file not read lately, that wait
    // was most of the sort's time.
    void prefetch(TablePages pages)
    {
        // The hint for the lines still being given: none for the parts.
        if (prefetch_.valid() && prefetch_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            return;
        prefetch_ = std::async(std::launch::async, [pages = std::move(pages), runs = runs_, this] {
            prefetch_table_rows(pages.path, pages.page_size, pages.root, runs, &stop_prefetch_);
        });
    }

    // The place in texts of a stored value's text (p null for NULL), or
    // when by_part of the text of the part it names.
    int new_text(const char* p, int n)
    {
        const int at = static_cast<int>(texts.size());
        texts << (by_part_ ? QString() : shown_.shown_text(column_, p, n));
        if (by_part_ && p)
            parts_named_.emplace_back(QByteArray(p, n), at);
        return at;
    }

    // Takes the text of the line the statement stands on. False when the
    // test of its part failed (its box shown).
    bool take_line()
    {
        const int at = places_.place(sqlite3_column_int64(stmt_, 0));
        if (at < 0)
            return true;
        bool failed = false;
        if (parts_ && !parts_->has(stmt_, 1, failed))
            return !failed;
        const int type = sqlite3_column_type(stmt_, 2);
        int text;
        if (type == SQLITE_NULL) {
            if (null_text_ < 0)
                null_text_ = new_text(nullptr, 0);
            text = null_text_;
        } else if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
            // A number's text is made from it at its first line only.
            qint64 bits = sqlite3_column_int64(stmt_, 2);
            if (type == SQLITE_FLOAT) {
                const double value = sqlite3_column_double(stmt_, 2);
                std::memcpy(&bits, &value, sizeof bits);
            }
            auto known = numbers_.constFind({type, bits});
            if (known == numbers_.constEnd()) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 2));
                known = numbers_.insert({type, bits}, new_text(p, sqlite3_column_bytes(stmt_, 2)));
            }
            text = *known;
        } else {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 2));
            const QByteArray value = QByteArray::fromRawData(p, sqlite3_column_bytes(stmt_, 2));
            // The lines of a document follow one another with its number.
            if (last_text_ >= 0 && value == last_value_) {
                text = last_text_;
            } else {
                auto known = made_.constFind(value);
                if (known == made_.constEnd())
                    known = made_.insert(QByteArray(p, value.size()), new_text(p, static_cast<int>(value.size())));
                text = *known;
                last_value_ = known.key();
                last_text_ = text;
            }
        }
        text_of[static_cast<size_t>(at)] = text;
        return true;
    }

    // The statement bound to the run of IDs it has come to, unless it is.
    void bind_run()
    {
        if (bound_)
            return;
        sqlite3_reset(stmt_);
        sqlite3_bind_int64(stmt_, 1, runs_[run_at_].first);
        sqlite3_bind_int64(stmt_, 2, runs_[run_at_].second);
        bound_ = true;
    }

    // The lines' statement stepped over up to count more lines: through the
    // date index to its end, or run after run of their IDs.
    bool step_lines(qsizetype& count)
    {
        bool finished = !in_date_index_ && run_at_ == runs_.size();
        while (count > 0 && !finished) {
            if (!in_date_index_)
                bind_run();
            const int rc = sqlite3_step(stmt_);
            --count;
            if (rc == SQLITE_ROW) {
                if (!take_line()) {
                    phase_ = Phase::Done;
                    return false;
                }
                continue;
            }
            if (rc != SQLITE_DONE)
                return fail(stmt_);
            if (!in_date_index_) {
                bound_ = false;
                ++run_at_;
            }
            finished = in_date_index_ || run_at_ == runs_.size();
        }
        if (!finished)
            return true;
        // Every line's text is read: the parts they name are looked up next.
        phase_ = by_part_ ? Phase::OddParts : Phase::Done;
        if (!by_part_) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
        return true;
    }

    // A stored text that is no plain number names its part too (as the
    // join reads it): looked up alone; the others are read in runs of the
    // parts' IDs next.
    bool look_up_odd_parts(qsizetype& count)
    {
        for (; odd_at_ < parts_named_.size() && count > 0; ++odd_at_) {
            const auto& [stored, at] = parts_named_[odd_at_];
            if (const std::optional<qint64> id = plain_number(stored.constData(), stored.size())) {
                by_id_.emplace_back(*id, at);
                continue;
            }
            --count;
            sqlite3_bind_text(part_text_, 1, stored.constData(), static_cast<int>(stored.size()), SQLITE_STATIC);
            const int found = sqlite3_step(part_text_);
            if (found != SQLITE_ROW && found != SQLITE_DONE)
                return fail(part_text_);
            if (found == SQLITE_ROW) {
                const auto* q = reinterpret_cast<const char*>(sqlite3_column_text(part_text_, 0));
                texts[at] = shown_.shown_text(column_, q, sqlite3_column_bytes(part_text_, 0));
            }
            sqlite3_reset(part_text_);
        }
        if (odd_at_ < parts_named_.size())
            return true;
        parts_named_ = {};
        // The parts in the order of their IDs, the order pjsj keeps them in,
        // a run of them in one pass: its pages are read once each and in
        // turn, whatever the lines' order.
        std::sort(by_id_.begin(), by_id_.end());
        IdRuns part_runs(kRunGap);
        for (const auto& [id, at] : by_id_)
            part_runs.take(id);
        runs_ = part_runs.runs();
        run_at_ = 0;
        bound_ = false;
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        if (!by_id_.empty()) {
            stmt_ = g_database.prepare(QStringLiteral("select ID, ") + detail_columns()[column_]
                                           + QStringLiteral(" from pjsj where ID >= ?1 and ID <= ?2"),
                                       {});
            if (!stmt_)
                return fail(nullptr);
            prefetch(table_pages(g_database, QStringLiteral("pjsj")));
        }
        phase_ = Phase::PartRuns;
        return true;
    }

    bool step_part_runs(qsizetype& count)
    {
        while (count > 0 && run_at_ < runs_.size()) {
            bind_run();
            const int rc = sqlite3_step(stmt_);
            --count;
            if (rc == SQLITE_DONE) {
                bound_ = false;
                ++run_at_;
                continue;
            }
            if (rc != SQLITE_ROW)
                return fail(stmt_);
            const qint64 id = sqlite3_column_int64(stmt_, 0);
            while (next_ < by_id_.size() && by_id_[next_].first < id)
                ++next_;
            if (next_ == by_id_.size() || by_id_[next_].first != id)
                continue;
            const auto* q = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, 1));
            texts[by_id_[next_].second] = shown_.shown_text(column_, q, sqlite3_column_bytes(stmt_, 1));
            ++next_;
        }
        if (run_at_ < runs_.size())
            return true;
        phase_ = Phase::Done;
        return true;
    }

    struct Placed {
        IdPlaces places;
        std::vector<std::pair<qint64, qint64>> runs;
    };

    RowTexts& shown_;
    ReportParts* parts_;
    int column_;
    // Each stored value's text is made once: the value's place in texts, by
    // the stored bytes of a text, by the value of a number.
    QHash<QByteArray, int> made_;
    QHash<std::pair<int, qint64>, int> numbers_;
    std::future<Placed> placing_;
    std::future<void> prefetch_;
    std::atomic<bool> stop_prefetch_ = false;
    IdPlaces places_;
    bool by_part_ = false;
    bool in_date_index_ = false;
    QString expression_;
    QString sql_;
    Phase phase_ = Phase::Start;
    sqlite3_stmt* stmt_ = nullptr;
    sqlite3_stmt* part_text_ = nullptr;
    // The runs of IDs still to read (the lines', then the parts'), the one
    // the statement is bound to when bound_.
    std::vector<std::pair<qint64, qint64>> runs_;
    size_t run_at_ = 0;
    bool bound_ = false;
    int null_text_ = -1;
    QByteArray last_value_;
    int last_text_ = -1;
    // The parts named by the lines, each with the place of its text, looked
    // up once every line is read; those with a plain number by their IDs.
    std::vector<std::pair<QByteArray, int>> parts_named_;
    size_t odd_at_ = 0;
    std::vector<std::pair<qint64, int>> by_id_;
    size_t next_ = 0;
};

ReportLineReader::~ReportLineReader()
{
    if (ids_)
        sqlite3_finalize(ids_);
}

void ReportLineReader::sort_begun()
{
    if (room_.valid())
        room_.wait();
    room_ = {};
    column_texts_.reset();
    ids_to_sort_ = {};
    if (sorted_ids_.valid())
        sorted_ids_.wait();
    sorted_ids_ = {};
}

bool ReportLineReader::sort_known(qsizetype count)
{
    if (!column_texts_ && !sorted_ids_.valid()) {
        // The room for a copy of the lines and for their texts' places is
        // made in another thread: at a large shop, memory fresh from the
        // system costs the thread that first touches it 100 ms and more.
        if (!room_.valid())
            room_ = std::async(std::launch::async, [n = ids_read_.size()] { return std::make_unique<SortRoom>(n); });
        if (room_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            return true;
        const std::unique_ptr<SortRoom> room = room_.get();
        std::vector<qint64>& ids = room->ids;
        std::vector<int>& text_of = room->text_of;
        // The lines as they stand once their texts are to be read: a line
        // left out meanwhile by the view changes none of them. The rows are
        // read by their IDs from now on, in the new order.
        first_rows_.clear();
        ids.resize(ids_read_.size());
        text_of.resize(ids_read_.size());
        std::copy(ids_read_.begin(), ids_read_.end(), ids.begin());
        ids_to_sort_ = std::move(ids);
        column_texts_ = std::make_unique<ColumnTexts>(*this, ids_to_sort_, std::move(*room), sort_->column);
    }
    if (column_texts_) {
        if (!column_texts_->step(count))
            return give_up_sort();
        if (!column_texts_->done())
            return true;
        QStringList texts = std::move(column_texts_->texts);
        std::vector<int> text_of = std::move(column_texts_->text_of);
        column_texts_->finish();
        // The texts put in order away from the window's thread (no database
        // there): the order is one sort of them all, and the lines are put
        // in it there too (a pass over every line, in no order of memory).
        // What the reading kept (every distinct value, the lines' places)
        // is given back there as well: at a large shop that took 60 ms.
        // Everything the task holds is moved into it first: what is left in
        // the task itself is released by the thread that takes its result.
        sorted_ids_ = std::async(std::launch::async, [spent = std::move(column_texts_), taken_texts = std::move(texts),
                                                      taken_text_of = std::move(text_of), taken_ids = std::move(ids_to_sort_),
                                                      as_text = sort_->as_text, ascending = sort_->ascending]() mutable {
            spent.reset();
            const QStringList texts = std::move(taken_texts);
            const std::vector<int> text_of = std::move(taken_text_of);
            const std::vector<qint64> ids = std::move(taken_ids);
            std::vector<qint64> sorted;
            sorted.reserve(ids.size());
            for (const int i : sorted_order_of_texts(texts, text_of, as_text, false, ascending))
                sorted.push_back(ids[static_cast<size_t>(i)]);
            return sorted;
        });
    }
    if (sorted_ids_.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        return true;
    ids_read_ = sorted_ids_.get();
    sort_.reset();
    sort_begun();
    return true;
}

namespace {

// Lines whose rows are read by one statement, their IDs bound.
constexpr qsizetype kLinesPerStatement = 512;

}  // namespace

bool ReportLineReader::step_rows(qsizetype first, qsizetype end, const std::function<void(sqlite3_stmt*)>& row)
{
    // The statement holds a power of two of IDs, the last one repeated to
    // fill it: a view's lines are read by statements of a few sizes, each
    // kept once prepared for the next view and the next 查看.
    const qsizetype count = end - first;
    qsizetype size = 1;
    while (size < count)
        size *= 2;
    QString sql = rows_sql_;
    for (qsizetype i = 0; i < size; ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    sql += QLatin1Char(')');
    sqlite3_stmt* stmt = g_database.take_statement(sql, {});
    if (!stmt) {
        report_failure(nullptr);
        return false;
    }
    for (qsizetype i = 0; i < size; ++i)
        sqlite3_bind_int64(stmt, static_cast<int>(i) + 1, ids_read_[static_cast<size_t>(first + std::min(i, count - 1))]);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(stmt);
    if (rc != SQLITE_DONE) {
        report_failure(stmt);
        return false;
    }
    g_database.release_statement(sql, stmt);
    return true;
}

bool ReportLineReader::read_rows(qsizetype first, qsizetype count, QList<QStringList>& rows)
{
    rows.clear();
    if (first >= size())
        return true;
    if (std::min<qsizetype>(first + count, size()) <= first_rows_.size()) {
        rows = first_rows_.mid(first, std::min<qsizetype>(first + count, size()) - first);
        return true;
    }
    // Lines left out make room for the ones after them, until count are read
    // or none remain.
    while (rows.size() < count) {
        const qsizetype from = first + rows.size();
        const qsizetype end = std::min<qsizetype>(
            {from + count - rows.size(), from + kLinesPerStatement, static_cast<qsizetype>(ids_read_.size())});
        if (from >= end)
            return true;
        QHash<qint64, QStringList> by_id;
        if (!step_rows(from, end, [&](sqlite3_stmt* stmt) {
                by_id.insert(sqlite3_column_int64(stmt, id_column()), texts_->read(stmt));
            }))
            return false;
        // What is gone is counted out: the lines known shrink by it.
        std::vector<qint64> kept;
        kept.reserve(static_cast<size_t>(end - from));
        for (qsizetype i = from; i < end; ++i) {
            const qint64 id = ids_read_[static_cast<size_t>(i)];
            const auto row = by_id.constFind(id);
            if (row == by_id.constEnd())
                continue;
            rows << *row;
            kept.push_back(id);
        }
        if (kept.size() != static_cast<size_t>(end - from)) {
            auto at = ids_read_.begin() + from;
            at = ids_read_.erase(at, ids_read_.begin() + end);
            ids_read_.insert(at, kept.begin(), kept.end());
        }
    }
    return true;
}

std::unique_ptr<ReportReader> make_report_reader(ReportShape shape, const ReportFilter& filter,
                                                 const QString& kinds_condition)
{
    if (is_detail(shape))
        return std::make_unique<ReportLineReader>(shape, filter, kinds_condition);
    return std::make_unique<ReportGroupReader>(shape, filter, kinds_condition);
}

struct ReportGroupReader::Texts : RowTexts {
    using RowTexts::RowTexts;
};

namespace {

// The columns of a summary's row: a part's four texts, then its sums.
constexpr int kGroupPartColumns = 4;
constexpr int kGroupQuantityColumn = 4;
constexpr int kGroupAmountColumn = 5;

// The groups read at once in key order, about a view of them: each is read
// through all its part's lines.
constexpr qsizetype kFirstGroups = 40;

// Keys of parts a report does not take passed over by a step of the first
// groups' walk at most (a seek in the index each).
constexpr qsizetype kKeysPassedPerStep = 250;

// Groups whose rows are read by one statement, their keys bound.
constexpr qsizetype kGroupsPerStatement = 200;

// Fewer groups than this are sorted in the window's own thread.
constexpr size_t kGroupsSortedAtOnce = 2000;

// The order of the keys by their bytes, the highest first (the places of
// the keys in it), by the first eight bytes of each held beside its place:
// each key's own bytes (a block of the heap of its own) are read once, and
// again only where those eight tie. Worked out away from the window's
// thread: on a large shop a year's groups take tens of milliseconds.
std::vector<int> keys_descending(const std::vector<QByteArray>& keys)
{
    struct Entry {
        quint64 prefix;
        quint32 at;
    };
    std::vector<Entry> entries(keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
        uchar head[8] = {};
        std::memcpy(head, keys[i].constData(), std::min<size_t>(8, static_cast<size_t>(keys[i].size())));
        entries[i] = {qFromBigEndian<quint64>(head), static_cast<quint32>(i)};
    }
    std::sort(entries.begin(), entries.end(), [&keys](const Entry& a, const Entry& b) {
        return a.prefix != b.prefix ? a.prefix > b.prefix : keys[a.at] > keys[b.at];
    });
    std::vector<int> order;
    order.reserve(entries.size());
    for (const Entry& e : entries)
        order.push_back(static_cast<int>(e.at));
    return order;
}

}  // namespace

ReportGroupReader::ReportGroupReader(ReportShape shape, const ReportFilter& filter, const QString& kinds_condition)
    : by_last_date_(shape == ReportShape::PartSummary)
{
    QString select, tail;
    layout_ = report_layout(shape, select, tail);
    texts_ = std::make_unique<Texts>(false, static_cast<int>(layout_.titles.size()));
    // A group is a part the lines name, by the text they store (as the
    // statement's group by takes it). The groups' keys are read a slice of
    // lines at a time through the lines' date index, the latest first: a
    // report in order of each group's latest line knows its groups' order as
    // they are found; one in order of the keys, once every line is read (its
    // first rows are read meanwhile through the parts' index, the keys from
    // the highest down, a group at a time between events).
    LineRoad road = line_road(shape, filter, kinds_condition);
    parts_ = std::move(road.parts);
    keys_sql_ = QStringLiteral("select wxmx.PJID from wxmx") + road.join + road.where
                + (by_last_date_ ? QStringLiteral(" ORDER BY wxmx.RQ DESC, wxmx.ID DESC") : QString());
    // A sort by a sum adds up each group's lines itself, a slice of lines at
    // a time in the order of the date index (the statement's group by would
    // read them all before its first group).
    sums_sql_ = QStringLiteral("select wxmx.PJID, wxmx.SL, wxmx.SL*wxmx.DJ from wxmx") + road.join + road.where;
    // The sums of some groups are read through their parts' lines: neither
    // the dates' nor the kinds' index.
    const QString keyed_select = QString(select).replace(QStringLiteral(" from wxmx"), QStringLiteral(", wxmx.PJID from wxmx"));
    const QString conditions = report_common_conditions(filter, shape);
    // A partner's report reads them so too, its lines' partner tested on
    // each: through the partner's own lines every statement would read them
    // all.
    std::optional<qint64> first_window;
    const bool by_partner = busy_partner(filter, PartnerWindows::kFirstWindowLines, &first_window);
    // Its groups' keys and sums are found a window of its lines at a time
    // (in no order: the keys are put in theirs once all are read).
    if (by_partner && !by_last_date_) {
        keys_sql_ = QStringLiteral("select wxmx.PJID, wxmx.SL, wxmx.SL*wxmx.DJ, pjsj.BH, pjsj.PJCB, pjsj.MC, pjsj.XH "
                                   "from wxmx INDEXED BY wxmx_TDWID")
                    + road.join + road.where + PartnerWindows::window_test();
        windows_ = std::make_unique<PartnerWindows>(filter.customer_id, first_window);
    }
    rows_sql_ = keyed_select + report_where(filter, kinds_condition, QStringLiteral(" and wxmx.PJID in ("),
                                            by_partner ? partner_unindexed(conditions) : conditions, true, true);
    // The first groups of a report of every part, or of a partner's, are
    // found down the parts' index of the lines, a key at a time, each
    // group's row read whole.
    if (!by_last_date_ && (parts_ || by_partner))
        group_sql_ = rows_sql_ + QStringLiteral("?) group by wxmx.PJID");
    else if (!by_last_date_) {
        // Through a part's own lines (no parts to test a line against) the
        // statement in order of the keys reads every line before its first
        // group: it gives every group (the part's one) at once.
        whole_at_once_ = true;
        first_rows_sql_ = keyed_select
                          + report_where(filter, kinds_condition, QStringLiteral(" group by wxmx.PJID ORDER BY wxmx.PJID DESC"),
                                         conditions, true, true);
    }
}

ReportGroupReader::~ReportGroupReader()
{
    if (keys_sorted_.valid())
        keys_sorted_.wait();
    end_first_groups();
    if (keys_)
        sqlite3_finalize(keys_);
    if (sums_)
        sqlite3_finalize(sums_);
}

qsizetype ReportGroupReader::size() const
{
    return by_last_date_ || all_read_ ? static_cast<qsizetype>(keys_read_.size()) : first_rows_.size();
}

bool ReportGroupReader::step_groups(const QString& sql, const std::vector<QByteArray>& binds,
                                    const std::function<void(const QByteArray&, sqlite3_stmt*)>& row)
{
    // Kept: a view's groups are read by statements of a few sizes, each
    // prepared once for the next view and the next 查看.
    sqlite3_stmt* stmt = g_database.take_statement(sql, {});
    if (!stmt) {
        report_failure(nullptr);
        return false;
    }
    for (size_t i = 0; i < binds.size(); ++i)
        sqlite3_bind_text(stmt, static_cast<int>(i) + 1, binds[i].constData(), static_cast<int>(binds[i].size()),
                          SQLITE_STATIC);
    const int key_column = static_cast<int>(layout_.titles.size());
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
        row(column_bytes(stmt, key_column), stmt);
    if (rc != SQLITE_DONE) {
        report_failure(stmt);
        return false;
    }
    g_database.release_statement(sql, stmt);
    return true;
}

bool ReportGroupReader::read_first_rows(std::chrono::milliseconds time)
{
    if (failed_)
        return false;
    first_rows_.clear();
    first_keys_.clear();
    if (windows_ && (!read_partner_lines_first(time) || all_read_))
        return !failed_;
    if (!group_sql_.isEmpty()) {
        end_first_groups();
        walked_.reset();
        walking_ = true;
        QElapsedTimer clock;
        clock.start();
        do
            if (!read_first_group(kKeysPassedPerStep))
                return false;
        while (walking_ && std::chrono::nanoseconds(clock.nsecsElapsed()) < time);
        return true;
    }
    if (first_rows_sql_.isEmpty())
        return true;
    // Every group's row (kept for the view and its sorts: they are not read
    // again).
    std::vector<QByteArray> keys;
    if (!step_groups(first_rows_sql_, {}, [&](const QByteArray& key, sqlite3_stmt* stmt) {
            prepared_.insert(key, texts_->read(stmt));
            keys.push_back(key);
        })) {
        prepared_.clear();
        failed_ = true;
        return false;
    }
    keys_read_.swap(keys);
    all_read_ = true;
    return true;
}

void ReportGroupReader::end_first_groups()
{
    walking_ = false;
    if (next_key_)
        sqlite3_finalize(next_key_);
    if (group_)
        sqlite3_finalize(group_);
    next_key_ = nullptr;
    group_ = nullptr;
}

bool ReportGroupReader::read_first_group(qsizetype count)
{
    if (!walking_ || failed_)
        return !failed_;
    const auto fail = [&](sqlite3_stmt*& stmt) {
        report_failure(stmt);
        stmt = nullptr;
        end_first_groups();
        failed_ = true;
        return false;
    };
    for (qsizetype passed = 0;; ++passed) {
        // The highest key, then each next one below the last met: a seek in
        // the index each.
        sqlite3_stmt* top = nullptr;
        sqlite3_stmt* stmt = nullptr;
        if (!walked_) {
            if (!(top = g_database.prepare(QStringLiteral("select PJID from wxmx order by PJID desc limit 1"), {})))
                return fail(top);
            stmt = top;
        } else {
            if (!next_key_
                && !(next_key_ = g_database.prepare(
                         QStringLiteral("select PJID from wxmx where PJID < ?1 order by PJID desc limit 1"), {})))
                return fail(next_key_);
            sqlite3_reset(next_key_);
            sqlite3_bind_text(next_key_, 1, walked_->constData(), static_cast<int>(walked_->size()), SQLITE_STATIC);
            stmt = next_key_;
        }
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return top ? fail(top) : fail(next_key_);
        // Past the lowest key (NULL keys name no part): every group is met.
        if (rc == SQLITE_DONE || sqlite3_column_type(stmt, 0) == SQLITE_NULL) {
            if (top)
                sqlite3_finalize(top);
            end_first_groups();
            return true;
        }
        QByteArray key = column_bytes(stmt, 0);
        // A key of a part the report does not take is passed over, once the
        // parts are known.
        const bool taken = !parts_ || !parts_->all_read() || parts_->has(stmt, 0, failed_);
        if (top)
            sqlite3_finalize(top);
        else
            sqlite3_reset(next_key_);
        walked_ = std::move(key);
        if (failed_) {
            end_first_groups();
            return false;
        }
        if (!taken) {
            if (passed + 1 >= count)
                return true;
            continue;
        }
        if (!group_ && !(group_ = g_database.prepare(group_sql_, {})))
            return fail(group_);
        sqlite3_bind_text(group_, 1, walked_->constData(), static_cast<int>(walked_->size()), SQLITE_STATIC);
        const int group_rc = sqlite3_step(group_);
        if (group_rc == SQLITE_ROW) {
            first_rows_ << texts_->read(group_);
            first_keys_.push_back(*walked_);
        } else if (group_rc != SQLITE_DONE) {
            return fail(group_);
        }
        sqlite3_reset(group_);
        if (first_rows_.size() >= kFirstGroups)
            end_first_groups();
        return true;
    }
}

bool ReportGroupReader::read_ids(qsizetype count)
{
    // The first groups' walk goes on beside the lines' reading (not while a
    // sort reads them: its groups show once it is done).
    if (walking_ && !sort_ && !read_first_group(count))
        return false;
    // Every line read, the keys wait for their order, worked out in another
    // thread (a step waits a few milliseconds for it at most).
    if (keys_sorted_.valid()) {
        if (!take_order(keys_sorted_, keys_read_))
            return true;
        // The first rows are those of the first keys: the view takes them
        // as they were read (a busy partner's are made again from its sums).
        for (size_t i = 0; i < first_keys_.size() && !windows_; ++i)
            prepared_.insert(first_keys_[i], first_rows_.at(static_cast<qsizetype>(i)));
        first_keys_.clear();
        first_rows_.clear();
        all_read_ = true;
        return true;
    }
    bool lines_read = all_read_;
    const bool was_read = lines_read;
    if (!step_order(keys_, keys_sql_, parts_.get(), 0, count, lines_read, failed_, [&](sqlite3_stmt* stmt) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const QByteArray key = QByteArray::fromRawData(p, sqlite3_column_bytes(stmt, 0));
            if (windows_) {
                auto group = walked_groups_.find(key);
                if (group == walked_groups_.end()) {
                    const QByteArray kept(key.constData(), key.size());
                    group = walked_groups_.insert(kept, WalkedGroup());
                    for (int c = 0; c < kGroupPartColumns; ++c)
                        group->part << column_text(stmt, 3 + c);
                    keys_read_.push_back(kept);
                }
                group->sum.quantity.add(stmt, 1);
                group->sum.amount.add(stmt, 2);
                return;
            }
            // A group is a part: room for every part the report takes is
            // made at once, the set never grown (and its every key moved)
            // between events.
            if (known_.isEmpty() && parts_)
                known_.reserve(parts_->count());
            if (!known_.contains(key)) {
                QByteArray kept(key.constData(), key.size());
                known_.insert(kept, true);
                keys_read_.push_back(kept);
            }
        }, windows_.get()))
        return false;
    if (lines_read && !was_read) {
        // Every line is read: the set of keys gives its room back.
        known_ = {};
        keys_read_.shrink_to_fit();
        end_first_groups();
        if (by_last_date_)
            all_read_ = true;
        else
            // A few keys are put in order at once, in less time than a
            // thread takes to start (a busy partner's year of few groups).
            keys_sorted_ = std::async(keys_read_.size() < kGroupsSortedAtOnce ? std::launch::deferred : std::launch::async,
                                      [this] { return keys_descending(keys_read_); });
    }
    return true;
}

bool ReportGroupReader::read_rows(qsizetype first, qsizetype count, QList<QStringList>& rows)
{
    rows.clear();
    if (first >= size())
        return true;
    if (!by_last_date_ && !all_read_) {
        rows = first_rows_.mid(first, std::min<qsizetype>(first + count, size()) - first);
        return true;
    }
    // Groups whose lines are gone since (deleted or moved out by another
    // computer) are left out and make room for the ones after them.
    while (rows.size() < count) {
        const qsizetype from = first + rows.size();
        const qsizetype end = std::min<qsizetype>(
            {from + count - rows.size(), from + kGroupsPerStatement, static_cast<qsizetype>(keys_read_.size())});
        if (from >= end)
            return true;
        const std::vector<QByteArray> keys(keys_read_.begin() + from, keys_read_.begin() + end);
        std::vector<QByteArray> unread;
        for (const QByteArray& key : keys)
            if (!prepared_.contains(key))
                unread.push_back(key);
        QHash<QByteArray, QStringList> by_key;
        if (!unread.empty() && !read_group_rows(unread, by_key))
            return false;
        std::vector<QByteArray> kept;
        for (const QByteArray& key : keys) {
            const auto ready = prepared_.constFind(key);
            const auto found = by_key.constFind(key);
            const QStringList* row = ready != prepared_.constEnd() ? &*ready
                                     : found != by_key.constEnd()  ? &*found
                                                                   : nullptr;
            if (!row || row->isEmpty())
                continue;
            rows << *row;
            kept.push_back(key);
        }
        if (kept.size() != keys.size()) {
            auto at = keys_read_.erase(keys_read_.begin() + from, keys_read_.begin() + end);
            keys_read_.insert(at, kept.begin(), kept.end());
        }
    }
    return true;
}

bool ReportGroupReader::read_group_rows(const std::vector<QByteArray>& keys, QHash<QByteArray, QStringList>& by_key)
{
    if (windows_)
        return make_walked_rows(keys, by_key);
    // The statement holds a power of two of keys, the last one repeated to
    // fill it: a view's groups are read by statements of a few sizes, each
    // kept once prepared.
    std::vector<QByteArray> binds(keys);
    size_t size = 1;
    while (size < binds.size())
        size *= 2;
    if (!binds.empty())
        binds.resize(size, binds.back());
    QString marks;
    for (size_t i = 0; i < binds.size(); ++i)
        marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    return step_groups(rows_sql_ + marks + QStringLiteral(") group by wxmx.PJID"), binds,
                       [&](const QByteArray& key, sqlite3_stmt* stmt) { by_key.insert(key, texts_->read(stmt)); });
}

bool ReportGroupReader::make_walked_rows(const std::vector<QByteArray>& keys, QHash<QByteArray, QStringList>& by_key)
{
    for (const QByteArray& key : keys) {
        const auto group = walked_groups_.constFind(key);
        if (group == walked_groups_.constEnd())
            continue;
        // The statement's sum fails so.
        if (group->sum.quantity.overflowed() || group->sum.amount.overflowed())
            return show_db_error(QString(), QStringLiteral("integer overflow"));
        by_key.insert(key, group->part + QStringList{shown_sum(group->sum.quantity, false),
                                                     shown_sum(group->sum.amount, true), QString()});
    }
    return true;
}

bool ReportGroupReader::prepare_rows(qsizetype first, qsizetype count, std::chrono::milliseconds time)
{
    // Before every line is read, a report in order of its keys shows the
    // first rows it read at once. A busy partner's rows are made from its
    // sums at once.
    if ((!by_last_date_ && !all_read_) || whole_at_once_ || windows_)
        return true;
    const qsizetype end = std::min(first + count, static_cast<qsizetype>(keys_read_.size()));
    if (first >= end) {
        prepared_.clear();
        return true;
    }
    const std::vector<QByteArray> keys(keys_read_.begin() + first, keys_read_.begin() + end);
    // Only the range's rows are kept: a view scrolled far reads its own.
    QHash<QByteArray, QStringList> kept;
    kept.reserve(static_cast<qsizetype>(keys.size()));
    std::vector<QByteArray> unread;
    for (const QByteArray& key : keys) {
        const auto ready = prepared_.constFind(key);
        if (ready != prepared_.constEnd())
            kept.insert(key, *ready);
        else
            unread.push_back(key);
    }
    prepared_.swap(kept);
    // A group a statement at first (one from a file not read lately may take
    // tens of milliseconds), as long as the time lasts; then as many a
    // statement as the first ones' pace fits in an eighth of what is left of
    // the time (each statement costs its preparing and its start, whatever
    // its groups: a view's few groups of a quick file take one more).
    size_t ahead = 1;
    QElapsedTimer clock;
    clock.start();
    for (size_t at = 0; at < unread.size();) {
        const std::chrono::nanoseconds before(clock.nsecsElapsed());
        if (at > 0 && before >= time)
            return false;
        const std::vector<QByteArray> some(unread.begin() + static_cast<std::ptrdiff_t>(at),
                                           unread.begin() + static_cast<std::ptrdiff_t>(std::min(unread.size(), at + ahead)));
        QHash<QByteArray, QStringList> by_key;
        if (!read_group_rows(some, by_key)) {
            failed_ = true;
            return false;
        }
        for (const QByteArray& key : some)
            prepared_.insert(key, by_key.value(key));
        at += some.size();
        const std::chrono::nanoseconds spent = std::chrono::nanoseconds(clock.nsecsElapsed()) - before;
        const std::chrono::nanoseconds left = time - std::chrono::nanoseconds(clock.nsecsElapsed());
        // The next statement's groups at this one's pace within an eighth of it.
        const auto fit = spent.count() > 0
                             ? left.count() * static_cast<std::chrono::nanoseconds::rep>(some.size()) / (8 * spent.count())
                             : static_cast<std::chrono::nanoseconds::rep>(kGroupsPerStatement);
        ahead = static_cast<size_t>(std::clamp<std::chrono::nanoseconds::rep>(fit, 1, kGroupsPerStatement));
    }
    return true;
}

void ReportGroupReader::sort_begun()
{
    if (sums_)
        sqlite3_finalize(sums_);
    sums_ = nullptr;
    sums_read_ = false;
    sums_of_.clear();
    keys_to_look_up_.clear();
    looked_up_ = 0;
    sort_texts_.clear();
    texts_made_.clear();
    sort_texts_made_ = false;
    drop_order();
}

bool ReportGroupReader::sort_known(qsizetype count)
{
    const int column = sort_->column;
    const bool by_sum = column == kGroupQuantityColumn || column == kGroupAmountColumn;
    if (whole_at_once_ && !sort_texts_made_ && keys_to_look_up_.empty()) {
        // Every group's row is known: the column's texts as they show.
        keys_to_look_up_ = keys_read_;
        texts_made_.reserve(static_cast<qsizetype>(keys_to_look_up_.size()));
        for (const QByteArray& key : keys_to_look_up_)
            texts_made_ << prepared_.value(key).value(column);
    }
    if (by_sum && !sums_read_ && windows_) {
        // A busy partner's sums are known with its groups.
        sums_of_.reserve(walked_groups_.size());
        for (auto group = walked_groups_.constBegin(); group != walked_groups_.constEnd(); ++group)
            sums_of_.insert(group.key(), group->sum);
        sums_read_ = true;
    }
    if (by_sum && !sums_read_ && !whole_at_once_) {
        // Every group is known: the sums' room is made at once.
        if (sums_of_.isEmpty())
            sums_of_.reserve(static_cast<qsizetype>(keys_read_.size()));
        // The quantities and amounts of count more lines added to their
        // groups' sums (SQL's sum: NULL only when no line holds a number).
        if (!step_order(sums_, sums_sql_, parts_.get(), 0, count, sums_read_, failed_, [&](sqlite3_stmt* stmt) {
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
                Sum& sum = sums_of_[QByteArray(p, sqlite3_column_bytes(stmt, 0))];
                sum.quantity.add(stmt, 1);
                sum.amount.add(stmt, 2);
            }))
            return give_up_sort();
        return true;
    }
    // The groups as they stand once their texts are to be found: a group
    // read again or left out meanwhile by the view changes none of them.
    if (!sort_texts_made_ && keys_to_look_up_.empty()) {
        keys_to_look_up_ = keys_read_;
        texts_made_.reserve(static_cast<qsizetype>(keys_to_look_up_.size()));
        if (!by_sum)
            sort_texts_.reserve(static_cast<qsizetype>(keys_to_look_up_.size()));
    }
    if (windows_ && column >= 0 && column < kGroupPartColumns) {
        // A busy partner's part texts are known with its groups.
        for (; looked_up_ < keys_to_look_up_.size(); ++looked_up_) {
            const QByteArray& key = keys_to_look_up_[looked_up_];
            sort_texts_.insert(key, walked_groups_.value(key).part.value(column));
        }
    }
    if (!whole_at_once_ && column >= 0 && column < kGroupPartColumns && looked_up_ < keys_to_look_up_.size()) {
        // The part's text of count more groups, looked up by their keys.
        static const char* const part_columns[kGroupPartColumns] = {"BH", "PJCB", "MC", "XH"};
        sqlite3_stmt* stmt = g_database.prepare(
            QStringLiteral("select %1 from pjsj where ID = ?").arg(QLatin1String(part_columns[column])), {});
        if (!stmt) {
            report_failure(nullptr);
            return give_up_sort();
        }
        const size_t end = std::min(keys_to_look_up_.size(), looked_up_ + static_cast<size_t>(count));
        for (; looked_up_ < end; ++looked_up_) {
            const QByteArray& key = keys_to_look_up_[looked_up_];
            sqlite3_bind_text(stmt, 1, key.constData(), static_cast<int>(key.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_ROW)
                sort_texts_.insert(key, column_text(stmt, 0));
            else if (rc != SQLITE_DONE) {
                report_failure(stmt);
                return give_up_sort();
            }
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        return true;
    }
    if (!sort_texts_made_) {
        // Each group's text, count groups a step (a group gone since, or not
        // met again, sorts as an empty text).
        const qsizetype end = std::min(static_cast<qsizetype>(keys_to_look_up_.size()), texts_made_.size() + count);
        for (qsizetype k = texts_made_.size(); k < end; ++k) {
            const QByteArray& key = keys_to_look_up_[static_cast<size_t>(k)];
            if (!by_sum) {
                texts_made_ << sort_texts_.value(key);
                continue;
            }
            const auto sum = sums_of_.constFind(key);
            if (sum == sums_of_.constEnd())
                texts_made_ << QString();
            else if (column == kGroupQuantityColumn)
                texts_made_ << shown_sum(sum->quantity, false);
            else
                texts_made_ << shown_sum(sum->amount, true);
        }
        if (texts_made_.size() < static_cast<qsizetype>(keys_to_look_up_.size()))
            return true;
        sort_texts_made_ = true;
        // The texts put in order away from the window's thread (a step of a
        // few milliseconds of them would not do: the order is one sort). The
        // texts, the sums and the parts' texts are given back there too (a
        // group's key each): what the task itself holds is released by the
        // thread that takes its result. A few groups are put in order at
        // once, in less time than a thread takes to start.
        const auto where = keys_to_look_up_.size() < kGroupsSortedAtOnce ? std::launch::deferred : std::launch::async;
        sorted_ = std::async(where, [taken = std::move(texts_made_), sums = std::move(sums_of_),
                                                  looked_up = std::move(sort_texts_), as_text = sort_->as_text,
                                                  ascending = sort_->ascending]() mutable {
            sums = {};
            looked_up = {};
            const QStringList texts = std::move(taken);
            return sorted_order(texts, as_text, false, ascending);
        });
        texts_made_ = {};
        sums_of_ = {};
        sort_texts_ = {};
    }
    if (!take_order(keys_to_look_up_))
        return true;
    keys_read_.swap(keys_to_look_up_);
    sort_.reset();
    sort_begun();
    return true;
}
