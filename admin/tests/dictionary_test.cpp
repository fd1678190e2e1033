/*
 * Tests the window that edits the jcxx entries of one category code (LBBM). The window has a fixed
 * grid of categories and an entries grid that is filled for the current code. Each test queues
 * answers on `prompts` before calling run_dictionary_toolbar. It then compares what the database
 * holds (entry_names) with what the entries grid shows (listed). The operator's rights are read
 * from g_operator_rights, which the new-entry test sets and then clears so later tests start
 * without them.
 */
#include "admin/dictionary_window.h"
#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"

namespace {

// Rows come back in ID order, which is insertion order, so a test can check that new entries come
// last. A category with no rows gives an empty list. A failed open is recorded as a test failure
// but still returns an empty list.
QStringList entry_names(const QString& code)
{
    RecordSet rs;
    EXPECT_TRUE(rs.open(QStringLiteral("select MC from jcxx where LBBM=? order by ID"), {code}));
    QStringList out;
    while (rs.next())
        out << rs.text(0);
    return out;
}

// Starts at row 1 because row 0 of the entries grid holds the category title (checked at 43), so
// the result lines up with entry_names.
QStringList listed(const DictionaryWindow& w)
{
    QStringList out;
    for (int r = 1; r <= w.entries()->last_row(); ++r)
        out << w.entries()->cell_text(r, 0);
    return out;
}

using DictionaryTest = KorvelTest;

TEST_F(DictionaryTest, seventeen_fixed_categories_and_the_tag_chooses_one)
{
    DictionaryWindow first;
    EXPECT_EQ(first.windowTitle(), QStringLiteral("枚举设置"));
    DataGrid* categories = first.categories();
    EXPECT_EQ(categories->cell_text(0, 0), QStringLiteral(" ★数据字典分类★"));
    // Row 0 is the ★ title, so a last row of 17 means exactly seventeen category rows.
    ASSERT_EQ(categories->last_row(), 17);
    EXPECT_EQ(categories->cell_text(1, 0), QStringLiteral("  客户类型"));
    EXPECT_EQ(categories->cell_text(10, 1), QStringLiteral("2030"));
    EXPECT_EQ(categories->cell_text(17, 0), QStringLiteral("  支付方式"));
    // The code column has zero width: codes stay hidden on screen but can still be read through
    // cell_text.
    EXPECT_EQ(categories->column_width(1), 0);
    // With no tag, the first category, 2010, is current.
    EXPECT_EQ(first.current_code(), QStringLiteral("2010"));
    EXPECT_EQ(listed(first), (QStringList{QStringLiteral("客户"), QStringLiteral("个人"), QStringLiteral("单位")}));
    EXPECT_EQ(first.entries()->cell_text(0, 0), QStringLiteral("  客户类型"));

    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into jcxx (MC, LBBM) values ('现金', '3040'), ('转账', '3040')")));
    // Each pair is the tag given to the constructor and the code expected. The unknown tag 9999
    // and the empty tag both fall back to 2010, and the grid must match that code's rows.
    const std::pair<const char*, const char*> cases[] = {{"3040", "3040"}, {"9999", "2010"}, {"", "2010"}};
    for (const auto& [tag, code] : cases) {
        DictionaryWindow w(QString::fromLatin1(tag));
        EXPECT_EQ(w.current_code(), QLatin1String(code)) << tag;
        EXPECT_EQ(listed(w), entry_names(QString::fromLatin1(code))) << tag;
    }
}

TEST_F(DictionaryTest, new_entries_come_last_exactly_as_typed_and_duplicates_are_accepted)
{
    DictionaryWindow w(QStringLiteral("2045"));
    // A new entry asks 数据字典 however the window was opened.
    g_operator_rights = QStringLiteral("#5121=0#");
    prompts->accept(QStringLiteral("无权"));
    w.run_dictionary_toolbar(QStringLiteral("新增"));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
    // Drops the queued "无权" answer that the refusal never consumed, so it cannot answer a later
    // prompt.
    prompts->answers.clear();
    EXPECT_TRUE(entry_names(QStringLiteral("2045")).isEmpty());
    g_operator_rights = QStringLiteral("#5121=1#");
    // The names contain a quote, a percent sign, an underscore, a character outside the BMP and a
    // repeat of the first name. All five must be stored verbatim, in order.
    const QStringList names{QStringLiteral("国美'北店'"), QStringLiteral("100%电器"), QStringLiteral("苏_宁"),
                            QStringLiteral("家电城😀"), QStringLiteral("国美'北店'")};
    for (const QString& name : names) {
        prompts->accept(name);
        w.run_dictionary_toolbar(QStringLiteral("新增"));
    }
    // A cancelled prompt adds nothing. An accepted empty name is refused with 保存失败！. Neither
    // changes the five names checked at 76.
    prompts->reject();
    w.run_dictionary_toolbar(QStringLiteral("新增"));
    prompts->accept(QString());
    w.run_dictionary_toolbar(QStringLiteral("新增"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存失败！"));
    EXPECT_EQ(entry_names(QStringLiteral("2045")), names);
    EXPECT_EQ(listed(w), names);
    g_operator_rights.clear();
}

TEST_F(DictionaryTest, rename_changes_the_entry_only_and_delete_asks_first)
{
    // Clears the category so that it holds exactly the two rows inserted next.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from jcxx where LBBM='3045'")));  // the shipped entries
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into jcxx (MC, LBBM) values ('上门', '3045'), ('送修', '3045')")));
    // An order that uses 上门 as its KHLX; renaming the entry must leave this text untouched
    // (checked at 96).
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH, KHLX) values ('1', 'WX1', '上门')")));
    DictionaryWindow w(QStringLiteral("3045"));
    // Row 1 is the first entry, because row 0 is the title.
    w.entries()->setCurrentCell(1, 0);
    prompts->accept(QStringLiteral("上门服务'快'"));
    w.run_dictionary_toolbar(QStringLiteral("修改"));
    // The rename prompt opens with the current name.
    EXPECT_EQ(prompts->shown.back().initial, QStringLiteral("上门"));
    EXPECT_EQ(entry_names(QStringLiteral("3045")), (QStringList{QStringLiteral("上门服务'快'"), QStringLiteral("送修")}));
    EXPECT_EQ(listed(w), entry_names(QStringLiteral("3045")));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select KHLX from wxsj where BH='WX1'")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("上门"));

    w.entries()->setCurrentCell(1, 0);
    // A name of only spaces is refused like an empty one, and the entry keeps its name.
    prompts->accept(QStringLiteral("  "));
    w.run_dictionary_toolbar(QStringLiteral("修改"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存失败！"));

    w.entries()->setCurrentCell(2, 0);
    // Delete asks first; rejecting the question keeps both rows (107).
    prompts->reject();
    w.run_dictionary_toolbar(QStringLiteral("删除"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("是否确认删除数据？"));
    EXPECT_EQ(entry_names(QStringLiteral("3045")).size(), 2);
    prompts->accept();
    w.run_dictionary_toolbar(QStringLiteral("删除"));
    EXPECT_EQ(entry_names(QStringLiteral("3045")), QStringList{QStringLiteral("上门服务'快'")});
    EXPECT_EQ(listed(w), QStringList{QStringLiteral("上门服务'快'")});
}

TEST_F(DictionaryTest, with_the_title_row_current_the_toolbar_changes_nothing)
{
    DictionaryWindow w;
    // An entry is made current before the category title, so only the empty code can keep the
    // actions from acting on it.
    w.entries()->setCurrentCell(1, 0);
    w.categories()->setCurrentCell(0, 0);
    ASSERT_TRUE(w.current_code().isEmpty());
    for (const char16_t* button : {u"新增", u"修改", u"删除"})
        w.run_dictionary_toolbar(QString::fromUtf16(button));  // an unexpected prompt would fail the test
    // No answers are queued, so any prompt would be recorded here; the toolbar must show none.
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_EQ(listed(w), (QStringList{QStringLiteral("客户"), QStringLiteral("个人"), QStringLiteral("单位")}));
    EXPECT_EQ(entry_names(QStringLiteral("2010")), (QStringList{QStringLiteral("客户"), QStringLiteral("个人"), QStringLiteral("单位")}));
}

} // namespace
