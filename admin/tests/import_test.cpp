/*
 * Tests the spreadsheet import wizard and the import_records functions under it. They read a
 * workbook sheet, pair its title-row columns with the fields of a target table, check every row in
 * the chosen range and insert into wxsj, wxxm or pjsj. ImportTest builds workbooks with
 * XlsWorkbook or raw record streams, and drives the wizard to its second page in the order it
 * needs: path, load_workbook, a target option, then import_next_step. A class choice and pairs
 * must follow before run_import. An import is all or nothing: a single bad row lists every refused
 * row, and the database is left as it was.
 */
#include "admin/import_records.h"
#include "admin/import_wizard_window.h"
#include "admin/tests/appliance_fixture.h"
#include "app_frame/balloon_tip.h"
#include "app_frame/code_tree.h"
#include "app_frame/tests/support/biff_records.h"
#include "formats/xls_writer.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Handed to target_option; the tests expect RepairOrders to fill wxsj, Phrases wxxm and Parts
// pjsj.
enum Target { RepairOrders, Phrases, Parts };

class ImportTest : public ApplianceTest {
protected:
    // A workbook of one sheet "工单": a QString cell is text, a double a number,
    // an invalid QVariant no cell.
    QString workbook(const QList<QVariantList>& rows, const QString& name = QStringLiteral("import.xls"))
    {
        XlsWorkbook book;
        XlsSheet& sheet = book.add_sheet(QStringLiteral("工单"));
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c) {
                const QVariant& v = rows[r][c];
                // Only doubles become number cells. Any other valid variant, an empty QString
                // included, becomes a text cell, so QString("") writes an empty text while
                // QVariant() leaves the cell out.
                if (v.typeId() == QMetaType::Double)
                    sheet.set_number(r, c, v.toDouble());
                else if (v.isValid())
                    sheet.set_text(r, c, v.toString());
            }
        // Every workbook gets a second sheet, so the sheet combo always lists two entries (checked
        // at 274).
        book.add_sheet(QStringLiteral("Sheet2"));
        // Without a name every call writes import.xls, so a second workbook in a test replaces the
        // first.
        const QString path = home_path(name);
        EXPECT_TRUE(book.save(path));
        return path;
    }

    // The wizard on page 2 for the target, with the first sheet of the workbook.
    std::unique_ptr<ImportWizardWindow> wizard(const QString& path, Target target)
    {
        auto w = std::make_unique<ImportWizardWindow>();
        w->path_box()->setText(path);
        // Loading fills the sheet list; import_next_step then reads the chosen sheet and moves to
        // page 2.
        EXPECT_TRUE(w->load_workbook(path));
        w->target_option(target)->setChecked(true);
        EXPECT_TRUE(w->import_next_step());
        return w;
    }
    // The wizard on page 2 for repair orders in state 在修, columns paired by name.
    std::unique_ptr<ImportWizardWindow> paired_orders(const QString& path)
    {
        auto w = wizard(path, RepairOrders);
        // A repair-order import is refused until a state is chosen (see 329), so this helper picks
        // 在修 before pairing.
        choose(w->class_combo(), QStringLiteral("在修"));
        w->auto_pair();
        return w;
    }
    static void choose(QComboBox* combo, const QString& text)
    {
        // findText matches the whole text exactly and case-sensitively. The ASSERT only returns
        // from choose, so the calling test goes on after a failure.
        const int i = combo->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        combo->setCurrentIndex(i);
    }
    static QTreeWidgetItem* tree_item(QTreeWidget* tree, const QString& text)
    {
        // MatchRecursive also finds child items such as brands under their root. The first match
        // is returned, or null when there is none.
        const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
    static QStringList rows_of(const QString& sql) { return query_rows(sql); }
    static QString column_set(const QString& table)
    {
        // The ID of the klb row for the table, which is the KID under which extra zdylm captions
        // are added (see 247).
        return value_of(QStringLiteral("select ID from klb where KMC=? and XT<>'5'"), {table});
    }
};

TEST_F(ImportTest, offered_fields_leave_out_state_audit_fixed_fields_and_unknown_columns)
{
    // A caption for a column NOPE that wxsj does not have; it must never be offered.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into zdylm (KID, LM, SZMC, LPZXS) values ('1', 'NOPE', '不存在', '*')")));
    // For each table, the columns the field list must never offer.
    const std::pair<const char*, QStringList> cases[] = {
        {"wxsj", {"HHZT", "SH", "KID", "BY1", "BY2", "ID", "NOPE"}},
        {"wxxm", {"PPID", "LBID", "LBBM"}},
        {"pjsj", {"LBBM", "XS", "PJFL"}},
    };
    for (const auto& [table, absent] : cases) {
        QList<ImportField> fields;
        ASSERT_TRUE(read_import_fields(QString::fromLatin1(table), fields)) << table;
        EXPECT_FALSE(fields.isEmpty());
        for (const ImportField& f : fields) {
            EXPECT_FALSE(absent.contains(f.column)) << table << " offers " << f.column.toStdString();
            // Every offered field must be a real column of its table.
            EXPECT_TRUE(g_database.table_has_column(QString::fromLatin1(table), f.column));
        }
    }
    QList<ImportField> phrases;
    ASSERT_TRUE(read_import_fields(QStringLiteral("wxxm"), phrases));
    QStringList captions;
    for (const ImportField& f : phrases)
        captions << f.caption + QLatin1Char('=') + f.column;
    // The phrase fields come in this order, each with its caption.
    EXPECT_EQ(captions, (QStringList{QStringLiteral("代码=BH"), QStringLiteral("项目名称=MC"), QStringLiteral("备注=BZ")}));
    QList<ImportField> none;
    // Reading fields for khlx fails, and it fails without showing any prompt.
    EXPECT_FALSE(read_import_fields(QStringLiteral("khlx"), none));
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(ImportTest, the_field_menu_puts_one_link_a_line_up_to_twenty_rows_and_two_beyond)
{
    const QString set = column_set(QStringLiteral("wxxm"));
    // Three base phrase fields plus these 17 captions make 20 menu rows.
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into zdylm (KID, LM, SZMC, LPZXS) values (?, 'MC', ?, '*')"), {set, QStringLiteral("名称%1").arg(i)}));
    // The separator placed before each line of the menu.
    const QString line = QStringLiteral("<br><hr color=white><br>");
    QList<ImportField> fields;
    int rows = 0;
    ASSERT_TRUE(read_import_fields(QStringLiteral("wxxm"), fields, &rows));
    ASSERT_EQ(rows, 20);
    QString menu = import_field_menu(fields, rows);
    // At 20 rows there is one link per line, so there are 20 separators, one for each field.
    EXPECT_EQ(menu.count(line), 20);
    EXPECT_TRUE(menu.startsWith(QStringLiteral("请选择配对字段名称：") + line + QStringLiteral("<a event=") + fields[0].id +
                                QStringLiteral("> 代码                </a>")));

    // A 21st row switches the menu to two links a line: ceil(21/2) = 11 separators, and 12 lines
    // once the title is counted.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into zdylm (KID, LM, SZMC, LPZXS) values (?, 'BZ', '说明', '*')"), {set}));
    ASSERT_TRUE(read_import_fields(QStringLiteral("wxxm"), fields, &rows));
    ASSERT_EQ(rows, 21);
    menu = import_field_menu(fields, rows);
    EXPECT_EQ(menu.count(line), 11);
    EXPECT_EQ(BalloonTip::to_lines(menu).size(), 12);
}

TEST_F(ImportTest, columns_come_from_the_title_row_without_id_and_no_and_pair_once_each)
{
    // The ID and No columns are left out, so three of the five title cells become list rows.
    const QString path = workbook({{QStringLiteral("ID"), QStringLiteral("代码"), QStringLiteral("No"),
                                    QStringLiteral("项目名称"), QStringLiteral("备注")},
                                   {1.0, QStringLiteral("A1"), 1.0, QStringLiteral("不制冷"), QStringLiteral("")}});
    auto w = wizard(path, Phrases);
    EXPECT_EQ(w->pages()->currentIndex(), 1);
    EXPECT_EQ(w->sheet_combo()->count(), 2);
    QTreeWidget* list = w->column_list();
    ASSERT_EQ(list->topLevelItemCount(), 3);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("代码"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("==>"));
    EXPECT_EQ(list->topLevelItem(2)->text(0), QStringLiteral("备注"));

    QList<ImportField> fields;
    ASSERT_TRUE(read_import_fields(QStringLiteral("wxxm"), fields));
    list->setCurrentItem(list->topLevelItem(0));
    // Pairing writes the field caption into column 2 and ticks the sheet column.
    w->pair_current_column(fields[1].id);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("项目名称"));
    EXPECT_EQ(list->topLevelItem(0)->checkState(0), Qt::Checked);
    list->setCurrentItem(list->topLevelItem(1));
    // A field already paired with another column is refused with a prompt, and the second column
    // stays unpaired.
    w->pair_current_column(fields[1].id);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("当前字段已使用！")});
    EXPECT_EQ(list->topLevelItem(1)->text(2), QString());
    // A link from the balloon pairs the current column.
    emit w->balloon()->link_clicked(fields[2].id);
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("备注"));

    // Delete drops the pair; same names pair the rest in order.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(list->topLevelItem(0)->text(2), QString());
    // auto_pair pairs by equal names, so each column gets the field of its own name. The one
    // prompt counted at 303 is still the refusal from 289.
    w->auto_pair();
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("代码"));
    EXPECT_EQ(list->topLevelItem(1)->text(2), QStringLiteral("项目名称"));
    EXPECT_EQ(list->topLevelItem(2)->text(2), QStringLiteral("备注"));
    EXPECT_EQ(prompts->shown.size(), 1u);

    // A column of another name keeps its pair unless a column of that name takes it.
    QList<SheetColumn> columns{{0, QStringLiteral("说明"), fields[2].id}, {1, QStringLiteral("名称"), fields[1].id},
                               {2, QStringLiteral("备注"), QString()}};
    // 说明 loses 备注 to the column named 备注. 名称 keeps 项目名称 because no column carries that name.
    auto_pair_columns(columns, fields);
    EXPECT_EQ(columns[0].field_id, QString());
    EXPECT_EQ(columns[1].field_id, fields[1].id);
    EXPECT_EQ(columns[2].field_id, fields[2].id);
}

TEST_F(ImportTest, repair_orders_take_the_chosen_state_and_rows_between_start_and_end)
{
    QList<QVariantList> rows{{QStringLiteral("客户名称"), QStringLiteral("固定电话"), QStringLiteral("购机日期"),
                              QStringLiteral("检查费"), QStringLiteral("状态")}};
    // Sheet row r is list index r-1, so rows[5] is sheet row 6 and rows[7] is sheet row 8.
    for (int r = 2; r <= 9; ++r)
        rows << QVariantList{QStringLiteral("客户%1").arg(r), QStringLiteral("0571-%1").arg(r),
                             QStringLiteral("2026-3-%1").arg(r), double(r), QStringLiteral("已完工")};
    rows[5][2] = QStringLiteral("");  // sheet row 6: no date
    rows[7][2] = QStringLiteral("昨天");  // sheet row 8 lies after the end: never read
    const QString path = workbook(rows);
    auto w = wizard(path, RepairOrders);
    EXPECT_EQ(w->class_label()->text(), QStringLiteral("工单状态"));
    EXPECT_EQ(w->column_list()->topLevelItemCount(), 5);
    w->auto_pair();
    // The state column gets no pair, so the chosen class sets HHZT and the sheet's 已完工 is ignored.
    EXPECT_EQ(w->column_list()->topLevelItem(4)->text(2), QString());  // 状态 is never offered
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(w->last_hint(), QStringLiteral("请选择工单状态！"));
    choose(w->class_combo(), QStringLiteral("在修"));
    // The start row defaults to one past the title row.
    EXPECT_EQ(w->start_row_box()->text(), QStringLiteral("2"));
    w->start_row_box()->setText(QStringLiteral("5"));
    w->end_row_box()->setText(QStringLiteral("7"));
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("转换成功！")});
    // Only sheet rows 5–7 arrive. Each gets HHZT from the combo, and KID, SH, BY1 and BY2 from the
    // fixed fields. Dates are stored as yyyy-MM-dd HH:mm, and the empty date of row 6 stays empty.
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, GDDH, GJRQ, JCF, HHZT, KID, SH, BY1, BY2, WGRQ, BH from wxsj "
                                     "where KHXM like '客户%' order by ID")),
              (QStringList{QStringLiteral("客户5|0571-5|2026-03-05 00:00|5|在修|1|假|F|F||"),
                           QStringLiteral("客户6|0571-6||6|在修|1|假|F|F||"),
                           QStringLiteral("客户7|0571-7|2026-03-07 00:00|7|在修|1|假|F|F||")}));
    // A whole-number fee is stored as an integer, not a real.
    EXPECT_EQ(value_of(QStringLiteral("select typeof(JCF) from wxsj where KHXM='客户5'")), QStringLiteral("integer"));
    // The quick search's index took the imported orders in.
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj_cx_dd")), QStringLiteral("0"));
    // The title row changes the start row.
    w->title_row_box()->setText(QStringLiteral("3"));
    // Title row 3 moves the start row to 4.
    EXPECT_EQ(w->start_row_box()->text(), QStringLiteral("4"));
}

TEST_F(ImportTest, one_refused_row_imports_nothing_and_every_refusal_is_listed)
{
    // The sheet rows are: 2 good; 3 blank, so skipped; 4 good; 5 an impossible date; 6 a fee in
    // words; 7 a date serial; 8 a three-digit year; 9 the number 1 as a date.
    const QString path = workbook({{QStringLiteral("客户名称"), QStringLiteral("购机日期"), QStringLiteral("检查费")},
                                   {QStringLiteral("甲"), QStringLiteral("2026/03/05 14:30"), QStringLiteral("12.5")},
                                   {QStringLiteral(" "), QVariant(), QStringLiteral("0")},  // blank or 0: skipped
                                   {QStringLiteral("乙"), QStringLiteral("2026年3月6日"), QVariant()},
                                   {QStringLiteral("丙"), QStringLiteral("2026-02-30"), 1.0},
                                   {QStringLiteral("丁"), QStringLiteral("2026-03-07"), QStringLiteral("十元")},
                                   {QStringLiteral("戊"), 46000.0, 3.0},
                                   // 2026 with a digit dropped: no year a shop stores.
                                   {QStringLiteral("己"), QStringLiteral("226-3-5 9:30"), 1.0},
                                   {QStringLiteral("庚"), 1.0, 1.0}});
    const int before = value_of(QStringLiteral("select count(*) from wxsj")).toInt();
    auto w = wizard(path, RepairOrders);
    choose(w->class_combo(), QStringLiteral("待修"));
    w->auto_pair();
    // Four rows are refused, so none of the good rows is inserted either (370).
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第5行：购机日期不是日期\r\n第6行：检查费不是数字\r\n"
                                                   "第8行：购机日期不是日期\r\n第9行：购机日期不是日期（数字1）"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj")).toInt(), before);

    // Without the bad rows the rest goes in, dates in the stored form.
    w->end_row_box()->setText(QStringLiteral("4"));
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, GJRQ, JCF from wxsj where ID > (select max(ID) - 2 from wxsj)")),
              (QStringList{QStringLiteral("甲|2026-03-05 14:30|12.5"), QStringLiteral("乙|2026-03-06 00:00|")}));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj")).toInt(), before + 2);

    // A serial date number is a date.
    w->start_row_box()->setText(QStringLiteral("7"));
    w->end_row_box()->setText(QStringLiteral("7"));
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(value_of(QStringLiteral("select GJRQ from wxsj where KHXM='戊'")), QStringLiteral("2025-12-09 00:00"));
}

TEST_F(ImportTest, phrases_are_filed_with_the_class_brand_and_category_and_arrive_exactly)
{
    const QString brand = add_brand(QStringLiteral("海尔"), QStringLiteral("HE"));
    add_brand(QStringLiteral("美的"), QStringLiteral("MD"));
    const QString category = add_category(QStringLiteral("冰箱"), QStringLiteral("BX"));
    // 5120 UTF-16 characters, to show that long text is stored whole.
    const QString long_text = QString(5120, QChar(u'长'));  // 10 kB
    const QString path =
        workbook({{QStringLiteral("代码"), QStringLiteral("项目名称"), QStringLiteral("备注")},
                  {QStringLiteral("'01'"), QStringLiteral("门封\"漏\"气"), QStringLiteral("😀 emoji")},
                  {QStringLiteral("02"), long_text, QStringLiteral("50%_off")}});
    auto w = wizard(path, Phrases);
    QTreeWidget* tree = w->choice_tree();
    EXPECT_EQ(w->class_label()->text(), QStringLiteral("项目类别"));
    // Five phrase classes, each listed with a leading space.
    EXPECT_EQ(w->class_combo()->count(), 5);
    EXPECT_EQ(w->class_combo()->itemText(0), QStringLiteral(" 报修故障"));

    // A root cannot be ticked; one brand and one category at most.
    QTreeWidgetItem* brands = tree_item(tree, QStringLiteral("厂家品牌"));
    ASSERT_NE(brands, nullptr);
    // Ticking a root is undone at once.
    brands->setCheckState(0, Qt::Checked);
    EXPECT_EQ(brands->checkState(0), Qt::Unchecked);
    tree_item(tree, QStringLiteral("美的"))->setCheckState(0, Qt::Checked);
    // Ticking a second brand unticks the first, so 美的 is dropped for 海尔.
    tree_item(tree, QStringLiteral("海尔"))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(tree_item(tree, QStringLiteral("美的"))->checkState(0), Qt::Unchecked);
    // A category tick lives beside the brand tick and leaves it alone.
    tree_item(tree, QStringLiteral("冰箱"))->setCheckState(0, Qt::Checked);
    EXPECT_EQ(tree_item(tree, QStringLiteral("海尔"))->checkState(0), Qt::Checked);

    choose(w->class_combo(), QStringLiteral(" 故障现象"));
    w->auto_pair();
    ASSERT_TRUE(w->run_import());
    // Every row carries the class code 1030 of 故障现象 and the ticked brand and category IDs.
    EXPECT_EQ(rows_of(QStringLiteral("select BH, MC, BZ, LBBM, PPID, LBID from wxxm order by ID")),
              (QStringList{QStringLiteral("'01'|门封\"漏\"气|😀 emoji|1030|") + brand + QLatin1Char('|') + category,
                           QStringLiteral("02|") + long_text + QStringLiteral("|50%_off|1030|") + brand +
                               QLatin1Char('|') + category}));
    // The target rows used by the pairs are ticked.
    for (int i = 0; i < w->field_list()->topLevelItemCount(); ++i)
        EXPECT_EQ(w->field_list()->topLevelItem(i)->checkState(0), Qt::Checked);
}

TEST_F(ImportTest, parts_take_every_ticked_category_and_a_failed_insert_takes_all_back)
{
    // Each tuple is ID, parent and name; 高压包 sits under 电视, and -1 marks a top category.
    const std::tuple<int, int, const char*> categories[] = {{1, -1, "电视"}, {2, 1, "高压包"}, {3, -1, "空调"}};
    for (const auto& [code, parent, name] : categories)
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into pjlbsj (ID, XMBH, FXMBH, PX, MC) values (?, ?, ?, ?, ?)"),
            {code, QString::number(code), QString::number(parent), code, QString::fromUtf8(name)}));
    const QString path = workbook({{QStringLiteral("配件名称"), QStringLiteral("进货价")},
                                   {QStringLiteral("高压包A"), 12.0},
                                   {QStringLiteral("压缩机"), 300.5},
                                   {QStringLiteral("boom"), 1.0}});
    auto w = wizard(path, Parts);
    EXPECT_EQ(w->class_label()->text(), QStringLiteral("配件类别"));
    choose(w->class_combo(), QStringLiteral("电视配件"));
    w->auto_pair();
    // Parts need at least one ticked custom category.
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(w->last_hint(), QStringLiteral("请选择自定义类别！"));
    tree_item(w->choice_tree(), QStringLiteral("电视"))->setCheckState(0, Qt::Checked);
    tree_item(w->choice_tree(), QStringLiteral("空调"))->setCheckState(0, Qt::Checked);

    // The trigger aborts only the third row, after the first two were inserted. A count of 0 at
    // 449 shows the whole import was taken back.
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "create trigger no_boom before insert on pjsj when new.MC = 'boom' begin select raise(abort, 'boom'); end")));
    EXPECT_FALSE(w->run_import());
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据新增出错啦！")));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from pjsj")), QStringLiteral("0"));

    // Rows 2–3 avoid the trigger.
    w->end_row_box()->setText(QStringLiteral("3"));
    ASSERT_TRUE(w->run_import());
    // LBBM lists both ticked category IDs, each padded to eight digits and followed by '#'. XS is
    // 假 and PJFL is the chosen class.
    EXPECT_EQ(rows_of(QStringLiteral("select MC, JHJ, LBBM, XS, PJFL from pjsj order by ID")),
              (QStringList{QStringLiteral("高压包A|12|00000003#00000001#|假|电视配件"),
                           QStringLiteral("压缩机|300.5|00000003#00000001#|假|电视配件")}));
}

TEST_F(ImportTest, files_that_are_no_workbook_get_the_message_and_nothing_is_written)
{
    auto empty = std::make_unique<ImportWizardWindow>();
    EXPECT_EQ(empty->title_row_box()->text(), QStringLiteral("1"));
    // No path gives the first message. A path with no loaded sheets gives the second.
    EXPECT_FALSE(empty->import_next_step());
    empty->path_box()->setText(QStringLiteral("x.xls"));
    EXPECT_FALSE(empty->import_next_step());
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("请选择：需要导入的Excel文档！"),
                                             QStringLiteral("请选择：导入的数据表！")}));

    const QString good = workbook({{QStringLiteral("代码")}, {QStringLiteral("1")}});
    QByteArray bytes = read_file(good);
    const QString truncated = home_path(QStringLiteral("cut.xls"));
    // Half of a valid workbook.
    write_file(truncated, bytes.left(bytes.size() / 2));
    const QString text = home_path(QStringLiteral("text.xls"));
    // Comma-separated text under an .xls name.
    write_file(text, "代码,名称\r\n1,a\r\n");
    for (const QString& path : {truncated, text}) {
        prompts->shown.clear();
        ImportWizardWindow w;
        // The accepted answer is the path picked in the file dialog; the dialog filters on *.xls.
        prompts->accept(path);
        w.open_workbook();
        EXPECT_EQ(prompts->shown.front().filter, QStringLiteral("*.xls"));
        EXPECT_EQ(prompts->last_text(), QStringLiteral("文件无法读取，不是有效的EXCEL文档！"));
        EXPECT_EQ(w.sheet_combo()->count(), 0);
    }
    // A workbook replaced by a broken file after its sheets were listed.
    ImportWizardWindow w;
    w.path_box()->setText(good);
    ASSERT_TRUE(w.load_workbook(good));
    w.target_option(Phrases)->setChecked(true);
    // The file breaks after its sheets were listed. import_next_step reads it again, refuses, and
    // stays on page 0.
    write_file(good, bytes.left(bytes.size() / 2));
    EXPECT_FALSE(w.import_next_step());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("文件无法读取，不是有效的EXCEL文档！"));
    EXPECT_EQ(w.pages()->currentIndex(), 0);
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxxm")), QStringLiteral("0"));

    // A sheet whose values really span more cells than the reader takes says so.
    XlsWorkbook big;
    XlsSheet& sheet = big.add_sheet(QStringLiteral("工单"));
    sheet.set_text(0, 0, QStringLiteral("代码"));
    // One number at row 65535, column 64 makes the used area 65536 rows by 65 columns, which the
    // reader refuses to take.
    sheet.set_number(65535, 64, 1);
    const QString wide = home_path(QStringLiteral("wide.xls"));
    ASSERT_TRUE(big.save(wide));
    ImportWizardWindow v;
    v.path_box()->setText(wide);
    ASSERT_TRUE(v.load_workbook(wide));
    v.target_option(Phrases)->setChecked(true);
    EXPECT_FALSE(v.import_next_step());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("工作表中有数据的区域太大：65536行×65列")))
        << prompts->last_text().toStdString();
    EXPECT_EQ(v.pages()->currentIndex(), 0);
}

TEST_F(ImportTest, the_wizard_names_its_controls_and_needs_a_target)
{
    const QString path = workbook({{QStringLiteral("代码")}, {QStringLiteral("1")}});
    ImportWizardWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("导入操作向导"));
    // The object names the wizard gives its controls.
    for (const char* name : {"编辑框1", "组合框1", "编辑框2", "编辑框3", "编辑框5", "超级列表框1", "超级列表框2",
                             "树型框1", "组合框类别"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(w.pages()->tabText(0), QStringLiteral("选择文档"));
    EXPECT_EQ(w.pages()->tabText(1), QStringLiteral("对应字段"));
    w.path_box()->setText(path);
    ASSERT_TRUE(w.load_workbook(path));
    EXPECT_EQ(w.sheet_combo()->currentText(), QStringLiteral("工单"));
    // The combo's data is the sheet's 1-based position (2 for the second sheet at 896).
    EXPECT_EQ(w.sheet_combo()->currentData().toInt(), 1);
    // A loaded sheet is not enough: a target option must be chosen first.
    EXPECT_FALSE(w.import_next_step());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择：导入数据选项！"));
    EXPECT_EQ(w.pages()->currentIndex(), 0);
}

QString fixture(const char* name)
{
    // KORVEL_XLS_FIXTURES is the directory of stored test workbooks.
    return QStringLiteral(KORVEL_XLS_FIXTURES "/") + QString::fromUtf8(name);
}

TEST_F(ImportTest, libreoffice_formulas_import_their_results_and_an_error_value_refuses_its_row)
{
    // 客户名称 =CONCATENATE("张";"三"), 检查费 =1+2, then =B2*10, =1/0, and a
    // name that is the boolean =1>0.
    auto w = paired_orders(fixture("formulas.xls"));
    // Row 4 holds the =1/0 error, so nothing from the fixture is written.
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第4行：检查费的公式结果是错误值#DIV/0!"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj where KHXM in ('张三', '李四', '1')")),
              QStringLiteral("0"));
    // Rows from 5 on bring the boolean-named row, stored as 1. Rows 2–3 then bring the two formula
    // rows.
    w->start_row_box()->setText(QStringLiteral("5"));
    ASSERT_TRUE(w->run_import());
    w->start_row_box()->setText(QStringLiteral("2"));
    w->end_row_box()->setText(QStringLiteral("3"));
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("转换成功！"));
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, JCF, GJRQ from wxsj where KHXM in ('张三', '李四', '1') order by ID")),
              (QStringList{QStringLiteral("1|4|"), QStringLiteral("张三|3|2026-03-05 00:00"),
                           QStringLiteral("李四|30|2026-03-06 00:00")}));

    // A formula the writer left without its result.
    XlsRows sheet{{XlsValue{XlsValue::Type::Text, QStringLiteral("检查费"), 0}},
                  {XlsValue{XlsValue::Type::Error, QString(), 0}}};
    // The plan is built step by step: table, fields, columns from title row 1, pairs, then the
    // fixed fields for 在修.
    ImportPlan plan;
    plan.table = QStringLiteral("wxsj");
    ASSERT_TRUE(read_import_fields(plan.table, plan.fields));
    plan.columns = sheet_columns(sheet, 1);
    auto_pair_columns(plan.columns, plan.fields);
    plan.fixed = import_fixed_fields(plan.table, QStringLiteral("在修"));
    EXPECT_FALSE(import_sheet_rows(sheet, plan));
    EXPECT_EQ(prompts->last_text(),
              QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n第2行：检查费的公式没有结果"));
}

// A price list as a writer that does not calculate leaves it: every formula
// with an empty text in place of its result.
TEST_F(ImportTest, parts_take_a_formula_as_the_spreadsheet_shows_it_and_prices_the_part_editor_takes)
{
    const auto label = label_record;
    // price writes a plain number cell in column 1. price_formula writes a formula cell in column
    // 1 holding the given expression.
    const auto price = [](int row, double v) { return std::pair<int, QByteArray>{0x0203, at(row, 1).f64(v).d}; };
    const auto price_formula = [](int row, const Biff& expression) {
        return std::pair<int, QByteArray>{0x0006, formula(row, 1, special(3), expression.d)};
    };
    const std::vector<std::pair<int, QByteArray>> records = {
        label(0, 0, QStringLiteral("配件名称")), label(0, 1, QStringLiteral("进货价")),
        label(1, 0, QStringLiteral("高压包")),   price_formula(1, Biff().u8(0x1E).u16(2).u8(0x1E).u16(3).u8(0x05)),
        label(2, 0, QStringLiteral("压缩机")),   price(2, 99999999999.99),
        label(3, 0, QStringLiteral("电容")),     price(3, 1e15),
        label(4, 0, QStringLiteral("电阻")),     price(4, 0.0000001),
        label(5, 0, QStringLiteral("保险丝")),   price_formula(5, Biff().u8(0x1F).f64(2.5).u8(0x1E).u16(0).u8(0x41).u16(27)),
        label(6, 0, QStringLiteral("电机")),     price(6, -999999999.99),
    };
    const QString path = home_path(QStringLiteral("prices.xls"));
    ASSERT_TRUE(write_workbook_stream(path, sheet_book(records)));
    auto w = wizard(path, Parts);
    choose(w->class_combo(), QStringLiteral("电视配件"));
    w->auto_pair();
    w->choice_tree()->topLevelItem(0)->setCheckState(0, Qt::Checked);
    // Sheet rows 3 and 4 exceed the price range, and row 6's formula has no result, so nothing is
    // written.
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第3行：进货价数值过大\r\n第4行：进货价数值过大\r\n"
                                                   "第6行：进货价的公式没有结果"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from pjsj")), QStringLiteral("0"));

    // The good rows are 2, 5 and 7, imported one at a time.
    for (const auto& [first, last] : {std::pair{2, 2}, std::pair{5, 5}, std::pair{7, 7}}) {
        w->start_row_box()->setText(QString::number(first));
        w->end_row_box()->setText(QString::number(last));
        ASSERT_TRUE(w->run_import());
        EXPECT_EQ(prompts->last_text(), QStringLiteral("转换成功！"));
    }
    // A price as small as a ten-millionth reads back in plain decimal form.
    EXPECT_EQ(rows_of(QStringLiteral("select MC, JHJ from pjsj order by ID")),
              (QStringList{QStringLiteral("高压包|6"), QStringLiteral("电阻|0.0000001"),
                           QStringLiteral("电机|-999999999.99")}));
}

// A plain number in a date column is the spreadsheet's date serial only above
// 1000; a whole number of four digits is a year.
TEST_F(ImportTest, a_bare_year_or_a_small_number_in_a_date_column_refuses_its_row)
{
    const QString path = workbook({{QStringLiteral("客户名称"), QStringLiteral("购机日期")},
                                   {QStringLiteral("甲"), 2026.0},
                                   {QStringLiteral("乙"), 46000.0},
                                   {QStringLiteral("丙"), 1000.0},
                                   {QStringLiteral("丁"), 9999.0},
                                   {QStringLiteral("戊"), 10000.0},
                                   {QStringLiteral("己"), 46000.5}});
    // Sheet rows 2, 4 and 5 are refused. Rows 3, 6 and 7 are serials above 1000 that are not a
    // four-digit whole number.
    auto w = paired_orders(path);
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第2行：购机日期不是日期（数字2026）\r\n"
                                                   "第4行：购机日期不是日期（数字1000）\r\n"
                                                   "第5行：购机日期不是日期（数字9999）"));
    // Rows 6–7 are imported first, then row 3, so ID order is 戊, 己, 乙. 10000 gives 1927-05-18, and
    // the .5 of 46000.5 gives 12:00.
    w->start_row_box()->setText(QStringLiteral("6"));
    ASSERT_TRUE(w->run_import());
    w->start_row_box()->setText(QStringLiteral("3"));
    w->end_row_box()->setText(QStringLiteral("3"));
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, GJRQ from wxsj where KHXM in ('乙', '戊', '己') order by ID")),
              (QStringList{QStringLiteral("戊|1927-05-18 00:00"), QStringLiteral("己|2025-12-09 12:00"),
                           QStringLiteral("乙|2025-12-09 00:00")}));
}

TEST_F(ImportTest, a_libreoffice_sheet_with_empty_text_cells_imports_them_as_empty)
{
    auto w = wizard(fixture("empty_texts.xls"), RepairOrders);
    EXPECT_EQ(w->sheet_combo()->count(), 2);
    choose(w->class_combo(), QStringLiteral("在修"));
    w->auto_pair();
    ASSERT_TRUE(w->run_import());
    // Empty text cells arrive as empty fields, including a row whose name and phone are both
    // empty.
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, GDDH, JCF from wxsj where JCF in (5, 6, 7) order by ID")),
              (QStringList{QStringLiteral("甲||5"), QStringLiteral("乙|0571-1|6"), QStringLiteral("||7")}));
}

TEST_F(ImportTest, nan_and_infinity_are_no_numbers)
{
    const int before = value_of(QStringLiteral("select count(*) from wxsj")).toInt();
    const QString path = workbook({{QStringLiteral("客户名称"), QStringLiteral("检查费")},
                                   {QStringLiteral("甲"), QStringLiteral("NaN")},
                                   {QStringLiteral("乙"), QStringLiteral("inf")},
                                   {QStringLiteral("丙"), QStringLiteral("-inf")},
                                   {QStringLiteral("丁"), QStringLiteral("abc")},
                                   {QStringLiteral("戊"), QStringLiteral(" 12.5 ")}});
    auto w = paired_orders(path);
    // NaN, inf, -inf and abc are refused. The padded " 12.5 " of row 6 is accepted and is not
    // listed.
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第2行：检查费不是数字\r\n第3行：检查费不是数字\r\n"
                                                   "第4行：检查费不是数字\r\n第5行：检查费不是数字"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj")).toInt(), before);
}

TEST_F(ImportTest, parts_need_a_name_and_an_unused_number_and_can_go_to_the_root_of_the_shipped_database)
{
    // With no part categories, the tree holds only its root.
    ASSERT_EQ(value_of(QStringLiteral("select count(*) from pjlbsj")), QStringLiteral("0"));
    // An existing part P9, so that row 5 clashes with the database.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (BH, MC, XS) values ('P9', '旧件', '假')")));
    const QString path = workbook({{QStringLiteral("编号"), QStringLiteral("配件名称"), QStringLiteral("进货价")},
                                   {QStringLiteral("P1"), QStringLiteral("高压包"), 12.0},
                                   {QStringLiteral("P2"), QStringLiteral(" "), 3.0},
                                   {QStringLiteral("P1"), QStringLiteral("压缩机"), 300.0},
                                   {QStringLiteral("P9"), QStringLiteral("电容"), 1.0},
                                   {QString(), QStringLiteral("保险丝"), 0.5}});
    auto w = wizard(path, Parts);
    choose(w->class_combo(), QStringLiteral("电视配件"));
    w->auto_pair();
    QTreeWidgetItem* root = w->choice_tree()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("所有配件"));
    EXPECT_EQ(root->childCount(), 0);
    // Here the root can be ticked, and with it ticked run_import leaves no hint.
    root->setCheckState(0, Qt::Checked);
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(w->last_hint(), QString());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第3行：配件名称为空\r\n"
                                                   "第4行：编号“P1”与第2行重复\r\n"
                                                   "第5行：编号“P9”已被使用"));
    // The 1 counted is the P9 part added at 669.
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from pjsj")), QStringLiteral("1"));

    // Only the good rows: they go to the root, as the part editor files them.
    w->end_row_box()->setText(QStringLiteral("2"));
    ASSERT_TRUE(w->run_import());
    w->start_row_box()->setText(QStringLiteral("6"));
    // With the end row empty, the import runs to the sheet's last row, so row 6 is taken. Its
    // empty number is allowed.
    w->end_row_box()->clear();
    ASSERT_TRUE(w->run_import());
    // The root is filed as -1, padded to eight characters and followed by '#'.
    EXPECT_EQ(rows_of(QStringLiteral("select BH, MC, LBBM from pjsj where ID > 1 order by ID")),
              (QStringList{QStringLiteral("P1|高压包|000000-1#"), QStringLiteral("|保险丝|000000-1#")}));
}

TEST_F(ImportTest, a_repair_order_number_may_not_repeat_within_its_kind)
{
    // W-1 already exists under KID 1; W-9 exists only under KID 2.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into wxsj (BH, KID, KHXM, SH) values ('W-1', '1', '老客户', '假'), "
                       "('W-9', '2', '别的单据', '假')")));
    const QString path = workbook({{QStringLiteral("单号"), QStringLiteral("客户名称")},
                                   {QStringLiteral("W-2"), QStringLiteral("甲")},
                                   {QStringLiteral("W-2"), QStringLiteral("乙")},
                                   {QStringLiteral("W-1"), QStringLiteral("丙")},
                                   {QStringLiteral("W-9"), QStringLiteral("丁")}});
    auto w = paired_orders(path);
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第3行：单号“W-2”与第2行重复\r\n"
                                                   "第4行：单号“W-1”已被使用"));
    w->start_row_box()->setText(QStringLiteral("5"));
    // Row 5 is accepted because numbers are checked only within KID 1.
    ASSERT_TRUE(w->run_import());  // W-9 is a number of another kind
    EXPECT_EQ(value_of(QStringLiteral("select KHXM from wxsj where BH='W-9' and KID='1'")), QStringLiteral("丁"));
}

TEST_F(ImportTest, an_import_without_pairs_or_rows_writes_nothing_and_says_so)
{
    const int before = value_of(QStringLiteral("select count(*) from wxsj")).toInt();
    // 甲列 matches no field, and the 客户名称 cells are all empty.
    const QString path = workbook({{QStringLiteral("甲列"), QStringLiteral("客户名称")},
                                   {QStringLiteral("x"), QString()},
                                   {QStringLiteral("y"), QString()}});
    auto w = wizard(path, RepairOrders);
    choose(w->class_combo(), QStringLiteral("在修"));
    // Before any pairing, the hint points to the field menu.
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(w->last_hint(), QStringLiteral("无对应的新条目字段名称。\r\n\r\n请在表格中 点击右键！"));

    // The same sheet goes through import_sheet_rows with no pairs, which gives the message shown
    // as a prompt.
    ImportPlan plan;
    plan.table = QStringLiteral("wxsj");
    ASSERT_TRUE(read_import_fields(plan.table, plan.fields));
    XlsReader reader;
    XlsRows sheet;
    ASSERT_TRUE(reader.open(path) && reader.read_sheet(0, sheet));
    plan.columns = sheet_columns(sheet, 1);
    plan.fixed = import_fixed_fields(plan.table, QStringLiteral("在修"));
    EXPECT_FALSE(import_sheet_rows(sheet, plan));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无对应的新条目字段名称，没有导入任何数据。"));

    // Paired, but every paired cell is blank.
    w->auto_pair();
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("所选范围内没有要导入的数据行，没有导入任何数据。"));
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("转换成功！")));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj")).toInt(), before);
}

TEST_F(ImportTest, damaged_libreoffice_workbooks_are_read_or_get_the_message)
{
    const QByteArray whole = read_file(fixture("formulas.xls"));
    ASSERT_FALSE(whole.isEmpty());
    const QString path = home_path(QStringLiteral("damaged.xls"));
    // A fixed seed for the linear congruential step makes the same 60 variants on every run.
    // Variants 0–19 cut the file to (i+1)/21 of its size. Variants 20–59 overwrite 1 + i % 5 bytes
    // each; for example variant 24 changes five. Each byte goes at position (seed >> 8) mod size
    // and takes the seed's top byte. Every variant must either load with no prompt or give the one
    // message.
    quint32 seed = 7;
    int read = 0, refused = 0;
    for (int i = 0; i < 60; ++i) {
        QByteArray bytes = whole;
        if (i < 20) {
            bytes.truncate(whole.size() * (i + 1) / 21);
        } else {
            for (int n = 0; n < 1 + i % 5; ++n) {
                seed = seed * 1103515245u + 12345u;
                bytes[qsizetype((seed >> 8) % quint32(bytes.size()))] = char(seed >> 24);
            }
        }
        write_file(path, bytes);
        prompts->shown.clear();
        ImportWizardWindow w;
        w.path_box()->setText(path);
        w.target_option(RepairOrders)->setChecked(true);
        if (w.load_workbook(path) && w.import_next_step()) {
            ++read;
            EXPECT_TRUE(prompts->shown.empty());
        } else {
            ++refused;
            EXPECT_EQ(prompts->last_text(), QStringLiteral("文件无法读取，不是有效的EXCEL文档！")) << i;
        }
    }
    EXPECT_GT(refused, 10);
    EXPECT_GT(read, 0);
}

TEST_F(ImportTest, a_long_refusal_lists_twenty_rows_and_the_box_fits_the_screen)
{
    QList<QVariantList> rows{{QStringLiteral("客户名称"), QStringLiteral("检查费")}};
    // 300 refused rows.
    for (int i = 0; i < 300; ++i)
        rows << QVariantList{QStringLiteral("客户%1").arg(i), QStringLiteral("十元")};
    auto w = paired_orders(workbook(rows));
    EXPECT_FALSE(w->run_import());
    const QStringList lines = prompts->last_text().split(QStringLiteral("\r\n"));
    // The title line, 20 listed rows and a count of the rest make 22 lines: 300 - 20 = 280 more.
    ASSERT_EQ(lines.size(), 22);
    EXPECT_EQ(lines[1], QStringLiteral("第2行：检查费不是数字"));
    EXPECT_EQ(lines[20], QStringLiteral("第21行：检查费不是数字"));
    EXPECT_EQ(lines[21], QStringLiteral("……另有280行"));

    // Whatever the text, the box the program shows keeps to the screen and
    // scrolls its text.
    QString endless;
    for (int i = 0; i < 3000; ++i)
        endless += QStringLiteral("第%1行：检查费不是数字\r\n").arg(i);
    // The texts run from the real refusal to 3000 lines, one long line and a short success
    // message.
    for (const QString& text : {prompts->last_text(), endless, QString(5000, QChar(u'长')), QStringLiteral("转换成功！")}) {
        PromptRequest request;
        request.text = text;
        std::unique_ptr<QDialog> box = prompt_box(request, w.get());
        box->adjustSize();
        const QRect screen = QApplication::primaryScreen()->availableGeometry();
        EXPECT_LE(box->height(), screen.height());
        EXPECT_LE(box->width(), screen.width());
        auto* area = box->findChild<QScrollArea*>(QStringLiteral("text_area"));
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(box->findChild<QLabel*>(QStringLiteral("text"))->text(),
                  QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }
}

// LibreOffice leaves a cell blank with =IF(…;"";…): an empty text result,
// written with the mark of one. The cell imports as empty.
TEST_F(ImportTest, libreoffice_if_cells_left_blank_import_as_empty)
{
    // =IF(B<row>="";"";B<row>) with the result LibreOffice stored.
    const auto blank_unless = [](int row, int column, const Biff& result) {
        const QByteArray tokens = if_tokens(ref_token(row, 1) + text_token(QString()) + op_token(0x0B),
                                            text_token(QString()), ref_token(row, 1));
        return std::pair<int, QByteArray>{0x0006, formula(row, column, result, tokens)};
    };
    // Row 1 has an empty-text phone formula and a fee formula giving 5. In row 2, both the phone
    // and fee formulas are left blank. The expected rows show the empty results arriving empty.
    const BiffRecords records = {
        label_record(0, 0, QStringLiteral("客户名称")), label_record(0, 2, QStringLiteral("固定电话")),
        label_record(0, 3, QStringLiteral("检查费")),
        label_record(1, 0, QStringLiteral("甲")), blank_unless(1, 2, special(3)),
        {0x0006, formula(1, 3, Biff().f64(5), integer_token(5))},
        label_record(2, 0, QStringLiteral("乙")), label_record(2, 1, QStringLiteral("0571-1")),
        blank_unless(2, 2, special(0)), {0x0207, Biff().u16(6).u8(0).raw("0571-1").d},
        blank_unless(2, 3, special(3)),
    };
    const QString path = home_path(QStringLiteral("blank_ifs.xls"));
    ASSERT_TRUE(write_workbook_stream(path, sheet_book(records)));
    auto w = paired_orders(path);
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("转换成功！"));
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, GDDH, JCF from wxsj where KHXM in ('甲', '乙') order by ID")),
              (QStringList{QStringLiteral("甲||5"), QStringLiteral("乙|0571-1|")}));
}

// An order's figures are money: two decimals at most, as the order form takes
// them; a part's prices take any.
TEST_F(ImportTest, an_order_fee_of_more_than_two_decimals_refuses_its_row)
{
    const int before = value_of(QStringLiteral("select count(*) from wxsj")).toInt();
    // Row 2 has 12.345 and row 4 has 0.125, each with three decimals. 100.010 passes because its
    // trailing zero does not count, and is stored as 100.01.
    const QString path = workbook({{QStringLiteral("客户名称"), QStringLiteral("检查费"), QStringLiteral("合计金额")},
                                   {QStringLiteral("甲"), 12.345, 1.0},
                                   {QStringLiteral("乙"), 12.35, QStringLiteral("100.010")},
                                   {QStringLiteral("丙"), 1.0, QStringLiteral("0.125")},
                                   {QStringLiteral("丁"), -0.01, QStringLiteral(" 7.5 ")}});
    auto w = paired_orders(path);
    EXPECT_FALSE(w->run_import());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("以下各行不能导入，没有导入任何数据：\r\n"
                                                   "第2行：检查费小数位数过多\r\n第4行：合计金额小数位数过多"));
    EXPECT_EQ(value_of(QStringLiteral("select count(*) from wxsj")).toInt(), before);

    w->start_row_box()->setText(QStringLiteral("3"));
    w->end_row_box()->setText(QStringLiteral("3"));
    ASSERT_TRUE(w->run_import());
    w->start_row_box()->setText(QStringLiteral("5"));
    w->end_row_box()->clear();
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(rows_of(QStringLiteral("select KHXM, JCF, HJJE from wxsj where KHXM in ('乙', '丁') order by ID")),
              (QStringList{QStringLiteral("乙|12.35|100.01"), QStringLiteral("丁|-0.01|7.5")}));
}

// A workbook whose first sheet is hidden opens on its active sheet; the wizard
// chooses that one and marks the hidden one. A number its format pads with
// zeros imports as the sheet shows it.
TEST_F(ImportTest, the_wizard_chooses_the_active_sheet_and_reads_numbers_as_their_format_shows_them)
{
    // The number cells point at the two formats added to globals; the expected row shows 123 read
    // as 00123 and 5718888 as 0571-8888.
    const BiffRecords orders = {
        label_record(0, 0, QStringLiteral("单号")), label_record(0, 1, QStringLiteral("客户名称")),
        label_record(0, 2, QStringLiteral("固定电话")),
        {0x0203, at(1, 0, 16).f64(123).d}, label_record(1, 1, QStringLiteral("甲")),
        {0x0203, at(1, 2, 17).f64(5718888).d},
    };
    BiffRecords globals = number_formats({QStringLiteral("00000"), QStringLiteral("0000-0000")});
    // Makes the second sheet the active one, so the wizard must choose 工单 over the first sheet.
    globals.push_back(window_on_sheet(1));
    const QString path = home_path(QStringLiteral("hidden_first.xls"));
    ASSERT_TRUE(write_workbook_stream(
        path, workbook_book(globals, {{QStringLiteral("参数"), 1, {label_record(0, 0, QStringLiteral("x"))}},
                                      {QStringLiteral("工单"), 0, orders}})));
    auto w = std::make_unique<ImportWizardWindow>();
    w->path_box()->setText(path);
    ASSERT_TRUE(w->load_workbook(path));
    ASSERT_EQ(w->sheet_combo()->count(), 2);
    // The hidden sheet is still listed, marked with （隐藏）.
    EXPECT_EQ(w->sheet_combo()->itemText(0), QStringLiteral("参数（隐藏）"));
    EXPECT_EQ(w->sheet_combo()->currentText(), QStringLiteral("工单"));
    EXPECT_EQ(w->sheet_combo()->currentData().toInt(), 2);

    w->target_option(RepairOrders)->setChecked(true);
    ASSERT_TRUE(w->import_next_step());
    choose(w->class_combo(), QStringLiteral("在修"));
    w->auto_pair();
    ASSERT_TRUE(w->run_import());
    EXPECT_EQ(rows_of(QStringLiteral("select BH, KHXM, GDDH from wxsj where KHXM='甲'")),
              QStringList{QStringLiteral("00123|甲|0571-8888")});
}

} // namespace
