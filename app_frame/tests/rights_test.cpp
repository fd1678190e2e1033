#include "app_frame/main_menu.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "support/test_support.h"

namespace {

struct RightCase {
    const char* code;
    const char* rights;
    bool granted;
};

class RightsTest : public KorvelTest {};

TEST_F(RightsTest, check_right_compares_whole_codes)
{
    const RightCase cases[] = {
        {"9131", "#9131=0#", false},             // family code refused by its own entry
        {"9131", "", true},                      // family code granted by default
        {"5224", "#5224=1#", true},
        {"5224", "#5224=0#", false},
        {"5224", "", false},                     // other codes need their entry
        {"5224", "#5224=0#5224=1#", true},       // a code may occur twice
        {"913108", "#9131=1#", true},
        {"913108", "#913108=0#", false},
        {"12", "#112=1#", false},                // the tail of a longer code grants nothing
        {"3101", "#913101=1#", false},
        {"1", "#1121=1#", false},
        {"1121", "#91121=1#", false},
        {"9111", "#99111=0#", true},             // nor does it refuse a family code
        {"913", "#9131=0#", false},              // the group is no member the text carries
        {"91", "", false},                       // shorter than a family prefix
        {"", "", false},
    };
    for (const RightCase& c : cases)
        EXPECT_EQ(check_right(QString::fromUtf8(c.code), false, QString::fromUtf8(c.rights)), c.granted)
            << c.code << " against " << c.rights;
    EXPECT_TRUE(prompts->shown.empty());
}

// A family code the text does not carry (a warehouse, account or kind added
// after the rights were saved) goes with the family: granted while the text
// refuses nothing of it, refused once any member or the group is refused.
TEST_F(RightsTest, family_code_not_carried_follows_the_family)
{
    const RightCase cases[] = {
        {"9112", "#911=1#9111=1#", true},          // given the whole family
        {"9112", "#911=1#9111=1#9113=0#", false},  // one member refused
        {"9112", "#911=0#9111=1#", false},         // the group refused
        {"9112", "#911=0#9112=1#", true},          // ticked since
        {"9112", "#9112=0#", false},
        {"91270", "#911=0#9111=0#", true},         // another family's refusal says nothing
        {"91270", "#912=1#91283=0#", false},
        {"9138", "#913=1#9131=1#913101=0#", false},  // kinds and their actions are one family
        {"9179", "#917=1#9171=1#", true},
        {"9179", "#9171=0#", false},
        {"9145", "#91450=0#", false},              // a longer code of the family refused
        {"9145", "#9=0#1=0#", true},
        {"9112", "", true},                        // an empty text keeps all
    };
    for (const RightCase& c : cases)
        EXPECT_EQ(check_right(QString::fromUtf8(c.code), false, QString::fromUtf8(c.rights)), c.granted)
            << c.code << " against " << c.rights;
}

TEST_F(RightsTest, full_rights_text_grants_what_it_lists)
{
    const QString& full = full_rights_text();
    EXPECT_EQ(full.size(), 1721);
    EXPECT_EQ(full.count(QLatin1Char('=')), 209);
    EXPECT_TRUE(full.startsWith(QStringLiteral("#1=1#1121=1#")));
    EXPECT_TRUE(full.contains(QStringLiteral("#9131=1#913101=1#913102=1#913103=1#913104=1#913105=1#913106=1#913107=1#")));
    EXPECT_TRUE(full.endsWith(QStringLiteral("#4171=1#21022=1#")));

    const RightCase cases[] = {
        {"1", "", true},      {"1121", "", true},  {"1161", "", true},   {"5201", "", true},
        {"899108", "", true}, {"913108", "", true}, {"913807", "", true}, {"21017", "", false},
        {"21018", "", false}, {"90010", "", false}, {"90011", "", false}, {"2106", "", false},
    };
    for (const RightCase& c : cases)
        EXPECT_EQ(check_right(QString::fromUtf8(c.code), false, full), c.granted) << c.code;
}

// Every code the rights editor offers names one right only: the shipped kinds,
// warehouses, accounts, part classes and states included.
TEST_F(RightsTest, shipped_rights_tree_has_no_duplicate_code)
{
    // The shipped database has no warehouse, part class or order state yet: one each.
    for (const char* sql : {"insert into kfsj (ID, BH, MC) values (31, '001', '总仓')",
                            "insert into sysinfo (BH, MC) values ('9998', '电子件')",
                            "insert into ztk (ID, MC) values (7, '待修')"})
        ASSERT_TRUE(g_database.execute(QString::fromUtf8(sql)));
    const QList<RightsTreeEntry> tree = rights_tree();
    QHash<QString, QString> seen;
    QSet<QString> groups;
    for (const RightsTreeEntry& e : tree) {
        EXPECT_FALSE(seen.contains(e.code)) << e.code.toStdString() << " is both " << seen.value(e.code).toStdString()
                                             << " and " << e.label.toStdString();
        seen.insert(e.code, e.label);
        if (e.parent.isEmpty())
            groups.insert(e.code);
        else
            EXPECT_TRUE(seen.contains(e.parent)) << e.code.toStdString() << " stands under an unknown row";
    }
    EXPECT_EQ(groups, (QSet<QString>{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                     QStringLiteral("5"), QStringLiteral("900"), QStringLiteral("911"),
                                     QStringLiteral("912"), QStringLiteral("913"), QStringLiteral("914"),
                                     QStringLiteral("917")}));
    // The enabled shipped kinds with their seven actions, and rows of every family.
    EXPECT_EQ(seen.value(QStringLiteral("9131")), QStringLiteral("接机登记"));
    EXPECT_EQ(seen.value(QStringLiteral("913107")), QStringLiteral("样式设计"));
    EXPECT_EQ(seen.value(QStringLiteral("9133904")), QStringLiteral("审核"));
    EXPECT_EQ(seen.value(QStringLiteral("91131")), QStringLiteral("总仓"));
    EXPECT_EQ(seen.value(QStringLiteral("9177")), QStringLiteral("待修"));
    for (const char* family : {"911", "912", "914", "917"})
        EXPECT_TRUE(std::any_of(tree.begin(), tree.end(), [&](const RightsTreeEntry& e) {
            return e.parent == QLatin1String(family);
        })) << family << " has no rows";

    // Any kind the editor may add (IDs up to 99) keeps the codes apart.
    QSet<QString> kind_codes;
    for (int kind = 1; kind <= kHighestDocumentKindId; ++kind)
        for (int action = 0; action <= 7; ++action) {
            const QString code = QStringLiteral("913") + QString::number(kind)
                                 + (action ? QStringLiteral("0") + QString::number(action) : QString());
            EXPECT_FALSE(kind_codes.contains(code)) << code.toStdString();
            kind_codes.insert(code);
        }
}

TEST_F(RightsTest, refusal_shows_message_only_when_asked)
{
    g_operator_rights = QStringLiteral("#5224=1#2111=0#");
    EXPECT_TRUE(check_right(QStringLiteral("5224"), true));
    EXPECT_FALSE(check_right(QStringLiteral("2111")));
    EXPECT_TRUE(prompts->shown.empty());

    EXPECT_FALSE(check_right(QStringLiteral("2111"), true));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    EXPECT_TRUE(prompts->shown.back().title.isEmpty());
    EXPECT_EQ(prompts->shown.back().icon, PromptIcon::None);
}

} // namespace

// Each command of the menus, the toolbar and the rolling menu checks a code that
// a box of the rights editor sets: a code no box sets would be refused to every
// operator but system persons (or, in a family, granted to all).
TEST_F(RightsTest, every_menu_toolbar_and_rolling_menu_code_is_a_box_of_the_rights_tree)
{
    QSet<QString> boxes;
    for (const RightsTreeEntry& e : rights_tree())
        boxes.insert(e.code);
    QStringList codes;
    for (const MenuItem& item : main_menu_items())
        if (item.code)
            codes << QString::fromLatin1(item.code);
    for (const ToolbarButton& button : main_toolbar_buttons())
        if (button.code)
            codes << QString::fromLatin1(button.code);
    for (const RollingGroup& group : rolling_menu_groups())
        for (const RollingItem& item : group.items)
            codes << QString::fromLatin1(item.code);
    ASSERT_GT(codes.size(), 40);
    for (const QString& code : codes)
        EXPECT_TRUE(boxes.contains(code)) << code.toStdString();
    // The action boxes of a document kind are the codes kind_action_right names.
    EXPECT_EQ(kind_action_right(QStringLiteral("1"), KindAction::Print), QStringLiteral("913106"));
    EXPECT_EQ(kind_action_right(QStringLiteral("14"), KindAction::Design), QStringLiteral("9131407"));
    for (const QString& code : {QStringLiteral("913106"), QStringLiteral("913107"), QStringLiteral("9131407")})
        EXPECT_TRUE(boxes.contains(code)) << code.toStdString();
}
