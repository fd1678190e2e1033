/*
 * Tests the record picker from query text to dialog. picker_query turns a PickerSearchInput (list
 * key, search text, quantity mode, filters, category) into SQL with the search text escaped for
 * LIKE. run_picker_search runs that query and fills display rows. PickerDialog reads its inputs
 * from the g_picker_* globals, writes the chosen ID to g_picker_result, and can push picked part
 * IDs into an opener's grid. The Picker fixture clears the grid targets and the window registry
 * after each test, since both are global.
 */
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/picker_search.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/tests/query_plans.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "support/test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest/QTest>

namespace {

// Holds a quote and a percent sign, both of which must be escaped inside a LIKE pattern.
const QString kQuotePercent = QStringLiteral("a'b%c");

struct QueryCase {
    const char* name;
    PickerSearchInput input;
    const char* sql;
};

// Returns last_insert_id so callers can refer to the new row. A failing statement fails the test
// and prints the database's error text.
qint64 insert(const QString& sql, const QVariantList& values)
{
    EXPECT_TRUE(g_database.execute(sql, values)) << qPrintable(g_database.last_error());
    return g_database.last_insert_id();
}

// stopped goes into XS: 假 keeps the partner listed and 真 leaves it out, as the balance test shows.
qint64 add_partner(const QString& code, const QString& name, double balance, const QString& stopped = QStringLiteral("假"))
{
    return insert(QStringLiteral("insert into khsj (BH, MC, YE, XS, LBBM) values (?, ?, ?, ?, '')"),
                  {code, name, balance, stopped});
}

// Every part gets JHJ 12.5, which the 公布成本 mode shows as its figure, and XS 假 so it is listed.
qint64 add_part(const QString& code, const QString& name, const QString& part_class = QString())
{
    return insert(QStringLiteral("insert into pjsj (BH, MC, XH, PJCB, JHJ, PJFL, XS, LBBM) "
                                 "values (?, ?, '', '', 12.5, ?, '假', '')"),
                  {code, name, part_class});
}

// Starts from picker_input_from_globals so each test's g_picker_* settings apply, then overrides
// only the search text.
PickerSearchResult search(const QString& key, const QString& text = QString())
{
    PickerSearchInput in = picker_input_from_globals(key);
    in.text = text;
    return run_picker_search(in);
}

// row.value(c) yields an empty string for a short row instead of failing, so a missing cell shows
// as an empty entry.
QStringList column(const PickerSearchResult& r, int c)
{
    QStringList out;
    for (const QStringList& row : r.rows)
        out << row.value(c);
    return out;
}

// The ID doubles as the item code XMBH, and parent is the parent's code. A parent of -1 puts the
// category directly under the tree's root, where the tests reach it as topLevelItem(0)->child(0).
void add_category(const QString& table, int id, const QString& name, const QString& parent)
{
    insert(QStringLiteral("insert into %1 (ID, XMBH, FXMBH, PX, MC) values (?, ?, ?, 1, ?)").arg(table),
           {id, QString::number(id), parent, name});
}

// A document window's parts grid as the picker sees it: the part's ID goes into
// the last cell of the current row.
struct FakeDocument {
    QWidget window;
    DataGrid grid;
    // The IDs the picker handed over, in the order they arrived.
    QStringList put;
    FakeDocument()
    {
        grid.setColumnCount(4);
        grid.setRowCount(4);  // header and three rows
        // The cursor starts on row 1, the first row below the header.
        grid.setCurrentCell(1, 1);
    }
    PickerGridTarget target()
    {
        // The three callbacks give the picker the window, the grid, and a sink that records each
        // ID and writes it into the last column of the current row.
        return {[this] { return &window; }, [this] { return &grid; },
                [this](const QString& id) {
                    put << id;
                    grid.set_cell_text(grid.currentRow(), grid.last_column(), id);
                }};
    }
};

class Picker : public KorvelTest {
protected:
    void TearDown() override
    {
        // The targets and window registrations are global and would reach the next test's pickers
        // if left set.
        set_picker_order_target({});
        set_picker_stock_target({});
        clear_window_registry();
        KorvelTest::TearDown();
    }
};

}  // namespace

TEST(PickerQueries, each_list_key_builds_its_query_with_the_search_text_escaped)
{
    auto in = [](const char* key, const char* mode = "") {
        PickerSearchInput i;
        i.list_key = QString::fromUtf8(key);
        i.text = kQuotePercent;
        i.quantity_mode = QString::fromUtf8(mode);
        return i;
    };
    // The expected form of kQuotePercent: the quote doubled, the percent escaped with a backslash,
    // the whole wrapped in % wildcards, followed by an escape clause naming the backslash.
    const QString t = QStringLiteral("'%a''b\\%c%' escape '\\'");
    PickerSearchInput parts_filtered = in("pjsj", "旧件库存");
    // Category 12 becomes the LBBM pattern %00000012%, the code left-padded with zeros to eight
    // digits.
    parts_filtered.category = QStringLiteral("12");
    parts_filtered.class_index = 1;
    // class_index 1 with class_text adds a PJFL condition, and the quote in the class name must
    // come out doubled.
    parts_filtered.class_text = QStringLiteral("空调'件");
    parts_filtered.brand = QStringLiteral("3");
    parts_filtered.filter_2 = QStringLiteral("2");
    PickerSearchInput loans = in("pjsj", "未还数量");
    loans.filter_1 = QStringLiteral("5");
    loans.filter_2 = QStringLiteral("x");  // not a number: no warehouse filter
    PickerSearchInput models = in("dqxh");
    models.filter_1 = QStringLiteral("4");
    models.filter_2 = QStringLiteral("0");
    PickerSearchInput phrases = in("wxxm");
    phrases.picker_class = QStringLiteral("1010");
    phrases.filter_1 = QStringLiteral("4");
    phrases.filter_2 = QStringLiteral("6");
    phrases.phrase_category_filter = true;
    PickerSearchInput dictionary = in("jcxx");
    dictionary.picker_class = QStringLiteral("20_35");
    PickerSearchInput partners = in("khsj");
    // -6 is a root category, so the partner query gets no LBBM condition.
    partners.category = QStringLiteral("-6");

    // Customers' phones through the one shared expression.
    const QString phone = QStringLiteral("case when ifnull(GDDH,'')='' then YDDH else GDDH end");
    const QString part_text = QStringLiteral(" and (pjsj.BH like %1 or pjsj.MC like %1 or pjsj.XH like %1 or pjsj.PJCB like %1)").arg(t);
    const QString part_select = QStringLiteral("pjsj.BH as BH ,pjsj.MC as MC ,pjsj.XH as XH , pjsj.ID as ID ");
    // The quantity mode picks the stock source. 公布成本 reads JHJ from pjsj alone. 旧件库存 sums
    // pjkc.JJSL and keeps non-zero sums. 未还数量 sums ygpjkc.Qty for one staff id. 新件数量 sums pjkc.Qty
    // with no having clause. An unknown list key gives an empty query.
    const std::vector<std::pair<PickerSearchInput, QString>> cases = {
        {in("pjsj", "公布成本"), QStringLiteral("select JHJ as xs , ") + part_select + QStringLiteral(" from pjsj where  pjsj.XS <> '真'")
                                    + part_text + QStringLiteral(" order by ID")},
        {parts_filtered, QStringLiteral("select sum(pjkc.JJSL) as xs ,  pjkc.PJID , ") + part_select
                             + QStringLiteral(" from pjkc INNER JOIN pjsj on pjsj.id = pjkc.pjid and pjkc.pjid = cast(pjsj.id as text)  where  pjsj.LBBM like '%00000012%' escape '\\'"
                                              " and pjsj.PJFL = '空调''件' and pjsj.PPID = '3' and pjsj.XS <> '真'")
                             + part_text + QStringLiteral(" and pjkc.KFID = '2' group by pjsj.id having sum(pjkc.JJSL) <> 0")},
        {loans, QStringLiteral("select sum(ygpjkc.Qty) as xs ,  ygpjkc.PJID , ") + part_select
                    + QStringLiteral(" from ygpjkc INNER JOIN pjsj on pjsj.id = ygpjkc.pjid and ygpjkc.pjid = cast(pjsj.id as text)  where  pjsj.XS <> '真'") + part_text
                    + QStringLiteral(" and ygpjkc.YGID = '5' group by pjsj.id having sum(ygpjkc.qty) <> 0")},
        {in("pjsj", "新件数量"), QStringLiteral("select sum(pjkc.Qty) as xs ,  pjkc.PJID , ") + part_select
                                    + QStringLiteral(" from pjkc INNER JOIN pjsj on pjsj.id = pjkc.pjid and pjkc.pjid = cast(pjsj.id as text)  where  pjsj.XS <> '真'")
                                    + part_text + QStringLiteral(" group by pjsj.id")},
        {partners, QStringLiteral("select *, ") + phone + QStringLiteral(" as SHOWN_PHONE from khsj where (BH like %1 or MC like %1 or GDDH like %1 or YDDH like %1 or LXDZ like %1)"
                                  " and XS <> '真' order by ID").arg(t)},
        {models, QStringLiteral("select * from dqxh where (BH like %1 or MC like %1) and PPID = '4' order by ID").arg(t)},
        {in("6402"), QStringLiteral("select * from kjkm where BH like '6402%' escape '\\' and MC like %1 and XS <> '真' order by ID").arg(t)},
        {dictionary, QStringLiteral("select * from jcxx where MC like %1 and LBBM like '%20\\_35%' escape '\\' order by ID").arg(t)},
        {in("ygsj"), QStringLiteral("select * from ygsj where (BH like %1 or MC like %1) and XS <> '真' order by ID").arg(t)},
        {in("dqpp"), QStringLiteral("select * from dqpp where (BH like %1 or MC like %1) order by ID").arg(t)},
        {in("dqlb"), QStringLiteral("select * from dqlb where (BH like %1 or MC like %1) order by ID").arg(t)},
        {phrases, QStringLiteral("select * from wxxm where (BH like %1 or MC like %1) and LBBM like '%1010%' escape '\\'"
                                 " and LBID = '6' order by ID").arg(t)},
        {in("ts"), QStringLiteral("select *, ") + phone
                       + QStringLiteral(" as SHOWN_PHONE from wxsj where (BH like %1 or KHXM like %1) and KID = '1' order by ID").arg(t)},
        {in("kjkm"), QStringLiteral("select * from kjkm where (BH like '1002%' or BH like '1001%') and XS <> '真' and MC like %1 order by ID").arg(t)},
        {in("nosuchkey"), QString()},
    };
    // The key and mode are printed on failure because several cases share the pjsj key.
    for (const auto& [input, sql] : cases)
        EXPECT_EQ(picker_query(input).sql, sql) << qPrintable(input.list_key + QLatin1Char(' ') + input.quantity_mode);
}

TEST(PickerQueries, only_the_part_partner_and_repair_order_lists_are_capped)
{
    // Capped lists stop at a fixed row count (2999 for partners, as shown below); the other lists
    // come back whole.
    for (const char* key : {"pjsj", "khsj", "ts"}) {
        PickerSearchInput in;
        in.list_key = QString::fromUtf8(key);
        EXPECT_TRUE(picker_query(in).capped) << key;
    }
    for (const char* key : {"ygsj", "kjkm", "dqxh", "dqpp", "dqlb", "wxxm", "6051", "6402", "jcxx"}) {
        PickerSearchInput in;
        in.list_key = QString::fromUtf8(key);
        EXPECT_FALSE(picker_query(in).capped) << key;
    }
}

TEST(PickerQueries, placeholder_and_root_categories_mean_no_filter)
{
    // Only the exact placeholder text counts as empty; a near match is searched as typed.
    EXPECT_EQ(picker_search_text(QStringLiteral("输入搜索内容...")), QString());
    EXPECT_EQ(picker_search_text(QStringLiteral("输入搜索内容..x")), QStringLiteral("输入搜索内容..x"));
    EXPECT_EQ(picker_category_condition(QStringLiteral("-1")), QString());
    EXPECT_EQ(picker_category_condition(QStringLiteral("-6")), QString());
    EXPECT_EQ(picker_category_condition(QString()), QString());
    // A code longer than eight digits keeps its last eight, so 123456789 gives %23456789%.
    EXPECT_EQ(picker_category_condition(QStringLiteral("123456789")),
              QStringLiteral(" and LBBM like '%23456789%' escape '\\'"));
    // The figure passed counts the header row, so 3000 reports 2999 and 1 reports 0; true adds the
    // sentence about more rows.
    EXPECT_EQ(picker_count_text(3000, true), QStringLiteral("数据显示2999条，还有更多未显示，请用查找功能搜索！"));
    EXPECT_EQ(picker_count_text(1, false), QStringLiteral("数据显示0条"));
}

TEST_F(Picker, a_search_text_with_a_quote_and_a_percent_finds_only_that_partner)
{
    // K2 drops the quote and the percent, and K3 has a 5 where the percent sits. Either would
    // match only if the quote or the percent were read as SQL or as a wildcard.
    const qint64 wanted = add_partner(QStringLiteral("K1"), QStringLiteral("老王's 100%家电"), 0);
    add_partner(QStringLiteral("K2"), QStringLiteral("老王s 100家电"), 0);
    add_partner(QStringLiteral("K3"), QStringLiteral("老王's 1005家电"), 0);
    const PickerSearchResult r = search(QStringLiteral("khsj"), QStringLiteral("王's 100%"));
    ASSERT_TRUE(r.ok);
    // Column 6 of a partner row holds the record ID.
    EXPECT_EQ(column(r, 6), QStringList{QString::number(wanted)});
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// SQL text ends at a NUL: a search text holding one (pasted, say) is taken up to
// it, never handed to the database whole.
TEST_F(Picker, a_search_text_with_a_nul_searches_for_the_text_before_it)
{
    const qint64 wanted = add_partner(QStringLiteral("K1"), QStringLiteral("老王家电"), 0);
    add_partner(QStringLiteral("K2"), QStringLiteral("小李电器"), 0);
    for (const QString& text : {QStringLiteral("王家") + QChar(u'\0') + QStringLiteral("xyz'"),
                                QStringLiteral("王家") + QChar(u'\0')}) {
        const PickerSearchResult r = search(QStringLiteral("khsj"), text);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(column(r, 6), QStringList{QString::number(wanted)});
    }
    // Nothing before the NUL: every partner.
    EXPECT_EQ(search(QStringLiteral("khsj"), QString(QChar(u'\0')) + QStringLiteral("王")).rows.size(), 2);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Picker, partner_balance_shows_as_receivable_or_payable_and_stopped_partners_are_left_out)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from khsj")));
    add_partner(QStringLiteral("A"), QStringLiteral("欠我们"), 250.5);
    add_partner(QStringLiteral("B"), QStringLiteral("我们欠"), -80);
    add_partner(QStringLiteral("C"), QStringLiteral("两清"), 0);
    add_partner(QStringLiteral("D"), QStringLiteral("停用"), 9, QStringLiteral("真"));
    // The placeholder searches for everything. A positive balance shows in column 2, and a
    // negative or zero balance shows unsigned in column 3, with zero as 0.00.
    const PickerSearchResult r = search(QStringLiteral("khsj"), QStringLiteral("输入搜索内容..."));
    EXPECT_EQ(column(r, 1), (QStringList{QStringLiteral("欠我们"), QStringLiteral("我们欠"), QStringLiteral("两清")}));
    EXPECT_EQ(column(r, 2), (QStringList{QStringLiteral("250.50"), QString(), QString()}));
    EXPECT_EQ(column(r, 3), (QStringList{QString(), QStringLiteral("80.00"), QStringLiteral("0.00")}));
}

TEST_F(Picker, partner_list_stops_at_2999_rows_and_says_more_only_when_more_exist)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from khsj")));
    ASSERT_TRUE(g_database.begin_transaction());
    // One transaction wraps the 2999 inserts so they commit together.
    for (int i = 0; i < 2999; ++i)
        add_partner(QStringLiteral("P%1").arg(i), QStringLiteral("客户"), 0);
    ASSERT_TRUE(g_database.commit_transaction());
    PickerSearchResult r = search(QStringLiteral("khsj"));
    // Exactly 2999 partners fill the cap without setting more. The 3000th sets it while the row
    // count stays at 2999.
    EXPECT_EQ(r.rows.size(), 2999);
    EXPECT_FALSE(r.more);
    add_partner(QStringLiteral("P3000"), QStringLiteral("客户"), 0);
    r = search(QStringLiteral("khsj"));
    EXPECT_EQ(r.rows.size(), 2999);
    EXPECT_TRUE(r.more);
}

TEST_F(Picker, subject_and_account_lists_skip_the_class_row_and_parent_accounts)
{
    insert(QStringLiteral("delete from kjkm where FXMBH in ('3', '4')"), {});  // the shipped categories
    insert(QStringLiteral("insert into kjkm (BH, MC, XS) values ('6402001', '房租', '假')"), {});
    insert(QStringLiteral("insert into kjkm (BH, MC, XS) values ('1002001', '工商银行', '假')"), {});
    // The 6402 list keeps only accounts under that code. The kjkm list shows the 1001 and 1002
    // accounts, where 现金 is already in the database.
    EXPECT_EQ(column(search(QStringLiteral("6402")), 1), QStringList{QStringLiteral("房租")});
    EXPECT_EQ(column(search(QStringLiteral("kjkm")), 1), (QStringList{QStringLiteral("现金"), QStringLiteral("工商银行")}));
}

TEST_F(Picker, dictionary_rows_are_numbered_and_models_show_brand_and_category_names)
{
    // Only the two rows filed under class 2035 are listed, numbered from 1 in column 0.
    insert(QStringLiteral("insert into jcxx (MC, LBBM) values ('遥控器', '2035'), ('说明书', '2035'), ('别类', '1000')"), {});
    g_picker_class = QStringLiteral("2035");
    const PickerSearchResult dictionary = search(QStringLiteral("jcxx"));
    EXPECT_EQ(column(dictionary, 0), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(column(dictionary, 1), (QStringList{QStringLiteral("遥控器"), QStringLiteral("说明书")}));

    const qint64 brand = insert(QStringLiteral("insert into dqpp (BH, MC) values ('01', '格力')"), {});
    const qint64 category = insert(QStringLiteral("insert into dqlb (BH, MC) values ('02', '空调')"), {});
    insert(QStringLiteral("insert into dqxh (BH, MC, PPID, LBID) values ('X1', 'KFR-35', ?, ?)"), {brand, category});
    const PickerSearchResult models = search(QStringLiteral("dqxh"));
    ASSERT_EQ(models.rows.size(), 1);
    // A model row shows the brand and category names looked up through PPID and LBID, not the raw
    // IDs.
    EXPECT_EQ(models.rows[0].mid(0, 4),
              (QStringList{QStringLiteral("X1"), QStringLiteral("格力"), QStringLiteral("空调"), QStringLiteral("KFR-35")}));
}

TEST_F(Picker, service_phrases_follow_the_brand_filter_only_when_its_switch_is_on)
{
    insert(QStringLiteral("insert into wxxm (BH, MC, LBBM, PPID) values ('1', '不制冷', '1010', '4'), ('2', '不开机', '1010', '5')"), {});
    g_picker_class = QStringLiteral("1010");
    g_picker_filter_1 = QStringLiteral("4");
    EXPECT_EQ(search(QStringLiteral("wxxm")).rows.size(), 2);
    // Setting sysinfo 9997_01 to 真 turns the brand filter on, leaving only the phrase with PPID 4.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ = '真' where BH = '9997_01'")));
    EXPECT_EQ(column(search(QStringLiteral("wxxm")), 1), QStringList{QStringLiteral("不制冷")});
}

TEST_F(Picker, part_modes_list_stock_sums_and_drop_zero_old_part_stock)
{
    const qint64 a = add_part(QStringLiteral("A"), QStringLiteral("压缩机"));
    const qint64 b = add_part(QStringLiteral("B"), QStringLiteral("电容"));
    add_part(QStringLiteral("C"), QStringLiteral("无库存"));
    // Part A has Qty 3 in warehouse 1 and 2 in warehouse 2, while B has only old stock (JJSL 1). C
    // has no stock row at all.
    insert(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL) values (?, '1', 3, 0), (?, '2', 2, 0), (?, '1', 0, 1)"),
           {a, a, b});
    g_picker_quantity_mode = QStringLiteral("新件数量");
    PickerSearchResult r = search(QStringLiteral("pjsj"));
    EXPECT_EQ(column(r, 0), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // A sums to 5 across both warehouses. B is listed with 0 because 新件数量 has no having clause,
    // and C, with no stock row, never joins.
    EXPECT_EQ(column(r, 3), (QStringList{QStringLiteral("5"), QStringLiteral("0")}));
    g_picker_filter_2 = QStringLiteral("2");
    // Warehouse filter 2 keeps only A, the one part stocked there.
    EXPECT_EQ(column(search(QStringLiteral("pjsj")), 0), QStringList{QStringLiteral("A")});
    g_picker_filter_2.clear();
    g_picker_quantity_mode = QStringLiteral("旧件库存");
    // Old-part mode keeps only B, since A's JJSL sum is zero and C has no stock row.
    EXPECT_EQ(column(search(QStringLiteral("pjsj")), 0), QStringList{QStringLiteral("B")});
    g_picker_quantity_mode = QStringLiteral("公布成本");
    EXPECT_EQ(column(search(QStringLiteral("pjsj")), 3).value(0), QStringLiteral("12.5"));
}

// The repair order's mode: the warehouse's stock and the staff member's holding
// of each part, each read through the stock rows' index on PJID (the rows name
// their part by its ID as text), never by reading every stock row per part.
TEST_F(Picker, order_stock_mode_lists_stock_and_holdings_found_through_the_index)
{
    const qint64 a = add_part(QStringLiteral("A"), QStringLiteral("压缩机"));
    const qint64 b = add_part(QStringLiteral("B"), QStringLiteral("电容"));
    add_part(QStringLiteral("C"), QStringLiteral("无库存"));
    insert(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL) values (?, '1', 3, 0), (?, '2', 2, 0)"), {a, a});
    // B is held by staff 5 and A by staff 6, so with filter_1 set to 5 only B's holding counts.
    insert(QStringLiteral("insert into ygpjkc (YGID, PJID, KFID, Qty) values ('5', ?, '1', 2), ('6', ?, '1', 4)"),
           {b, a});
    PickerSearchInput in;
    in.list_key = QStringLiteral("pjsj");
    // In this mode filter_1 names the staff member and filter_2 the warehouse.
    in.quantity_mode = kPickerOrderStockMode;
    in.filter_1 = QStringLiteral("5");
    in.filter_2 = QStringLiteral("1");
    PickerSearchResult r;
    // The plan lines captured while the search runs are checked below for how the pjkc rows were
    // reached.
    const QStringList plans = query_plans([&] { r = run_picker_search(in); });
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(column(r, 0), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // Column 3 is stock in warehouse 1: A has 3 there, B none. Column 4 is staff 5's holding: B
    // has 2, and A's 4 belongs to staff 6.
    EXPECT_EQ(column(r, 3), (QStringList{QStringLiteral("3"), QStringLiteral("0")}));
    EXPECT_EQ(column(r, 4), (QStringList{QStringLiteral("0"), QStringLiteral("2")}));

    QStringList stock_steps;
    for (const QString& step : plans)
        if (step.contains(QLatin1String("pjkc")))
            stock_steps << step;
    // At least three steps must touch pjkc, and each must be a SQLite SEARCH on PJID, an index
    // lookup, rather than a SCAN of every stock row.
    ASSERT_GE(stock_steps.size(), 3) << plans.join(QLatin1Char('\n')).toStdString();
    for (const QString& step : stock_steps)
        EXPECT_TRUE(step.startsWith(QLatin1String("SEARCH")) && step.contains(QLatin1String("(PJID=?")))
            << step.toStdString();
}

TEST_F(Picker, opening_empties_the_result_and_cancel_leaves_it_empty)
{
    // A result left from an earlier opening must be cleared when the dialog is built, not only
    // when a row is picked.
    g_picker_result = QStringLiteral("77");
    {
        PickerDialog picker(QStringLiteral("dqpp"));
        EXPECT_TRUE(g_picker_result.isEmpty());
        picker.reject();
    }
    EXPECT_TRUE(g_picker_result.isEmpty());
}

TEST_F(Picker, picking_a_row_returns_its_id_and_closes_while_the_header_row_picks_nothing)
{
    const qint64 brand = insert(QStringLiteral("insert into dqpp (BH, MC) values ('B1', '美的')"), {});
    g_picker_class = QStringLiteral("x");
    g_picker_filter_1 = QStringLiteral("1");
    g_picker_filter_2 = QStringLiteral("2");
    {
        PickerDialog picker(QStringLiteral("dqpp"));
        EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择...厂家品牌"));
        const int row = picker.grid()->rowCount() - 1;
        ASSERT_GE(row, 1);
        // Row 0 is the header; returning it sets no result and leaves the dialog open.
        picker.grid()->setCurrentCell(0, 0);
        picker.return_picker_selection();
        EXPECT_TRUE(g_picker_result.isEmpty());
        EXPECT_NE(picker.result(), QDialog::Accepted);
        picker.grid()->setCurrentCell(row, 0);
        // Button 3 picks the current row; with the close box hidden, the dialog accepts and
        // closes.
        picker.toolbar_clicked(3);  // 选择, with the check box hidden
        EXPECT_EQ(g_picker_result, QString::number(brand));
        EXPECT_EQ(picker.result(), QDialog::Accepted);
        // The count equals the last row index, the header not counted.
        EXPECT_EQ(picker.count_label()->text(), QStringLiteral("数据显示%1条").arg(row));
    }
    // The filters and the class belong to one opening only.
    EXPECT_TRUE(g_picker_class.isEmpty());
    EXPECT_TRUE(g_picker_filter_1.isEmpty());
    EXPECT_TRUE(g_picker_filter_2.isEmpty());
}

TEST_F(Picker, parts_picked_with_the_box_unchecked_fill_the_opener_grid_and_keep_the_picker_open)
{
    const qint64 a = add_part(QStringLiteral("A"), QStringLiteral("压缩机"));
    const qint64 b = add_part(QStringLiteral("B"), QStringLiteral("电容"));
    g_picker_quantity_mode = QStringLiteral("公布成本");
    // Grid filling on, with close-after-pick set to 假 in the ini, makes each pick go to the
    // opener's grid and leaves the picker open.
    g_picker_fill_grid = 1;
    write_ini(g_config_path, QStringLiteral("选择"), QStringLiteral("选择后关闭"), QStringLiteral("假"));
    FakeDocument order;
    // With an order target set, each picked ID goes into order.put and into the last column of the
    // order's current row.
    set_picker_order_target(order.target());

    PickerDialog picker(QStringLiteral("pjsj"));
    EXPECT_FALSE(picker.close_after_pick_box()->isHidden());
    EXPECT_FALSE(picker.close_after_pick_box()->isChecked());
    DataGrid* grid = picker.grid();
    ASSERT_EQ(grid->rowCount(), 3);
    for (int row : {1, 2}) {
        grid->setCurrentCell(row, 0);
        picker.return_picker_selection();
        EXPECT_NE(picker.result(), QDialog::Accepted);
    }
    EXPECT_EQ(order.put, (QStringList{QString::number(a), QString::number(b)}));
    // g_picker_result keeps only the latest pick.
    EXPECT_EQ(g_picker_result, QString::number(b));
    // Rows 1 and 2 hold parts; the cursor waits on row 3. Each time the free
    // row was the last or the one before it, an empty row was added.
    EXPECT_EQ(order.grid.currentRow(), 3);
    EXPECT_EQ(order.grid.rowCount(), 6);

    // Clicking the box writes 真 to the ini at once, and the next pick both fills the grid and
    // closes the dialog.
    picker.close_after_pick_box()->click();  // the operator checks the box
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("选择"), QStringLiteral("选择后关闭")), QStringLiteral("真"));
    grid->setCurrentCell(1, 0);
    picker.return_picker_selection();
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_EQ(order.put.size(), 3);
}

TEST_F(Picker, a_full_opener_grid_gets_a_new_row_for_the_next_part)
{
    add_part(QStringLiteral("A"), QStringLiteral("压缩机"));
    g_picker_quantity_mode = QStringLiteral("公布成本");
    g_picker_fill_grid = 1;
    FakeDocument stock;
    // Rows 1 to 3 already hold a part in the last column, with the cursor on the last row, so the
    // grid has no free row.
    for (int row = 1; row < 4; ++row)
        stock.grid.set_cell_text(row, 3, QStringLiteral("9"));
    stock.grid.setCurrentCell(3, 1);
    set_picker_stock_target(stock.target());
    write_ini(g_config_path, QStringLiteral("选择"), QStringLiteral("选择后关闭"), QStringLiteral("假"));
    PickerDialog picker(QStringLiteral("pjsj"));
    picker.grid()->setCurrentCell(1, 0);
    picker.return_picker_selection();
    // A fifth row is added for the part.
    EXPECT_EQ(stock.grid.rowCount(), 5);
    EXPECT_EQ(stock.grid.currentRow(), 4);  // not back onto the part just written
}

TEST_F(Picker, part_list_without_grid_filling_hides_the_box_closes_on_pick_and_remembers_close_after_pick)
{
    add_part(QStringLiteral("A"), QStringLiteral("压缩机"));
    // With grid filling off, an empty quantity mode becomes 新件数量, the box is hidden, and
    // close-after-pick is written as 真.
    g_picker_fill_grid = 0;
    g_picker_quantity_mode.clear();
    FakeDocument order;
    set_picker_order_target(order.target());
    PickerDialog picker(QStringLiteral("pjsj"));
    EXPECT_EQ(g_picker_quantity_mode, QStringLiteral("新件数量"));
    EXPECT_TRUE(picker.close_after_pick_box()->isHidden());
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("选择"), QStringLiteral("选择后关闭")), QStringLiteral("真"));
    EXPECT_EQ(picker.grid()->cell_text(0, 3), QStringLiteral("新件数量"));
    // The tag -1 marks the part tree's root, which sets no category filter.
    EXPECT_EQ(picker.category_box()->text(), QStringLiteral("配件资料中心"));
    EXPECT_EQ(picker.category_box()->property("tag").toString(), QStringLiteral("-1"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Picker, part_class_combo_offers_all_only_with_four_or_more_classes)
{
    insert(QStringLiteral("delete from sysinfo where BH = '9998'"), {});  // the shipped classes
    for (const char* name : {"空调件", "冰箱件", "洗衣机件"})
        insert(QStringLiteral("insert into sysinfo (BH, MC) values ('9998', ?)"), {QString::fromUtf8(name)});
    {
        PickerDialog picker(QStringLiteral("pjsj"));
        // With three classes, the combo holds just those and starts on the first. A fourth class
        // adds 全部 at the top, selected.
        EXPECT_EQ(picker.class_combo()->count(), 3);
        EXPECT_EQ(picker.class_combo()->currentText(), QStringLiteral("空调件"));
        EXPECT_EQ(picker.brand_combo()->currentIndex(), 0);
        EXPECT_TRUE(picker.brand_combo()->currentText().isEmpty());
    }
    insert(QStringLiteral("insert into sysinfo (BH, MC) values ('9998', '电视件')"), {});
    PickerDialog picker(QStringLiteral("pjsj"));
    EXPECT_EQ(picker.class_combo()->itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(picker.class_combo()->currentIndex(), 0);
}

TEST_F(Picker, tree_position_is_remembered_across_openings_and_past_the_end_selects_nothing)
{
    add_category(QStringLiteral("khlbsj"), 1, QStringLiteral("大客户"), QStringLiteral("-1"));
    // g_picker_tree_item is a tree position kept across openings; 0 selects the root.
    g_picker_tree_item = 0;
    {
        PickerDialog picker(QStringLiteral("khsj"));
        EXPECT_EQ(picker.category_box()->text(), QStringLiteral("所有分类"));
        picker.tree()->setCurrentItem(picker.tree()->topLevelItem(0)->child(0));
        picker.choose_picker_category();
        // Choosing the child stores position 1 and tags the category box with the category's ID.
        EXPECT_EQ(g_picker_tree_item, 1);
        EXPECT_EQ(picker.category_box()->property("tag").toString(), QStringLiteral("1"));
    }
    {
        PickerDialog partners(QStringLiteral("khsj"));
        EXPECT_EQ(partners.category_box()->text(), QStringLiteral("大客户"));
    }
    PickerDialog parts(QStringLiteral("pjsj"));  // one root only: position 1 is past the end
    EXPECT_TRUE(parts.category_box()->text().isEmpty());
}

TEST_F(Picker, category_labels_cannot_be_edited_in_the_drop_down)
{
    g_picker_tree_item = 0;
    PickerDialog picker(QStringLiteral("khsj"));
    picker.show();
    picker.toggle_tree();
    QTreeWidget* tree = picker.tree();
    tree->setCurrentItem(tree->topLevelItem(0));
    // F2 is the item views' edit key, yet no editor may open and the root keeps its label.
    QTest::keyClick(tree, Qt::Key_F2);
    EXPECT_EQ(tree->findChildren<QLineEdit*>().size(), 0);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("所有分类"));
}

TEST_F(Picker, header_sort_flips_direction_and_moves_the_code_with_its_row)
{
    insert(QStringLiteral("insert into dqpp (BH, MC) values ('Z9', '甲'), ('A1', '乙')"), {});
    PickerDialog picker(QStringLiteral("dqpp"));
    DataGrid* grid = picker.grid();
    const int rows = grid->rowCount();
    ASSERT_GE(rows, 3);
    // The direction starts at 1, and a click on a sortable header flips it to 0.
    g_picker_sort_direction = 1;
    picker.header_clicked(1);
    EXPECT_EQ(g_picker_sort_direction, 0);
    for (int r = 1; r < rows; ++r)
        EXPECT_EQ(read_field_by_key(QStringLiteral("dqpp"), QStringLiteral("BH"), grid->cell_text(r, 2)),
                  grid->cell_text(r, 0));
    const QString first = grid->cell_text(1, 2);
    picker.header_clicked(0);  // the first column does not sort
    EXPECT_EQ(grid->cell_text(1, 2), first);
    EXPECT_EQ(g_picker_sort_direction, 0);
}

TEST_F(Picker, new_entry_opens_the_registered_editor_with_its_hand_over)
{
    QStringList opened;
    for (const char* name : {"PartEditWindow", "SubjectEditWindow", "ApplianceModelEditWindow"})
        register_window(QString::fromUtf8(name), [&opened](const WindowRequest& r) {
            opened << r.name + QLatin1Char(':') + r.tag + QLatin1Char(':') + g_subject_edit_id + g_appliance_edit_table;
            return nullptr;
        });
    // The part and partner editors ask the rights of their menu roads (货品物料, 单位信息).
    g_operator_rights = QStringLiteral("#5181=1#");
    PickerDialog(QStringLiteral("pjsj")).toolbar_clicked(0);
    EXPECT_TRUE(opened.isEmpty());
    // Only 5181 is granted, so the part editor refuses with the no-rights prompt and nothing
    // opens.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
    g_operator_rights = QStringLiteral("#5171=1#5181=1#5221=1#5131=1#");
    PickerDialog(QStringLiteral("pjsj")).toolbar_clicked(0);
    PickerDialog(QStringLiteral("6402")).toolbar_clicked(0);
    PickerDialog(QStringLiteral("dqlb")).toolbar_clicked(0);
    // The subject editor is handed -4 through g_subject_edit_id. The appliance editor gets -4 and
    // the table name dqlb through the same globals.
    EXPECT_EQ(opened, (QStringList{QStringLiteral("PartEditWindow:新增:"), QStringLiteral("SubjectEditWindow:新增:-4"),
                                   QStringLiteral("ApplianceModelEditWindow:新增:-4dqlb")}));

    // The record the editor saved is listed at once.
    register_window(QStringLiteral("PartnerEditWindow"), [](const WindowRequest&) -> QWidget* {
        g_database.execute(QStringLiteral("insert into khsj (BH, MC, XS) values ('K900', '新来的供应商', '假')"));
        return nullptr;
    });
    PickerDialog partners(QStringLiteral("khsj"));
    partners.toolbar_clicked(0);
    QStringList names;
    for (int r = 1; r < partners.grid()->rowCount(); ++r)
        for (int c = 0; c < partners.grid()->columnCount(); ++c)
            names << partners.grid()->cell_text(r, c);
    EXPECT_TRUE(names.contains(QStringLiteral("新来的供应商"))) << names.join(QLatin1Char(' ')).toStdString();
    // Clearing the registration keeps this inserting editor away from later tests.
    register_window(QStringLiteral("PartnerEditWindow"), {});
}

// The rights walk over the pickers' 新增: each asks the right of the editor's
// own menu road, whoever opens the picker. Refused, nothing opens and nothing is
// written; granted, the editor opens (the dictionary asks the entry's name).
TEST_F(Picker, every_new_entry_asks_the_right_of_the_editors_menu_road)
{
    const struct {
        const char* key;
        const char* right;  // nullptr: the list has no 新增
        const char* window;
    } cases[] = {
        {"pjsj", "5171", "PartEditWindow"},          {"khsj", "5181", "PartnerEditWindow"},
        {"dqpp", "5222", "ApplianceModelEditWindow"}, {"dqlb", "5131", "ApplianceModelEditWindow"},
        {"dqxh", "5161", "ApplianceModelEditWindow"}, {"6402", "5221", "SubjectEditWindow"},
        {"6051", "5221", "SubjectEditWindow"},        {"jcxx", "5121", nullptr},
        {"ygsj", nullptr, nullptr},                   {"wxxm", nullptr, nullptr},
        {"ts", nullptr, nullptr},                     {"kjkm", nullptr, nullptr},
    };
    QStringList opened;
    for (const char* name : {"PartEditWindow", "PartnerEditWindow", "SubjectEditWindow", "ApplianceModelEditWindow"})
        register_window(QString::fromUtf8(name), [&opened](const WindowRequest& r) {
            opened << r.name;
            return nullptr;
        });
    g_picker_class = QStringLiteral("2035");
    // Counts the three tables a 新增 might write to; an unchanged result after a refusal shows that
    // nothing was written.
    const auto written = [] {
        return query_text(QStringLiteral("select (select count(*) from jcxx) || ':' || (select count(*) from kjkm)"
                                         " || ':' || (select count(*) from dqpp)"));
    };
    const QString before = written();
    // Every right but the editor's: those of the windows pickers open from.
    const QString others = QStringLiteral("#2101=1#9131=1#913101=1#3111=1#4111=1#5211=0#");
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        SCOPED_TRACE(key.toStdString());
        opened.clear();
        prompts->shown.clear();
        prompts->accept(QStringLiteral("新条目"));  // the dictionary's name, if it were asked
        g_operator_rights = others;
        PickerDialog(key).toolbar_clicked(0);
        EXPECT_TRUE(opened.isEmpty());
        EXPECT_EQ(written(), before);
        // A refused list shows one no-rights prompt, and a list without 新增 shows nothing.
        EXPECT_EQ(prompts->texts(), c.right ? QStringList{QStringLiteral("您无权操作此模块！")} : QStringList{});
        prompts->answers.clear();
        if (!c.right)
            continue;
        prompts->shown.clear();
        prompts->reject();  // the dictionary's name is not given
        // Granted the editor's right, the editor opens. For jcxx, which has no window, exactly one
        // prompt appears: the name request, which is refused.
        g_operator_rights = others + QString::fromLatin1(c.right) + QStringLiteral("=1#");
        PickerDialog(key).toolbar_clicked(0);
        EXPECT_EQ(opened, c.window ? QStringList{QString::fromLatin1(c.window)} : QStringList{});
        EXPECT_EQ(prompts->texts().size(), c.window ? 0 : 1);
        prompts->answers.clear();
    }
    for (const char* name : {"PartEditWindow", "PartnerEditWindow", "SubjectEditWindow", "ApplianceModelEditWindow"})
        register_window(QString::fromUtf8(name), {});
}

TEST_F(Picker, new_dictionary_entry_needs_a_text_and_a_class)
{
    g_operator_rights = QStringLiteral("#5121=1#");
    g_picker_class = QStringLiteral("2035");
    PickerDialog picker(QStringLiteral("jcxx"));
    EXPECT_EQ(picker.windowTitle(), QStringLiteral("请选择...附件信息"));
    // Three clicks: the first cancels the name prompt, the second gives an empty name that fails
    // with 保存失败！, and the third stores a name holding a quote under class 2035.
    prompts->reject();
    picker.toolbar_clicked(0);
    prompts->accept(QString());
    picker.toolbar_clicked(0);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存失败！"));
    prompts->accept(QStringLiteral("保修卡'副本"));
    picker.toolbar_clicked(0);
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select MC, LBBM from jcxx where LBBM = '2035'")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(QStringLiteral("MC")), QStringLiteral("保修卡'副本"));
    EXPECT_EQ(rs.text(QStringLiteral("LBBM")), QStringLiteral("2035"));
    // Only one row exists, so neither the cancel nor the empty name wrote anything.
    EXPECT_FALSE(rs.next());
    EXPECT_EQ(picker.result(), 0);  // the picker stays open
}

TEST_F(Picker, a_chosen_category_lists_only_records_filed_under_its_code)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from khsj")));
    // Row 1's LBBM holds 00000012 within a comma list, row 2 holds a code without it, and row 3
    // has none.
    insert(QStringLiteral("insert into khsj (BH, MC, XS, LBBM) values ('1', '在类别', '假', '00000001,00000012'),"
                          " ('2', '在子类别', '假', '000000010001'), ('3', '无类别', '假', '')"),
           {});
    add_category(QStringLiteral("khlbsj"), 12, QStringLiteral("大客户"), QStringLiteral("-1"));
    add_category(QStringLiteral("khlbsj"), 13, QStringLiteral("小客户"), QStringLiteral("12"));
    g_picker_tree_item = 0;
    PickerDialog picker(QStringLiteral("khsj"));
    // The root lists all three partners below the header.
    EXPECT_EQ(picker.grid()->rowCount(), 4);  // a root lists everything
    picker.tree()->setCurrentItem(picker.tree()->topLevelItem(0)->child(0));
    picker.choose_picker_category();
    // The placeholder sets no text filter, so only the chosen category narrows the list.
    picker.search_box()->setText(QStringLiteral("输入搜索内容..."));
    QTest::keyClick(picker.search_box(), Qt::Key_Return);  // Enter searches
    ASSERT_EQ(picker.grid()->rowCount(), 2);
    EXPECT_EQ(picker.grid()->cell_text(1, 1), QStringLiteral("在类别"));
    EXPECT_EQ(picker.count_label()->text(), QStringLiteral("数据显示1条"));
    EXPECT_NE(picker.result(), QDialog::Accepted);
}
