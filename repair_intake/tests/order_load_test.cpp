/*
 * Tests how a stored order is loaded into RepairOrderForm and the parsing helpers the load relies
 * on. It also covers caller-number splitting, the state moves caused by time boxes, the order
 * states left under operator rights, and decide_order_locks, which turns an OrderLockInput and a
 * rights predicate into enabled controls, pages and flags. LoadOrder's stored writes a raw wxsj
 * row with bound values and returns its ID, and load reads it back for kind 1, expecting Loaded.
 * The CallerNumber and OrderLocks tests run without the fixture and pass rights as a lambda over
 * granted codes.
 */
#include "repair_fixture.h"

#include "app_frame/session.h"
#include "repair_intake/repair_order_load.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

// Fixture whose helpers write orders straight into wxsj and read them back through
// load_stored_order.
class LoadOrder : public RepairTest {
protected:
    // A stored order written straight into wxsj, with the given columns.
    QString stored(const QList<QPair<QString, QString>>& columns, const QString& kind = QStringLiteral("1"))
    {
        // KID always leads, set to the kind. Each given column adds a placeholder so its value is
        // bound, and the new row's ID is returned as text.
        QStringList names{QStringLiteral("KID")};
        QVariantList values{kind};
        QStringList marks{QStringLiteral("?")};
        for (const auto& [c, v] : columns) {
            names.append(c);
            values.append(v);
            marks.append(QStringLiteral("?"));
        }
        exec(QStringLiteral("insert into wxsj (%1) values (%2)").arg(names.join(','), marks.join(',')), values);
        return QString::number(g_database.last_insert_id());
    }
    RepairOrderForm load(const QString& id)
    {
        RepairOrderForm form;
        // Every load here must succeed for kind 1. A wrong kind or ID fails this expectation and
        // returns the untouched form.
        EXPECT_EQ(load_stored_order(load_document_kind(QStringLiteral("1")), id, form), OrderLoad::Loaded);
        return form;
    }
};

TEST_F(LoadOrder, a_saved_order_comes_back_as_the_form_that_saved_it)
{
    const QString part = add_part(QStringLiteral("A1"));
    RepairOrderForm form = parts_form();
    form.parts = {part_row(part, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("15"))};
    form.staff = {{kRepairman, QStringLiteral("李四"), QStringLiteral("12.5"), QStringLiteral("3")}};
    form.other_fees = {{QStringLiteral("上门费"), QStringLiteral("20")}};
    form.parameters = {{QStringLiteral("功率"), QStringLiteral("1500W")}};
    // The partner is set by its ID. After loading, field keeps the ID while shown carries the
    // partner's name.
    form.set_field("JSDWID", kPartner);
    ASSERT_TRUE(save_repair_order(form));

    const RepairOrderForm back = load(form.order_id);
    EXPECT_EQ(back.mode, QStringLiteral("修改"));
    EXPECT_EQ(back.field("KHXM"), QStringLiteral("王小明"));
    // loaded keeps values as read, such as the staff name in YJYGID, while shown holds display
    // names of ID columns such as KFID.
    EXPECT_EQ(back.loaded.value(QStringLiteral("KHXM")), QStringLiteral("王小明"));
    EXPECT_EQ(back.field("KFID"), kWarehouse);
    EXPECT_EQ(back.shown.value(QStringLiteral("KFID")), QStringLiteral("总仓"));
    EXPECT_EQ(back.loaded.value(QStringLiteral("YJYGID")), QStringLiteral("李四"));
    EXPECT_EQ(back.shown.value(QStringLiteral("JSDWID")), QStringLiteral("华联电器"));
    EXPECT_EQ(back.field("ZHID"), QStringLiteral("-1"));
    EXPECT_EQ(back.customer_id, form.customer_id);
    EXPECT_EQ(back.audit_state, QStringLiteral("2"));
    ASSERT_EQ(back.staff.size(), 1);
    EXPECT_EQ(back.staff[0].name, QStringLiteral("李四"));
    EXPECT_EQ(back.staff[0].commission, QStringLiteral("12.5"));
    // The staff as stored: each name followed by a space, then a bar, then each commission
    // followed by a space.
    EXPECT_EQ(back.loaded_staff_text, QStringLiteral("李四 |12.5 "));
    ASSERT_EQ(back.other_fees.size(), 1);
    EXPECT_EQ(back.other_fees[0].name, QStringLiteral("上门费"));
    ASSERT_EQ(back.parts.size(), 1);
    EXPECT_EQ(back.parts[0].part_id, part);
    EXPECT_EQ(back.parts[0].cell("BH"), QStringLiteral("A1"));
    // Quantity 2 at 15 gives an amount of 30.
    EXPECT_EQ(text_to_number(back.parts[0].cell("JE")), 30);
    EXPECT_EQ(back.parameters, form.parameters);

    // Saved again as loaded: nothing is reported changed.
    RepairOrderForm again = back;
    ASSERT_TRUE(save_repair_order(again));
    // Still one row of kind 1, so the second save updated the loaded order in place.
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 1);
}

TEST_F(LoadOrder, stored_lists_parameters_and_discount_read_as_the_form_shows_them)
{
    // Lists are stored space-separated with a trailing space, and parameters as name|value pairs.
    // Two staff IDs and names but one commission leave the second staff row with an empty
    // commission.
    const QString id = stored({{QStringLiteral("WXYID"), QStringLiteral("2 5 ")},
                               {QStringLiteral("WXYXM"), QStringLiteral("李四 赵六 ")},
                               {QStringLiteral("WXYTC"), QStringLiteral("10 ")},
                               {QStringLiteral("DQCS"), QStringLiteral("功率|1500W|容量|")},
                               {QStringLiteral("PDRQ"), QString()},
                               {QStringLiteral("HHZT"), QStringLiteral("在修")}});
    // A fee row of account 231 for this order holds -8.5, and it loads as a discount YH of 8.5.
    exec("insert into djfygl (DJID, KID, ZHID, JE) values (?, '1', '231', '-8.5')", {id});
    RepairOrderForm form = load(id);
    ASSERT_EQ(form.staff.size(), 2);  // trailing blanks make no extra row
    EXPECT_EQ(form.staff[1].name, QStringLiteral("赵六"));
    EXPECT_EQ(form.staff[1].commission, QString());
    EXPECT_EQ(form.loaded_staff_text, QStringLiteral("李四 赵六 |10 "));
    EXPECT_EQ(form.parameters, (QList<QPair<QString, QString>>{{QStringLiteral("功率"), QStringLiteral("1500W")},
                                                               {QStringLiteral("容量"), QString()}}));
    EXPECT_EQ(form.field("YH"), QStringLiteral("8.5"));
    EXPECT_FALSE(form.shown.contains(QStringLiteral("MDID")));  // not dispatched to a store

    const QString plain = stored({});
    // An order with no such fee row has a discount of 0 and no staff text.
    EXPECT_EQ(load(plain).field("YH"), QStringLiteral("0"));
    EXPECT_EQ(load(plain).loaded_staff_text, QString());
}

TEST_F(LoadOrder, parameters_keep_an_empty_last_value_and_drop_an_odd_member)
{
    using Pairs = QList<QPair<QString, QString>>;
    // A trailing bar keeps an empty value for the last name, and a name with no bar after it is
    // dropped. Values lose both ASCII and full-width spaces, and an empty text gives no pairs.
    EXPECT_EQ(stored_parameters(QStringLiteral("a|1|b|")), (Pairs{{"a", "1"}, {"b", ""}}));
    EXPECT_EQ(stored_parameters(QStringLiteral("a|1|b")), (Pairs{{"a", "1"}}));
    EXPECT_EQ(stored_parameters(QStringLiteral("a| 1　")), (Pairs{{"a", "1"}}));
    EXPECT_EQ(stored_parameters(QString()), Pairs{});
}

TEST_F(LoadOrder, an_order_of_another_kind_or_a_missing_one_is_not_loaded)
{
    const QString other = stored({{QStringLiteral("BH"), QStringLiteral("X-1")}}, QStringLiteral("2"));
    RepairOrderForm form;
    form.set_field("KHXM", QStringLiteral("留着"));
    // Asked for as kind 1, the kind-2 order is Missing, and the form keeps the field it already
    // held.
    EXPECT_EQ(load_stored_order(load_document_kind(QStringLiteral("1")), other, form), OrderLoad::Missing);
    EXPECT_EQ(form.field("KHXM"), QStringLiteral("留着"));
    // Found by number only within the kind.
    EXPECT_EQ(find_order_id_by_number(QStringLiteral("1"), QStringLiteral("X-1")), QString());
    const QString mine = stored({{QStringLiteral("BH"), QStringLiteral("W-1")}});
    EXPECT_EQ(find_order_id_by_number(QStringLiteral("1"), QStringLiteral("W-1")), mine);
    // A second W-1 of the same kind makes the number ambiguous.
    stored({{QStringLiteral("BH"), QStringLiteral("W-1")}});
    EXPECT_EQ(find_order_id_by_number(QStringLiteral("1"), QStringLiteral("W-1")), QString());  // not unique
    EXPECT_EQ(find_order_id_by_number(QStringLiteral("1"), QStringLiteral("W-1' or '1'='1")), QString());
}

TEST_F(LoadOrder, fee_subjects_are_the_shared_ones_plus_those_of_the_brand)
{
    const auto ids = [](const QList<OrderFeeRow>& rows) {
        QStringList list;
        for (const OrderFeeRow& r : rows)
            list.append(r.subject_id);
        return list;
    };
    // No brand, or brand 0, gives only the shared subject; brand 7 adds its own after it.
    EXPECT_EQ(ids(fee_subject_rows(QString())), QStringList{kSubjectA});
    EXPECT_EQ(ids(fee_subject_rows(QStringLiteral("0"))), QStringList{kSubjectA});
    EXPECT_EQ(ids(fee_subject_rows(QStringLiteral("7"))), (QStringList{kSubjectA, kSubjectB}));
}

// Caller texts start with '-'. Spaces and hyphens among the digits are dropped, and eleven digits
// make a mobile. Any other count goes to the phone with leading zeros kept, and no digits leave
// both empty.
TEST(CallerNumber, digits_keep_their_zeros_and_eleven_make_a_mobile)
{
    const struct {
        const char* text;
        const char* mobile;
        const char* phone;
    } cases[] = {
        {"-13800001111", "13800001111", ""},
        {"-012345678901", "", "012345678901"},
        {"-01234567", "", "01234567"},
        {"-88886666", "", "88886666"},
        {"-", "", ""},
        {"-138 0000-1111", "13800001111", ""},
    };
    for (const auto& c : cases) {
        const CallerNumber n = split_caller_number(QString::fromUtf8(c.text));
        EXPECT_EQ(n.mobile, QString::fromUtf8(c.mobile)) << c.text;
        EXPECT_EQ(n.phone, QString::fromUtf8(c.phone)) << c.text;
    }
}

TEST_F(LoadOrder, a_time_box_moves_the_state_only_forward_and_only_to_a_listed_state)
{
    const QStringList all{QStringLiteral("待修"), QStringLiteral("在修"), QStringLiteral("已完工"),
                          QStringLiteral("已发件"), QStringLiteral("取消")};
    const QString when = QStringLiteral("2026-03-05 10:00");
    // The result is an index into the list: a time in PGRQ moves state 0 to 1, and a time in WGRQ
    // moves 1 to 2.
    EXPECT_EQ(status_from_date_field(QStringLiteral("PGRQ"), when, all, 0), 1);
    EXPECT_EQ(status_from_date_field(QStringLiteral("WGRQ"), when, all, 1), 2);
    EXPECT_EQ(status_from_date_field(QStringLiteral("PGRQ"), when, all, 2), 2);  // never back
    // An all-zero time counts as no time.
    EXPECT_EQ(status_from_date_field(QStringLiteral("WGRQ"), QStringLiteral("0000-00-00 00:00"), all, 0), 0);
    // A time in RQ moves no state.
    EXPECT_EQ(status_from_date_field(QStringLiteral("RQ"), when, all, 0), 0);
    const QStringList without_done{QStringLiteral("待修"), QStringLiteral("在修")};
    // With no 已完工 in the list, WGRQ has no state to move to, and the index stays 0.
    EXPECT_EQ(status_from_date_field(QStringLiteral("WGRQ"), when, without_done, 0), 0);
    // An empty list with no current state returns -1.
    EXPECT_EQ(status_from_date_field(QStringLiteral("PGRQ"), when, QStringList{}, -1), -1);
}

TEST_F(LoadOrder, refused_states_are_not_offered)
{
    QStringList ids;
    // ids receives the state IDs in the order of the returned names, so ids[0] pairs with all[0].
    const QStringList all = permitted_order_states(&ids);
    ASSERT_GE(all.size(), 2);
    // The first state refused, the others ticked.
    g_operator_rights = QStringLiteral("#917") + ids[0] + QStringLiteral("=0#");
    for (const QString& id : ids.mid(1))
        g_operator_rights += QStringLiteral("917") + id + QStringLiteral("=1#");
    EXPECT_EQ(permitted_order_states(), all.mid(1));
    QString refused;
    for (const QString& id : ids)
        refused += QStringLiteral("#917") + id + QStringLiteral("=0");
    g_operator_rights = refused + QLatin1Char('#');
    EXPECT_TRUE(permitted_order_states().isEmpty());
    // Cleared so later tests run without this rights text.
    g_operator_rights.clear();
}

// --- rights and locks

namespace {

std::function<bool(const QString&)> rights(const QStringList& granted)
{
    // The predicate grants exactly the listed codes and no others.
    return [granted](const QString& code) { return granted.contains(code); };
}

// The codes granted when a test wants an operator holding every right it checks.
const QStringList kAll{"21010", "21011", "21012", "21013", "21014", "21019", "2106", "2109", "21021", "21017", "21022"};

} // namespace

TEST(OrderLocks, pages_open_by_right_and_the_first_open_page_is_shown)
{
    // No rights shows the parameters page, 21012 the parts page, and 21019 settlement. 21014 with
    // 21019 shows dispatch rather than settlement, and 21011 alone leaves no page current.
    const struct {
        QStringList granted;
        int page;
    } cases[] = {
        {{}, PageParameters},
        {{"21012"}, PageParts},
        {{"21019"}, PageSettlement},
        {{"21014", "21019"}, PageDispatch},
        {{"21011"}, -1},
    };
    for (const auto& c : cases) {
        const OrderLocks locks = decide_order_locks({}, rights(c.granted));
        EXPECT_EQ(locks.current_page, c.page) << c.granted.join(',').toStdString();
        // The parameters page is enabled whatever rights are given.
        EXPECT_TRUE(locks.page_enabled[PageParameters]);
    }
}

TEST(OrderLocks, an_audited_order_freezes_and_an_open_one_after_it_stays_closed_on_the_store_boxes)
{
    OrderLockInput audited;
    audited.audited = true;
    audited.tag = QStringLiteral("修改");
    const OrderLocks frozen = decide_order_locks(audited, rights(kAll));
    for (const QString& name : order_lock_list())
        EXPECT_FALSE(frozen.enabled.value(name, true)) << name.toStdString();
    EXPECT_FALSE(frozen.shortage_request);
    EXPECT_EQ(frozen.parts, PartsInput::None);
    EXPECT_FALSE(frozen.other_fees_editable);

    const OrderLocks open = decide_order_locks({}, rights(kAll));
    // For an open order the three store boxes are absent from the map, so deciding locks never
    // reopens them.
    for (const char16_t* name : {u"接单组合框", u"派单时间编辑框", u"接单时间编辑框"})
        EXPECT_FALSE(open.enabled.contains(QString::fromUtf16(name)));
    EXPECT_TRUE(open.enabled.value(QStringLiteral("客户名称编辑框1")));
    EXPECT_TRUE(open.shortage_request);
    EXPECT_EQ(open.parts, PartsInput::Lines);
}

// The last state-box case keeps every code of kAll but 21017, since the lookahead rejects only
// that exact text; without 21017 a finish time no longer closes the box.
TEST(OrderLocks, rights_and_settings_close_their_controls)
{
    const struct {
        QStringList granted;
        OrderLockInput input;
        const char16_t* control;
        bool enabled;
    } cases[] = {
        {kAll, {}, u"服务人员高级表格", true},
        {{"2109"}, {}, u"服务人员高级表格", false},
        {{"21010"}, {}, u"客户名称编辑框1", false},  // no 2109: intake closed
        {kAll, {}, u"选择框_自动提成", true},
        {{"2109"}, {}, u"选择框_自动提成", false},
        {kAll, {.handler_locked = true}, u"经手人组合框", false},
        {kAll, {}, u"经手人组合框", true},
        {kAll, {.finish_time = "2026-03-05 10:00"}, u"工单状态组合框", false},
        {kAll, {.finish_time = "0000-00-00 00:00"}, u"工单状态组合框", true},
        {QStringList(kAll).filter(QRegularExpression("^(?!21017$)")), {.finish_time = "2026-03-05 10:00"},
         u"工单状态组合框", true},
        {kAll, {.batch_settled = true}, u"往来单位组合框", false},
        {kAll, {.batch_settled = true}, u"高级表格_合计", false},
    };
    for (const auto& c : cases) {
        const OrderLocks locks = decide_order_locks(c.input, rights(c.granted));
        // A control absent from the map counts as enabled.
        EXPECT_EQ(locks.enabled.value(QString::fromUtf16(c.control), true), c.enabled)
            << QString::fromUtf16(c.control).toStdString() << " " << c.granted.join(',').toStdString();
    }
    OrderLockInput finished;
    finished.finish_time = QStringLiteral("2026-03-05 10:00");
    // A finish time also stops part input.
    EXPECT_EQ(decide_order_locks(finished, rights(kAll)).parts, PartsInput::None);
}

TEST(OrderLocks, a_saved_customer_locks_the_name_and_without_21022_the_phones)
{
    OrderLockInput input;
    input.customer_id = QStringLiteral("4");
    input.tag = QStringLiteral("新增");
    // A new order keeps the name open even with a customer ID.
    EXPECT_FALSE(decide_order_locks(input, rights({})).customer_name_locked);

    input.tag = QStringLiteral("修改");
    // Changing an order with a saved customer locks the name. Without 21022 the phones are locked
    // too, and the picker and customer edit are off.
    const OrderLocks without = decide_order_locks(input, rights({}));
    EXPECT_TRUE(without.customer_name_locked);
    EXPECT_TRUE(without.phones_locked);
    EXPECT_FALSE(without.customer_picker_visible);
    EXPECT_FALSE(without.customer_edit_enabled);

    // 21022 frees the phones, picker and edit, but the name stays locked.
    const OrderLocks with = decide_order_locks(input, rights({"21022"}));
    EXPECT_TRUE(with.customer_name_locked);
    EXPECT_FALSE(with.phones_locked);
    EXPECT_TRUE(with.customer_picker_visible);
    EXPECT_TRUE(with.customer_edit_enabled);
}
