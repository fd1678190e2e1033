/*
 * Tests the appliance and service-item record routines: sort clauses read back from stored text,
 * category parameters, codes derived from names, saving with its duplicate checks and questions,
 * the list queries, refused deletions, ID high-water marks, and saving and filtering service
 * items. Pure text functions use plain TEST; the database tests use ApplianceTest and read the
 * prompts the code showed, or set their answers, through prompts.
 */
#include "appliance_fixture.h"

#include "admin/appliance_records.h"
#include "admin/service_item_records.h"
#include "app_frame/session.h"
#include "documents/numbering.h"
#include "storage/id_high_water.h"
#include "storage/ini_file.h"

#include <QLineEdit>

namespace {

// Only the table, name and code are set; every other field keeps its default.
ApplianceRecord brand_record(const QString& name, const QString& code = QString())
{
    ApplianceRecord r;
    r.table = QStringLiteral("dqpp");
    r.name = name;
    r.code = code;
    return r;
}

// The check the editor makes: number_is_duplicate on a code box.
bool model_code_taken(QString& code)
{
    // number_is_duplicate works on an edit box and can write a new number into it, so the code
    // goes through a box and is copied back. Passing g_appliance_edit_id lets a record's own row
    // count as free.
    QLineEdit box(code);
    const bool taken = number_is_duplicate(QStringLiteral("dqxh"), QStringLiteral("BH"), &box, g_appliance_edit_id);
    code = box.text();
    return taken;
}

// A new brand saved through the editor's routine; its ID.
qint64 new_brand(const QString& name)
{
    // The code equals the name, so brands saved here never clash on their codes.
    ApplianceRecord r = brand_record(name, name);
    EXPECT_TRUE(save_appliance_record(r, model_code_taken));
    return r.id.toLongLong();
}

} // namespace

// ------------------------------------------------------------ sort clauses

TEST(SortClause, stored_text_chooses_fixed_clause_and_header_mark)
{
    struct Case {
        const char16_t* stored;
        const char16_t* clause;
        const char16_t* mark;
    };
    // A stored text gives a clause only when it names a listed column, with an optional desc:
    // "order by MC desc " gives " order by MC desc" and the mark 名称▽, with △ for ascending. A
    // full-width blank and "SHdesc" are both read. ID, upper case ORDER BY and trailing statements
    // all fall back to the brand default, with no mark.
    const Case cases[] = {
        {u"", u" order by SH DESC ", u""},
        {u"order by BH", u" order by BH", u"编号△"},
        {u"order by MC desc ", u" order by MC desc", u"名称▽"},
        {u"order　by SPYM", u" order by SPYM", u"首拼代码△"},  // a full-width blank
        {u" order by SHdesc", u" order by SH desc", u"售后▽"},
        {u"order by ID", u" order by SH DESC ", u""},            // not a list column
        {u"order by MC; drop table dqpp", u" order by SH DESC ", u""},
        {u"ORDER BY MC", u" order by SH DESC ", u""},
    };
    for (const Case& c : cases) {
        const ListOrder o = list_order_from_stored(QString::fromUtf16(c.stored), appliance_sort_fields(),
                                                   default_appliance_order(QStringLiteral("dqpp")));
        EXPECT_EQ(o.clause, QString::fromUtf16(c.clause)) << QString::fromUtf16(c.stored).toStdString();
        EXPECT_EQ(o.header_mark, QString::fromUtf16(c.mark)) << QString::fromUtf16(c.stored).toStdString();
    }
    // Models have their own default order, by ID.
    EXPECT_EQ(default_appliance_order(QStringLiteral("dqxh")), QStringLiteral(" order by ID"));
    // The phrase list has its own columns; LBID is sortable there and shows as 类别▽.
    const ListOrder phrase = list_order_from_stored(QStringLiteral("order by LBID desc "), phrase_sort_fields(),
                                                    kDefaultPhraseOrder);
    EXPECT_EQ(phrase.clause, QStringLiteral(" order by LBID desc"));
    EXPECT_EQ(phrase.header_mark, QStringLiteral("类别▽"));
    // The appliance columns are not phrase columns.
    EXPECT_EQ(list_order_from_stored(QStringLiteral("order by SPYM"), phrase_sort_fields(), kDefaultPhraseOrder).clause,
              kDefaultPhraseOrder);
}

TEST(SortClause, header_click_texts)
{
    // A descending click stores " desc " with a trailing blank; an empty field stores nothing.
    EXPECT_EQ(stored_sort_clause(QStringLiteral("MC"), true), QStringLiteral("order by MC desc "));
    EXPECT_EQ(stored_sort_clause(QStringLiteral("BH"), false), QStringLiteral("order by BH"));
    EXPECT_EQ(stored_sort_clause(QString(), true), QString());
    // The mark is stripped and the caption mapped back to its column; 备注 is no sort column, so it
    // gives an empty text.
    EXPECT_EQ(sort_field_of_header(QStringLiteral("首拼代码▽"), appliance_sort_fields()), QStringLiteral("SPYM"));
    EXPECT_EQ(sort_field_of_header(QStringLiteral("备注△"), appliance_sort_fields()), QString());
    EXPECT_EQ(sort_field_of_header(QStringLiteral("项目名称△"), phrase_sort_fields()), QStringLiteral("MC"));
}

// ----------------------------------------------------------- record values

TEST(CategoryParameters, blank_rows_are_skipped_and_texts_kept)
{
    // Rows blank after trimming ASCII or full-width spaces are dropped, but kept rows keep their
    // own spaces, as " 功率" shows.
    EXPECT_EQ(join_category_parameters({QStringLiteral("A"), QStringLiteral("  "), QStringLiteral("B")}),
              QStringLiteral("A|B"));
    EXPECT_EQ(join_category_parameters({QStringLiteral(" 功率"), QStringLiteral("　"), QString()}),
              QStringLiteral(" 功率"));
    EXPECT_EQ(join_category_parameters({}), QString());
    EXPECT_EQ(split_category_parameters(QStringLiteral("A|B")), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_TRUE(split_category_parameters(QString()).isEmpty());
}

TEST(ApplianceCode, blank_code_becomes_initials_of_name)
{
    // A blank code, full-width blanks included, gives the lowercase initials of the name: 海尔电器
    // gives hedq. A real code is kept.
    EXPECT_EQ(code_or_initials(QString(), QStringLiteral("海尔电器")), QStringLiteral("hedq"));
    EXPECT_EQ(code_or_initials(QStringLiteral(" 　"), QStringLiteral("美的")), QStringLiteral("md"));
    EXPECT_EQ(code_or_initials(QStringLiteral("H01"), QStringLiteral("海尔")), QStringLiteral("H01"));
}

// -------------------------------------------------------------- saving

TEST_F(ApplianceTest, brand_without_code_takes_initials_and_second_one_is_refused)
{
    // With no code the saved brand takes the initials "he"; SH 0 and DWID -1 are stored for the
    // fields left at their defaults.
    ApplianceRecord first = brand_record(QStringLiteral("海尔"));
    ASSERT_TRUE(save_appliance_record(first, {}));
    EXPECT_EQ(first.code, QStringLiteral("he"));
    EXPECT_EQ(value_of(QStringLiteral("select BH||'/'||SH||'/'||DWID from dqpp where ID=?"), {first.id}),
              QStringLiteral("he/0/-1"));

    // 海鹅 also derives "he", so it is refused as a duplicate; nothing new is stored, and the
    // derived code is left in the record.
    ApplianceRecord second = brand_record(QStringLiteral("海鹅"));
    EXPECT_FALSE(save_appliance_record(second, {}));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("网点编号不能重复！"));
    EXPECT_EQ(second.code, QStringLiteral("he"));  // the derived code stays in the form
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqpp")), QStringLiteral("1"));

    second.code = QStringLiteral("HO");
    EXPECT_TRUE(save_appliance_record(second, {}));

    // Editing a record with its own code passes.
    ApplianceRecord edit;
    // The loaded record keeps its ID, so the duplicate check passes on its own code and the save
    // updates instead of inserting: the count stays 2.
    ASSERT_TRUE(load_appliance_record(QStringLiteral("dqpp"), first.id, edit));
    edit.after_sales = true;
    EXPECT_TRUE(save_appliance_record(edit, {}));
    EXPECT_EQ(value_of(QStringLiteral("select SH from dqpp where ID=?"), {first.id}), QStringLiteral("1"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqpp")), QStringLiteral("2"));
}

TEST_F(ApplianceTest, empty_names_and_duplicate_codes_store_nothing)
{
    // The category kt exists beforehand, so the third case clashes on its code.
    add_category(QStringLiteral("空调"), QStringLiteral("kt"));
    struct Case {
        const char* table;
        const char16_t* name;
        const char16_t* code;
        const char16_t* message;
    };
    // Each table has its own message, and an empty name is refused before its code is looked at.
    const Case cases[] = {{"dqpp", u"", u"X", u"品牌名称不能为空！"},
                          {"dqlb", u"", u"X", u"名称不能为空！"},
                          {"dqlb", u"空调扇", u"kt", u"类别编号不能重复！"},
                          {"dqxh", u"", u"X", u"请输入型号！"}};
    for (const Case& c : cases) {
        ApplianceRecord r;
        r.table = QLatin1String(c.table);
        r.name = QString::fromUtf16(c.name);
        r.code = QString::fromUtf16(c.code);
        EXPECT_FALSE(save_appliance_record(r, model_code_taken)) << c.table;
        EXPECT_EQ(prompts->last_text(), QString::fromUtf16(c.message));
    }
    // The three counts are joined as text: "010" means only the category added above exists.
    EXPECT_EQ(value_of(QStringLiteral("select (select count(*) from dqpp)||(select count(*) from dqlb)||"
                                      "(select count(*) from dqxh)")),
              QStringLiteral("010"));
}

TEST_F(ApplianceTest, category_parameters_round_trip)
{
    ApplianceRecord r;
    r.table = QStringLiteral("dqlb");
    r.name = QStringLiteral("洗衣机");
    // The empty middle entry is dropped; the stored text is 容量|转速, and 洗衣机 derives the code xyj.
    r.parameters = {QStringLiteral("容量"), QString(), QStringLiteral("转速")};
    ASSERT_TRUE(save_appliance_record(r, {}));
    EXPECT_EQ(value_of(QStringLiteral("select BH||'/'||PPID||'/'||DQCS from dqlb")), QStringLiteral("xyj/-1/容量|转速"));
    ApplianceRecord back;
    ASSERT_TRUE(load_appliance_record(QStringLiteral("dqlb"), r.id, back));
    EXPECT_EQ(back.parameters, (QStringList{QStringLiteral("容量"), QStringLiteral("转速")}));
    // A category saved without a brand stores PPID -1, and reading it back gives kNoChoice.
    EXPECT_EQ(back.brand_id, kNoChoice);
}

// The same name under the same brand and category prompts an OK/Cancel question; cancelling stores
// nothing, and accepting stores the second model.
TEST_F(ApplianceTest, same_model_under_same_brand_and_category_needs_confirmation)
{
    const QString brand = add_brand(QStringLiteral("格力"), QStringLiteral("GL"));
    add_model(QStringLiteral("KFR-35"), QStringLiteral("M1"), brand, QStringLiteral("-1"));
    ApplianceRecord r;
    r.table = QStringLiteral("dqxh");
    r.name = QStringLiteral("KFR-35");
    r.code = QStringLiteral("M2");
    r.brand_id = brand;

    prompts->reject();
    EXPECT_FALSE(save_appliance_record(r, model_code_taken));
    EXPECT_EQ(prompts->shown.back().text, QStringLiteral("此型号已存在，是否继续添加"));
    EXPECT_EQ(prompts->shown.back().buttons, QuestionButtons::OkCancel);
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqxh")), QStringLiteral("1"));

    prompts->accept();
    EXPECT_TRUE(save_appliance_record(r, model_code_taken));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqxh where MC='KFR-35'")), QStringLiteral("2"));

    // Another category is another model: no question.
    r.code = QStringLiteral("M3");
    // A different category makes it a different model, so this save asks nothing.
    r.category_id = add_category(QStringLiteral("挂机"), QStringLiteral("gj"));
    EXPECT_TRUE(save_appliance_record(r, model_code_taken));
}

// Accepting the duplicate-code question puts the next number, XH00002, into the record but still
// ends that save with false; the next save, with the new code, stores it.
TEST_F(ApplianceTest, duplicate_model_code_asks_for_an_automatic_number_and_ends_the_save)
{
    // The shipped numbering of models offers a number past those taken (never
    // an empty box, which the next save would refuse again).
    add_model(QStringLiteral("A1"), QStringLiteral("XH00001"));
    ApplianceRecord r;
    r.table = QStringLiteral("dqxh");
    r.name = QStringLiteral("A2");
    r.code = QStringLiteral("XH00001");
    prompts->accept();
    EXPECT_FALSE(save_appliance_record(r, model_code_taken));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("编号不能重复")));
    EXPECT_EQ(r.code, QStringLiteral("XH00002"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqxh")), QStringLiteral("1"));
    EXPECT_TRUE(save_appliance_record(r, model_code_taken));

    // An edit keeps its own code.
    ApplianceRecord edit;
    ASSERT_TRUE(load_appliance_record(QStringLiteral("dqxh"), r.id, edit));
    // The edit ID lets number_is_duplicate pass over the record's own row when the record is saved
    // again.
    g_appliance_edit_id = edit.id;
    edit.remark = QStringLiteral("改");
    EXPECT_TRUE(save_appliance_record(edit, model_code_taken));
}

TEST_F(ApplianceTest, quotes_wildcards_emoji_and_long_remarks_save_and_find_exactly)
{
    // The name mixes a quote, the LIKE wildcards % and _, and an emoji; the remark repeats 5
    // characters 1500 times, 7500 characters or 13500 bytes in UTF-8.
    const QString odd = QStringLiteral("O'Neil 100%_净水😀");
    const QString remark = QString(QStringLiteral("备注'%_")).repeated(1500);  // over 10 kB
    ApplianceRecord r = brand_record(odd, QStringLiteral("B'1"));
    r.remark = remark;
    ASSERT_TRUE(save_appliance_record(r, {}));
    // This name matches the filters only when % or _ act as wildcards, so finding just one row
    // shows they are matched literally.
    add_brand(QStringLiteral("O'Neil 100X净水"), QStringLiteral("B2"));  // only a wildcard would find it
    ApplianceRecord back;
    ASSERT_TRUE(load_appliance_record(QStringLiteral("dqpp"), r.id, back));
    EXPECT_EQ(back.name, odd);
    EXPECT_EQ(back.code, QStringLiteral("B'1"));
    EXPECT_EQ(back.remark, remark);

    // Each filter, wildcards, quote and emoji alike, finds only the first brand; column 2 of a row
    // is its name.
    for (const QString& filter : {QStringLiteral("100%_"), QStringLiteral("'Neil 100%"), QStringLiteral("😀")}) {
        QList<QStringList> rows;
        ASSERT_TRUE(query_appliance_list(QStringLiteral("dqpp"), filter, QStringLiteral(" order by ID"), rows));
        ASSERT_EQ(rows.size(), 1) << filter.toStdString();
        EXPECT_EQ(rows[0][2], odd);
    }
}

// --------------------------------------------------------------- the lists

TEST_F(ApplianceTest, model_list_shows_names_of_brand_and_category)
{
    // m1 names a brand and a category; m2 keeps both at -1.
    const QString brand = add_brand(QStringLiteral("美的"), QStringLiteral("MD"), QStringLiteral("1"));
    const QString category = add_category(QStringLiteral("冰箱"), QStringLiteral("bx"), brand);
    const QString m1 = add_model(QStringLiteral("BCD-1"), QStringLiteral("1"), brand, category);
    const QString m2 = add_model(QStringLiteral("BCD-2"), QStringLiteral("2"));
    QList<QStringList> rows;
    ASSERT_TRUE(query_appliance_list(QStringLiteral("dqxh"), QString(), QStringLiteral(" order by ID"), rows));
    ASSERT_EQ(rows.size(), 2);
    // A model row holds a running number, the code, the name, two empty columns, the brand and
    // category names, and last the ID.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("BCD-1"), QString(),
                                    QString(), QStringLiteral("美的"), QStringLiteral("冰箱"), m1}));
    EXPECT_EQ(rows[1].mid(5), (QStringList{QString(), QString(), m2}));  // '-1' shows no names
}

TEST_F(ApplianceTest, brand_list_default_order_puts_after_sales_brands_first)
{
    add_brand(QStringLiteral("甲"), QStringLiteral("1"));
    add_brand(QStringLiteral("乙"), QStringLiteral("2"), QStringLiteral("1"));
    // With no stored clause the default " order by SH DESC " applies, so the after-sales brand 乙
    // comes first and shows √ in column 5.
    const ListOrder order = read_list_order(QStringLiteral("dqpp"), appliance_sort_fields(),
                                            default_appliance_order(QStringLiteral("dqpp")));
    QList<QStringList> rows;
    ASSERT_TRUE(query_appliance_list(QStringLiteral("dqpp"), QString(), order.clause, rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][2], QStringLiteral("乙"));
    EXPECT_EQ(rows[0][5], QStringLiteral("√"));
    EXPECT_EQ(rows[1][5], QString());
    // Column 0 is the running number: 甲 comes second, so it shows 2 though its code is 1.
    EXPECT_EQ(rows[1][0], QStringLiteral("2"));
}

TEST_F(ApplianceTest, tampered_stored_clause_gives_default_order_and_leaves_tables_intact)
{
    add_brand(QStringLiteral("甲"), QStringLiteral("1"));
    // The stored clause is rejected, so the list falls back to the default order; the table is
    // still there and no prompt is shown.
    ASSERT_TRUE(write_ini(g_config_path, kSortSection, QStringLiteral("dqpp"),
                          QStringLiteral("order by MC; drop table dqpp")));
    const ListOrder order = read_list_order(QStringLiteral("dqpp"), appliance_sort_fields(),
                                            default_appliance_order(QStringLiteral("dqpp")));
    EXPECT_EQ(order.clause, QStringLiteral(" order by SH DESC "));
    QList<QStringList> rows;
    EXPECT_TRUE(query_appliance_list(QStringLiteral("dqpp"), QString(), order.clause, rows));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_TRUE(g_database.table_exists(QStringLiteral("dqpp")));
    EXPECT_TRUE(prompts->shown.empty());
}

// ------------------------------------------------------------- deleting

TEST_F(ApplianceTest, brand_named_by_manufacturer_document_is_not_deleted)
{
    // Only a manufacturer party keeps a brand: DWID on a kind-8 order or on a kind-8 fee row. A
    // kind-2 party, a repair order's PPID and a category's PPID do not.
    const QString named = add_brand(QStringLiteral("厂家甲"), QStringLiteral("A"));
    const QString settled = add_brand(QStringLiteral("厂家乙"), QStringLiteral("B"));
    const QString free = add_brand(QStringLiteral("厂家丙"), QStringLiteral("C"));
    // Kind 8 (厂家结算) has the manufacturer as its party; kind 2 (进货单) a partner.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, DWID) values ('8', ?)"), {named}));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into djfygl (KID, DWID, JE) values ('8', ?, 5)"), {settled}));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, DWID) values ('2', ?)"), {free}));
    // Repair orders and categories that name a brand do not keep it.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, PPID) values ('1', ?)"), {free}));
    add_category(QStringLiteral("空调"), QStringLiteral("kt"), free);

    // Both referenced brands are refused with the same message, and their rows stay.
    for (const QString& id : {named, settled}) {
        EXPECT_FALSE(delete_appliance_record(QStringLiteral("dqpp"), id));
        EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));
        EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqpp where ID=?"), {id}), QStringLiteral("1"));
    }
    EXPECT_TRUE(delete_appliance_record(QStringLiteral("dqpp"), free));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqpp where ID=?"), {free}), QStringLiteral("0"));
    // Categories and models are deleted unchecked.
    const QString category = value_of(QStringLiteral("select ID from dqlb"));
    // The category still names the deleted brand, yet it is deleted with no check.
    EXPECT_TRUE(delete_appliance_record(QStringLiteral("dqlb"), category));
}

TEST_F(ApplianceTest, a_deleted_newest_brand_leaves_its_id_unused)
{
    // IDs come from saves through the editor's routine. After the newest brand is deleted the next
    // one must get a higher ID, or the old order's PPID would name it.
    const qint64 first = new_brand(QStringLiteral("甲牌"));
    const qint64 newest = new_brand(QStringLiteral("乙牌"));
    // An old order and its ledger row name the newest brand, which is then deleted.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, PPID) values ('1', ?)"), {newest}));
    ASSERT_TRUE(delete_appliance_record(QStringLiteral("dqpp"), QString::number(newest)));
    const qint64 next = new_brand(QStringLiteral("丙牌"));
    EXPECT_GT(next, newest);
    EXPECT_GT(newest, first);
    // The order still names no living brand, not the new one.
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from dqpp d join wxsj w on w.PPID=d.ID")), QStringLiteral("0"));

    // Deleted by any statement, the IDs stay used; so do those of other tables.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from dqpp where ID>=?"), {next}));
    // Rows deleted by a plain statement leave their IDs used too.
    EXPECT_GT(new_brand(QStringLiteral("丁牌")), next);
}

TEST_F(ApplianceTest, an_older_database_gets_the_id_marks_added_once)
{
    // An older database: no mark table, no triggers.
    const QString mark_triggers
        = QStringLiteral("from sqlite_master where type='trigger' and name like 'idgw\\_%' escape '\\'");
    // The mark triggers are those named idgw_, with the underscore escaped since _ is a LIKE
    // wildcard; a shipped database has more than 30, one for each table kRecordIdTablesSql lists.
    const QString triggers = QStringLiteral("select count(*) ") + mark_triggers;
    const QString tables = QStringLiteral("select count(*) from (") + QString::fromLatin1(kRecordIdTablesSql)
                           + QLatin1Char(')');
    const QString shipped = value_of(triggers);
    EXPECT_GT(shipped.toInt(), 30);
    EXPECT_EQ(shipped, value_of(tables));
    // Dropping every mark trigger and the idgw table makes the database look like one from before
    // the marks.
    for (const QString& name : value_of(QStringLiteral("select group_concat(name, ' ') ") + mark_triggers).split(' '))
        ASSERT_TRUE(g_database.execute(QStringLiteral("drop trigger ") + name));
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table idgw")));

    // Without the marks the newest ID comes back: the fault the marks mend.
    qint64 newest = new_brand(QStringLiteral("甲牌"));
    // Without the marks, deleting the newest brand lets the next save take the same ID again.
    ASSERT_TRUE(delete_appliance_record(QStringLiteral("dqpp"), QString::number(newest)));
    EXPECT_EQ(new_brand(QStringLiteral("乙牌")), newest);

    // Brought up to date (twice: nothing is added the second time).
    ASSERT_TRUE(ensure_id_high_water(g_database)) << g_database.last_error().toStdString();
    ASSERT_TRUE(ensure_id_high_water(g_database)) << g_database.last_error().toStdString();
    EXPECT_EQ(value_of(triggers), shipped);
    newest = new_brand(QStringLiteral("丙牌"));
    ASSERT_TRUE(delete_appliance_record(QStringLiteral("dqpp"), QString::number(newest)));
    EXPECT_GT(new_brand(QStringLiteral("丁牌")), newest);
}

// ---------------------------------------------------------- service items

TEST_F(ApplianceTest, service_item_is_filed_under_its_class_and_an_edit_never_moves_it)
{
    // An item saved with no code stores an empty BH and -1 for both brand and category under its
    // class 1030.
    ServiceItemRecord r;
    r.class_code = QStringLiteral("1030");
    r.name = QStringLiteral("不制冷");
    ASSERT_TRUE(save_service_item(r));
    EXPECT_EQ(value_of(QStringLiteral("select LBBM||'/'||BH||'/'||PPID||'/'||LBID from wxxm where ID=?"), {r.id}),
              QStringLiteral("1030//-1/-1"));
    ServiceItemRecord edit;
    ASSERT_TRUE(load_service_item(r.id, edit));
    // The edit's class 1010 is ignored, so the item stays under 1030, while the new name with its
    // quote is stored.
    edit.class_code = QStringLiteral("1010");
    edit.name = QStringLiteral("不制冷'了");
    ASSERT_TRUE(save_service_item(edit));
    EXPECT_EQ(value_of(QStringLiteral("select LBBM||'/'||MC from wxxm where ID=?"), {r.id}),
              QStringLiteral("1030/不制冷'了"));

    // Codes are free: equal and empty codes are both accepted.
    ServiceItemRecord a, b;
    // Items can share a code: both items with 01 are saved.
    a.class_code = b.class_code = QStringLiteral("1030");
    a.name = QStringLiteral("甲");
    b.name = QStringLiteral("乙");
    a.code = b.code = QStringLiteral("01");
    EXPECT_TRUE(save_service_item(a));
    EXPECT_TRUE(save_service_item(b));

    ServiceItemRecord nameless;
    nameless.class_code = QStringLiteral("1030");
    // A nameless item is refused; the 3 rows are the first item, a and b.
    EXPECT_FALSE(save_service_item(nameless));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请添写名称！"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxxm")), QStringLiteral("3"));
}

TEST_F(ApplianceTest, service_item_filters_by_name_brand_and_category)
{
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    const QString category = add_category(QStringLiteral("空调"), QStringLiteral("kt"));
    // tied names a brand and a category, loose names neither, and the third is under class 1015,
    // so no 1010 query ever returns it.
    const QString tied = add_item(QStringLiteral("1010"), QStringLiteral("不开机"), QStringLiteral("1"), brand, category);
    const QString loose = add_item(QStringLiteral("1010"), QStringLiteral("不开机_100%"), QStringLiteral("2"));
    add_item(QStringLiteral("1015"), QStringLiteral("不开机"));  // another class
    // The last column of each row is the item's ID, which the lambda collects in list order.
    auto ids = [](const ServiceItemFilter& f) {
        QList<QStringList> rows;
        EXPECT_TRUE(query_service_items(QStringLiteral("1010"), f, kDefaultPhraseOrder, rows));
        QStringList out;
        for (const QStringList& r : rows)
            out << r.last();
        return out;
    };
    EXPECT_EQ(ids({}), (QStringList{tied, loose}));
    // "_100%" matches only loose, so the name filter treats _ and % literally.
    EXPECT_EQ(ids({QStringLiteral("_100%"), -1, -1}), QStringList{loose});
    // -1 leaves a field unfiltered; a brand or a category then keeps only tied.
    EXPECT_EQ(ids({QString(), brand.toLongLong(), -1}), QStringList{tied});
    EXPECT_EQ(ids({QString(), -1, category.toLongLong()}), QStringList{tied});
    // 0 filters nothing either, so both items come back.
    EXPECT_EQ(ids({QString(), 0, 0}), (QStringList{tied, loose}));  // the empty top items

    QList<QStringList> rows;
    ASSERT_TRUE(query_service_items(QStringLiteral("1010"), {}, kDefaultPhraseOrder, rows));
    // A row starts with the code, the name and the category name 空调, and ends with the ID.
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("1"), QStringLiteral("不开机"), QStringLiteral("空调"), QString(), tied}));
}
