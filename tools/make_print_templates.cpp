// Writes the print part of documents/seed.sql: the print field sets (klb rows
// 9 part fields, 20 account fields, 45 goods lines, 46 ledger lines), the
// printable fields (zdylm rows with DYXS '*') of every document kind stored in
// wxsj, and the shipped system templates (dylb rows, BZ in the .frf format).
//
//   make_print_templates documents/seed.sql
//
// replaces the lines between "-- BEGIN print templates" and "-- END print
// templates" of that file. Run it after changing a layout below and commit the
// result; the database build only reads seed.sql.
//
// Field IDs are fixed so that the templates can name them: 1000 + kind ID × 20
// + position; the repair-order fields are the list columns of set "1" (IDs
// 101 to 130, app_frame/seed.sql).

#include "app_frame/pinyin.h"
#include "documents/template_table.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

constexpr int kPartFields = 9;      // pjsj, joined through the line's PJID
constexpr int kAccountFields = 20;  // kjkm, joined through the line's ZHID
constexpr int kGoodsLines = 45;     // wxmx
constexpr int kLedgerLines = 46;    // djfygl

int field_id(int kind, int position)
{
    return 1000 + kind * 20 + position;
}

struct Field {
    QString caption, column, join;
};

struct Kind {
    int id;
    QString name;
    int category;  // BusinessCategory
};

// Goods documents (family 2), money documents (3 to 7).
const QList<Kind> kGoodsKinds = {
    {2, "进货单", 2101},     {33, "进货退货单", 2107}, {3, "销售单", 2102},     {34, "销售退货单", 2103},
    {14, "申请到货单", 2205}, {27, "旧件还回", 2205},  {13, "厂家借件", 2205},   {15, "员工借出", 2304},
    {16, "员工还件", 2304},   {37, "旧件入库单", 2304}, {11, "调拔单", 2506},    {10, "盘点单", 2108},
    {12, "缺件申请单", 2309},
};
const QList<Kind> kMoneyKinds = {
    {4, "收款单", 4101}, {5, "付款单", 4101}, {7, "其它收入", 3101}, {21, "费用支出", 3101},
    {17, "转账单", 5401}, {8, "厂家结算", 7101}, {39, "工资单", 6401},
};

// The counterparty column DWID names a row of the table that the second digit
// of the category chooses; the join column makes the print look it up there.
Field party_field(int category)
{
    switch (category / 100 % 10) {
    case 2: return {"厂家", "DWID", "PPID"};
    case 3: return {"员工", "DWID", "YGID"};
    case 5: return {"调入仓库", "DWID", "KFID"};
    default: return {"往来单位", "DWID", ""};
    }
}

QList<Field> goods_fields(const Kind& k)
{
    return {{"单号", "BH", ""},      {"日期", "RQ", ""},        party_field(k.category),
            {"仓库", "KFID", ""},    {"经手人", "YGID", ""},    {"合计金额", "HJJE", ""},
            {"备注", "BZ", ""},      {"制单人", "ZDYG", ""},    {"审核人", "SHYG", ""},
            {"本次结算", "BCJS", ""}, {"结算方式", "JSFS", ""}};
}

QList<Field> money_fields(const Kind& k)
{
    return {{"单号", "BH", ""},      {"日期", "RQ", ""},        party_field(k.category),
            {"账户", "ZHID", ""},    {"经手人", "YGID", ""},    {"金额", "HJJE", ""},
            {"备注", "BZ", ""},      {"制单人", "ZDYG", ""},    {"审核人", "SHYG", ""},
            {"本次结算", "BCJS", ""}, {"结算方式", "JSFS", ""}};
}

const QList<Field> kPartFieldList = {
    {"配件编号", "BH", "PJID"}, {"配件名称", "MC", "PJID"}, {"型号", "XH", "PJID"},
    {"规格", "GG", "PJID"},     {"单位", "JLDW", "PJID"},
};
const QList<Field> kAccountFieldList = {{"科目编号", "BH", "ZHID"}, {"账户名称", "MC", "ZHID"}};
const QList<Field> kGoodsLineFields = {{"数量", "SL", ""}, {"单价", "DJ", ""}, {"金额", "JE", ""}};
const QList<Field> kLedgerLineFields = {{"金额", "JE", ""}};

QString placeholder(const QString& caption, int id)
{
    return QStringLiteral("%%1_%2%").arg(caption).arg(id);
}

// The placeholder of a field of a set by its column.
QString field_of(const QList<Field>& fields, int kind, const QString& column)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].column == column)
            return placeholder(fields[i].caption, field_id(kind, i));
    qFatal("no field %s", qPrintable(column));
}

// The repair-order fields of set "1" (app_frame/seed.sql).
QString repair_field(const QString& caption, int id)
{
    return placeholder(caption, id);
}

constexpr int kNormal = 100;  // 10 pt
constexpr quint32 kCaptionShade = 0xFFE8E8E8u;

// Builds a template row by row.
class Sheet {
public:
    explicit Sheet(const QVector<int>& widths)
    {
        t_.resize(1, int(widths.size()));
        for (int c = 1; c <= widths.size(); ++c)
            t_.set_column_widths(c, widths[c - 1]);
        TemplatePageSettings page;
        page.paper = int(TemplatePaper::A4);
        page.margin_left = page.margin_right = 150;
        page.margin_top = page.margin_bottom = 120;
        t_.set_page_settings(page);
    }
    int columns() const { return t_.column_count(); }
    int row() const { return row_; }

    // Starts a new row of the height (0.1 mm).
    Sheet& next(int height = 75)
    {
        if (row_ > 0)
            t_.insert_rows(row_ + 1);
        ++row_;
        t_.set_row_heights(row_, height);
        for (int c = 1; c <= columns(); ++c)
            t_.set_font_size(row_, c, kNormal);
        return *this;
    }
    // A cell of the current row, merged over span columns.
    Sheet& cell(int column, const QString& text, int span = 1, int align = kAlignLeft, int style = 0,
                int size = kNormal)
    {
        t_.set_text(row_, column, text);
        t_.set_alignment(row_, column, align, 1, span);
        t_.set_font_style(row_, column, style, 1, span);
        t_.set_font_size(row_, column, size, 1, span);
        if (span > 1)
            t_.merge(row_, column, 1, span);
        return *this;
    }
    // A heading over the whole width.
    Sheet& heading(const QString& text, int size, int height)
    {
        next(height);
        return cell(1, text, columns(), kAlignCentre, 1, size);
    }
    // All lines around and between the cells of the current row.
    Sheet& ruled() { t_.add_borders(row_, 1, 63, 1, columns()); return *this; }
    Sheet& shaded() { t_.set_background(row_, 1, kCaptionShade, 1, columns()); return *this; }

    TemplateTable& table() { return t_; }

private:
    TemplateTable t_;
    int row_ = 0;
};

void footer(Sheet& s)
{
    s.next(40);
    s.next(70).cell(1, "地址：", 1, kAlignRight, 0, 90).cell(2, "%单位地址%", s.columns() - 3, kAlignLeft, 0, 90)
        .cell(s.columns() - 1, "电话：", 1, kAlignRight, 0, 90).cell(s.columns(), "%单位电话%", 1, kAlignLeft, 0, 90);
}

struct Layout {
    TemplateTable table;
    int content_row;
    int detail_kind;
};

Layout repair_order()
{
    Sheet s({300, 600, 300, 600});
    s.heading("%单位名称%", 160, 100);
    s.heading("维修单", 180, 110);
    s.next().cell(1, "单号：").cell(2, repair_field("单号", 101)).cell(3, "接机日期：").cell(4, repair_field("接机日期", 103));
    auto pair = [&](const char* a, const QString& va, const char* b, const QString& vb, int height = 75) {
        s.next(height).cell(1, a).cell(2, va).cell(3, b).cell(4, vb).ruled();
    };
    auto wide = [&](const char* a, const QString& va, int height = 75) {
        s.next(height).cell(1, a).cell(2, va, 3).ruled();
    };
    pair("客户名称", repair_field("客户名称", 104), "服务类型", repair_field("服务类型", 105));
    pair("固定电话", repair_field("固定电话", 106), "移动电话", repair_field("移动电话", 107));
    wide("联系地址", repair_field("联系地址", 108));
    pair("品牌", repair_field("品牌", 111), "类别", repair_field("类别", 112));
    pair("型号", repair_field("型号", 113), "机号", repair_field("机号", 114));
    pair("购机日期", repair_field("购机日期", 115), "保修", repair_field("保修", 116));
    wide("故障现象", repair_field("故障现象", 117), 120);
    wide("维修措施", repair_field("维修措施", 118), 120);
    pair("维修员", repair_field("维修员", 121), "完工日期", repair_field("完工日期", 122));
    s.next().cell(1, "配件编号", 1, kAlignCentre, 1).cell(2, "配件名称", 1, kAlignCentre, 1)
        .cell(3, "数量", 1, kAlignCentre, 1).cell(4, "金额", 1, kAlignCentre, 1).ruled().shaded();
    const int content = s.next().row();
    s.cell(1, field_of(kPartFieldList, kPartFields, "BH"))
        .cell(2, field_of(kPartFieldList, kPartFields, "MC"))
        .cell(3, field_of(kGoodsLineFields, kGoodsLines, "SL"), 1, kAlignRight)
        .cell(4, field_of(kGoodsLineFields, kGoodsLines, "JE"), 1, kAlignRight).ruled();
    pair("检查费", repair_field("检查费", 125), "材料费", repair_field("材料费", 126));
    pair("其它费", repair_field("其它费", 127), "合计金额", repair_field("合计金额", 128));
    wide("金额大写", "%合计金额大写%");
    pair("取机日期", repair_field("取机日期", 124), "备注", repair_field("备注", 130));
    s.next(160).cell(1, "%服务条款%", 4, kAlignLeft, 0, 90);
    s.next(90).cell(1, "客户签字：").cell(3, "打印日期：", 1, kAlignRight).cell(4, "%系统时间%");
    footer(s);
    return {s.table(), content, kGoodsLines};
}

Layout goods_document(const Kind& k, const QString& title)
{
    const QList<Field> f = goods_fields(k);
    auto v = [&](const char* column) { return field_of(f, k.id, column); };
    Sheet s({320, 560, 260, 300, 360});
    s.heading("%单位名称%", 160, 100);
    s.heading(title, 180, 110);
    s.next().cell(1, "单号：").cell(2, v("BH")).cell(3, "日期：").cell(4, v("RQ"), 2);
    s.next().cell(1, party_field(k.category).caption + "：").cell(2, v("DWID")).cell(3, "仓库：").cell(4, v("KFID"), 2);
    s.next().cell(1, "经手人：").cell(2, v("YGID")).cell(3, "备注：").cell(4, v("BZ"), 2);
    s.next().cell(1, "配件编号", 1, kAlignCentre, 1).cell(2, "配件名称", 1, kAlignCentre, 1)
        .cell(3, "数量", 1, kAlignCentre, 1).cell(4, "单价", 1, kAlignCentre, 1).cell(5, "金额", 1, kAlignCentre, 1)
        .ruled().shaded();
    const int content = s.next().row();
    s.cell(1, field_of(kPartFieldList, kPartFields, "BH"))
        .cell(2, field_of(kPartFieldList, kPartFields, "MC"))
        .cell(3, field_of(kGoodsLineFields, kGoodsLines, "SL"), 1, kAlignRight)
        .cell(4, field_of(kGoodsLineFields, kGoodsLines, "DJ"), 1, kAlignRight)
        .cell(5, field_of(kGoodsLineFields, kGoodsLines, "JE"), 1, kAlignRight).ruled();
    s.next().cell(1, "金额大写").cell(2, "%合计金额大写%", 2).cell(4, "合计：", 1, kAlignRight, 1)
        .cell(5, v("HJJE"), 1, kAlignRight, 1).ruled();
    s.next(40);
    s.next().cell(1, "制单人：").cell(2, v("ZDYG")).cell(3, "审核人：").cell(4, v("SHYG"), 2);
    s.next(90).cell(1, "签收：").cell(3, "打印日期：").cell(4, "%系统时间%", 2);
    footer(s);
    return {s.table(), content, kGoodsLines};
}

Layout money_document(const Kind& k, const QString& title)
{
    const QList<Field> f = money_fields(k);
    auto v = [&](const char* column) { return field_of(f, k.id, column); };
    Sheet s({300, 600, 300, 600});
    s.heading("%单位名称%", 160, 100);
    s.heading(title, 180, 110);
    s.next().cell(1, "单号：").cell(2, v("BH")).cell(3, "日期：").cell(4, v("RQ"));
    s.next().cell(1, party_field(k.category).caption).cell(2, v("DWID"), 3).ruled();
    s.next().cell(1, "账户").cell(2, v("ZHID")).cell(3, "经手人").cell(4, v("YGID")).ruled();
    s.next().cell(1, "科目", 2, kAlignCentre, 1).cell(3, "金额", 2, kAlignCentre, 1).ruled().shaded();
    const int content = s.next().row();
    s.cell(1, field_of(kAccountFieldList, kAccountFields, "MC"), 2)
        .cell(3, field_of(kLedgerLineFields, kLedgerLines, "JE"), 2, kAlignRight).ruled();
    s.next().cell(1, "金额", 1, kAlignLeft, 1).cell(2, v("HJJE"), 1, kAlignLeft, 1).cell(3, "金额大写", 1, kAlignLeft, 1)
        .cell(4, "%合计金额大写%", 1, kAlignLeft, 1).ruled();
    s.next().cell(1, "备注").cell(2, v("BZ"), 3).ruled();
    s.next(40);
    s.next().cell(1, "制单人：").cell(2, v("ZDYG")).cell(3, "审核人：").cell(4, v("SHYG"));
    s.next(90).cell(1, "签字：").cell(3, "打印日期：").cell(4, "%系统时间%");
    footer(s);
    return {s.table(), content, kLedgerLines};
}

void field_rows(QTextStream& out, int kind, const QList<Field>& fields, bool last)
{
    for (int i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        out << "  (" << field_id(kind, i) << ", '" << kind << "', " << sql_text(f.caption) << ", "
            << sql_text(f.column) << ", " << sql_text(f.caption) << ", '', '', " << i + 1 << ", '', '*', "
            << sql_text(f.join) << ")" << (last && i == fields.size() - 1 ? ";" : ",") << "\n";
    }
}

struct Template {
    int id;
    QString name;
    int kind;
    QString template_class;
    Layout layout;
};

QString block()
{
    QString text;
    QTextStream out(&text);
    out << "-- BEGIN print templates (written by tools/make_print_templates.cpp; do not edit by hand)\n"
           "-- Print field sets (XT '5': no document kind, no list, no numbering): 9 the\n"
           "-- part of a line (pjsj through the line's PJID), 20 the account of a line\n"
           "-- (kjkm through ZHID), 45 the goods lines (wxmx), 46 the ledger lines (djfygl).\n"
           "INSERT INTO klb (ID, MC, DM, CD, BMFS, FGF, FX, SHWL, XS, XT, KMC, NO, RQ, PX) VALUES\n"
           "  (9, '配件字段', '', '', '', '', '', '', '假', '5', 'pjsj', 0, '', 90),\n"
           "  (20, '账户字段', '', '', '', '', '', '', '假', '5', 'kjkm', 0, '', 91),\n"
           "  (45, '单据明细', '', '', '', '', '', '', '假', '5', 'wxmx', 0, '', 92),\n"
           "  (46, '账目明细', '', '', '', '', '', '', '假', '5', 'djfygl', 0, '', 93);\n\n";
    out << "-- Printable fields (DYXS '*'; no list column) of every document kind and field set.\n"
           "INSERT INTO zdylm (ID, KID, YMC, LM, SZMC, LK, XS, PX, LPZXS, DYXS, FZ) VALUES\n";
    for (const Kind& k : kGoodsKinds)
        field_rows(out, k.id, goods_fields(k), false);
    for (const Kind& k : kMoneyKinds)
        field_rows(out, k.id, money_fields(k), false);
    field_rows(out, kPartFields, kPartFieldList, false);
    field_rows(out, kAccountFields, kAccountFieldList, false);
    field_rows(out, kGoodsLines, kGoodsLineFields, false);
    field_rows(out, kLedgerLines, kLedgerLineFields, true);

    // The first five keep the IDs and names they always had.
    QList<Template> templates;
    templates << Template{1, "维修单", 1, "110", repair_order()};
    QHash<int, QString> names = {{7, "其它收入单"}};
    QHash<int, int> ids = {{2, 2}, {4, 3}, {7, 4}, {17, 5}};
    int next_id = 6;
    for (const Kind& k : kGoodsKinds + kMoneyKinds) {
        const int id = ids.value(k.id, 0) ? ids.value(k.id) : next_id++;
        const QString name = names.value(k.id, k.name);
        templates << Template{id, name, k.id, "",
                              k.category / 1000 == 2 ? goods_document(k, name) : money_document(k, name)};
    }
    std::sort(templates.begin(), templates.end(), [](const Template& a, const Template& b) { return a.id < b.id; });
    out << "\n-- System print templates (XT '1'), one per document kind: the shop's header,\n"
           "-- the document's fields, one row per line (HLX the content row, FKID the line\n"
           "-- set) and the totals; A4 portrait. BZ holds the .frf bytes.\n"
           "INSERT INTO dylb (ID, MC, KID, WJM, LBBM, HLX, FKID, BZ, XT) VALUES\n";
    for (int i = 0; i < templates.size(); ++i) {
        const Template& t = templates[i];
        out << "  (" << t.id << ", " << sql_text(t.name) << ", '" << t.kind << "', "
            << sql_text(pinyin_initials(t.name) + ".frf") << ", " << sql_text(t.template_class) << ", '"
            << t.layout.content_row << "', '" << t.layout.detail_kind << "', X'"
            << QString::fromLatin1(t.layout.table.to_bytes().toHex()) << "', '1')"
            << (i == templates.size() - 1 ? ";" : ",") << "\n";
    }
    out << "-- END print templates\n";
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_print_templates <documents/seed.sql>\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const QString seed = QString::fromUtf8(file.readAll());
    file.close();
    const qsizetype begin = seed.indexOf(QStringLiteral("-- BEGIN print templates"));
    const QString end_mark = QStringLiteral("-- END print templates\n");
    const qsizetype end = seed.indexOf(end_mark);
    if (begin < 0 || end < begin) {
        std::fprintf(stderr, "no print template block in %s\n", argv[1]);
        return 1;
    }
    const QString result = seed.left(begin) + block() + seed.mid(end + end_mark.size());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(result.toUtf8()) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
