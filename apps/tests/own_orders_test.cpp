// An operator limited to his own orders (90010) is a person, his staff ID: on
// every road that lists, opens, prints, takes back or deletes repair orders he
// reaches the orders that name his ID among their repairmen, whatever name an
// order shows, and no other. An older order that names its repairmen only by
// text is his when it names him whole, Latin case and blanks exact, by his
// name as stored now (another computer may have renamed him).

#include "app_frame/data_grid.h"
#include "app_frame/operator_guard.h"
#include "app_frame/picker_search.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/print_engine.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "repair_intake/repair_order_load.h"
#include "repair_service/repair_management_window.h"
#include "statistics/all_document_routines.h"
#include "statistics/document_query.h"
#include "storage/database.h"

#include <QSet>

namespace {

// How the orders of a case name their repairmen.
enum class Naming { ById, ByTextOnly };

struct OwnOrdersCase {
    const char* what;
    const char16_t* operator_name;  // as he logs in
    const char16_t* other_name;     // the other person's name
    Naming naming;
    const char16_t* mine_names;     // WXYXM of his order
    const char16_t* theirs_names;   // WXYXM of the other's order
    // Another computer renames him to this, and gives his old name to the
    // other person, after he logged in (empty: no rename).
    const char16_t* renamed_to = u"";
};

class OwnOrders : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        register_all_document_routines();
        exec(QStringLiteral("update ztk set XS = '真' where MC = '待修'"));
        g_business_date = 46090.5;  // 2026-03-10
    }
    void TearDown() override
    {
        stop_operator_guard();
        set_print_preview_handler({});
        KorvelTest::TearDown();
    }

    static void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << sql.toStdString();
    }
    static QString add_person(const QString& name, const QString& rights)
    {
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (MC, MM, CZY, XS, XT, QX, YWY) "
                                                      "values (?, '', '真', '假', '0', ?, '真')"),
                                       {name, rights}));
        return QString::number(g_database.last_insert_id());
    }
    static QString add_order(const QString& number, const QString& ids, const QString& names)
    {
        EXPECT_TRUE(g_database.execute(
            QStringLiteral("insert into wxsj (KID, BH, RQ, SH, SHYG, HHZT, KHXM, WXYID, WXYXM, KFID, ZHID, BY2) "
                           "values ('1', ?, '2026-03-05 09:00', '3', '张三', '待修', '客户', ?, ?, '', '', 'F')"),
            {number, ids, names}));
        return QString::number(g_database.last_insert_id());
    }
};

// The rights of the operator: everything, limited to his own orders.
QString limited_rights()
{
    QString rights = full_rights_text();
    rights.replace(QStringLiteral("#90010=0#"), QStringLiteral("#90010=1#"));
    return rights;
}

TEST_F(OwnOrders, every_road_reaches_his_orders_by_staff_id_and_a_stored_name_only_whole)
{
    const OwnOrdersCase cases[] = {
        {"names differing only in Latin case", u"lee", u"Lee", Naming::ById, u"lee ", u"Lee "},
        {"names differing only in Latin case, text only", u"lee", u"Lee", Naming::ByTextOnly, u"lee ", u"Lee "},
        {"a one-character name and one beginning with it and a blank", u"李", u"李 四", Naming::ById, u"李 ",
         u"李 四 "},
        {"a one-character name and one beginning with it and a blank, text only", u"李", u"李 四",
         Naming::ByTextOnly, u"李 ", u"李四 "},
        {"a name with an inner blank", u"王 五", u"王五", Naming::ById, u"王 五 ", u"王五 "},
        {"a name with an inner blank, text only", u"王 五", u"王五", Naming::ByTextOnly, u"王 五 ", u"王五 "},
        {"renamed, his old name given to someone new", u"赵六", u"钱七", Naming::ById, u"赵六 ", u"赵六 ",
         u"赵八"},
        {"renamed, his old name given to someone new, text only", u"赵六", u"钱七", Naming::ByTextOnly, u"赵八 ",
         u"赵六 ", u"赵八"},
    };
    int n = 0;
    for (const OwnOrdersCase& c : cases) {
        SCOPED_TRACE(c.what);
        stop_operator_guard();
        const QString rights = limited_rights();
        const QString me = add_person(QString::fromUtf16(c.operator_name), rights);
        const QString other = add_person(QString::fromUtf16(c.other_name), rights);
        const bool by_id = c.naming == Naming::ById;
        const QString tag = QString::number(++n);
        const QString mine = add_order(QStringLiteral("MINE") + tag, by_id ? me + QLatin1Char(' ') : QString(),
                                       QString::fromUtf16(c.mine_names));
        const QString theirs = add_order(QStringLiteral("THEIRS") + tag, by_id ? other + QLatin1Char(' ') : QString(),
                                         QString::fromUtf16(c.theirs_names));
        // An order of a third person, and one of nobody.
        add_order(QStringLiteral("NOBODY") + tag, QString(), QString());

        g_operator_id = me;
        g_operator_name = QString::fromUtf16(c.operator_name);
        g_operator_rights = rights;
        start_operator_guard();
        const QString renamed = QString::fromUtf16(c.renamed_to);
        if (!renamed.isEmpty()) {
            const QString db = home_path(QStringLiteral("qz_data.wdb"));
            ASSERT_TRUE(execute_on_own_connection(db, QStringLiteral("update ygsj set MC=? where ID=?"), {renamed, me}));
            ASSERT_TRUE(execute_on_own_connection(db, QStringLiteral("update ygsj set MC=? where ID=?"),
                                                  {QString::fromUtf16(c.operator_name), other}));
        }
        const QSet<QString> expected{mine};
        const auto only_this_case = [&](const QStringList& ids) {
            QSet<QString> ours;
            for (const QString& id : ids)
                if (id == mine || id == theirs)
                    ours.insert(id);
            return ours;
        };

        // 维修检测's list.
        {
            RepairManagementWindow list;
            list.search_repair_orders();
            ASSERT_TRUE(wait_until_counted(&list));
            QStringList listed;
            for (int r = 1; r <= list.grid()->last_row(); ++r)
                listed << list.grid()->cell_text(r, list.grid()->last_column());
            EXPECT_EQ(only_this_case(listed), expected) << "维修检测";
        }
        // 综合单据查询's list.
        {
            DocumentQueryFilter f;
            f.from_date = QStringLiteral("2026-03-01");
            f.to_date = QStringLiteral("2026-03-31");
            const std::optional<QString> condition = build_document_query(f);
            ASSERT_TRUE(condition);
            QStringList listed;
            for (const DocumentQueryRow& row : fill_document_query(0, 500, *condition).rows)
                listed << row.texts.last().section(QLatin1Char('|'), 0, 0);
            EXPECT_EQ(only_this_case(listed), expected) << "综合单据查询";
        }
        // The complaint window's order picker.
        {
            PickerSearchInput in;
            in.list_key = QStringLiteral("ts");
            QStringList listed;
            for (const QStringList& row : run_picker_search(in).rows)
                listed << row.last();
            EXPECT_EQ(only_this_case(listed), expected) << "返修 picker";
        }
        // The order form's load.
        {
            RepairOrderForm form;
            EXPECT_EQ(load_stored_order(load_document_kind(QStringLiteral("1")), mine, form), OrderLoad::Loaded);
            RepairOrderForm other_form;
            EXPECT_NE(load_stored_order(load_document_kind(QStringLiteral("1")), theirs, other_form), OrderLoad::Loaded);
        }
        // The print.
        {
            int shown = 0;
            set_print_preview_handler([&shown](TemplateTable&) { ++shown; });
            TemplateTable table;
            prompts->shown.clear();
            EXPECT_FALSE(print_document(g_database, QStringLiteral("1"), theirs, table));
            EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
            EXPECT_EQ(shown, 0);
            EXPECT_TRUE(print_document(g_database, QStringLiteral("1"), mine, table)) << prompts->texts().join('|').toStdString();
            EXPECT_EQ(shown, 1);
            set_print_preview_handler({});
        }
        // 综合单据查询's 反审核 and 删除: the other's order stays as it is.
        {
            prompts->accept();
            EXPECT_FALSE(unaudit_document_from_query(theirs));
            EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
            prompts->accept();
            EXPECT_FALSE(delete_document_from_query(theirs, QStringLiteral("1")));
            EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你只能修改自己的单据！"));
            EXPECT_EQ(query_text(QStringLiteral("select SH from wxsj where ID=?"), {theirs}), QStringLiteral("3"));
            prompts->accept();
            EXPECT_TRUE(unaudit_document_from_query(mine)) << prompts->texts().join('|').toStdString();
            prompts->accept();
            EXPECT_TRUE(delete_document_from_query(mine, QStringLiteral("1"))) << prompts->texts().join('|').toStdString();
            EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj where ID=?"), {mine}), QStringLiteral("0"));
        }
        // Out of the way of the next case.
        exec(QStringLiteral("update ygsj set CZY='假', MC=MC||'（旧）' where ID in (?, ?)"), {me, other});
        prompts->answers.clear();
    }
}

} // namespace
