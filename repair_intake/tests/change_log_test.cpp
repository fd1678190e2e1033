/*
 * Checks the change-log text that repair_order_change_text builds by comparing a form's loaded
 * snapshot with its current fields, shown list texts and staff rows. loaded_form gives an edited
 * order whose snapshot matches its state, so the single edit each case makes is the only
 * difference. The text starts with the mode, a full-width colon and the order number entry, then
 * adds one label:{old>>new} entry for each change that is logged.
 */
#include "repair_fixture.h"

#include "repair_intake/repair_change_log.h"

namespace {

// Edited order whose snapshot matches its state; KFID is snapshotted as its shown text 总仓 rather
// than the id 1, because list boxes are compared by what they show.
RepairOrderForm loaded_form()
{
    RepairOrderForm form;
    form.mode = QStringLiteral("修改");
    form.fields = {{QStringLiteral("BH"), QStringLiteral("WX-1")},
                   {QStringLiteral("DQLB"), QStringLiteral("空调")},
                   {QStringLiteral("WGRQ"), QStringLiteral("2026-03-01 10:00")},
                   {QStringLiteral("JCF"), QStringLiteral("20")},
                   {QStringLiteral("YH"), QStringLiteral("5")},
                   {QStringLiteral("KFID"), QStringLiteral("1")}};
    form.shown = {{QStringLiteral("KFID"), QStringLiteral("总仓")}};
    form.loaded = form.fields;
    form.loaded.insert(QStringLiteral("KFID"), QStringLiteral("总仓"));
    form.staff = {{QStringLiteral("2"), QStringLiteral("李四"), QStringLiteral("10"), {}},
                  {QStringLiteral("3"), QStringLiteral("赵六"), QStringLiteral("5"), {}}};
    // The staff snapshot lists the names, then the commissions, each followed by a blank and the
    // two parts split by |; it matches staff, so the untouched form logs no staff entry.
    form.loaded_staff_text = QStringLiteral("李四 赵六 |10 5 ");
    return form;
}

} // namespace

TEST(ChangeLog, an_unchanged_order_logs_its_mode_and_number)
{
    EXPECT_EQ(repair_order_change_text(loaded_form()), QStringLiteral("修改：维修单号{WX-1}"));
    // A default form is logged as 新增, with the number as it stands and no old value.
    RepairOrderForm fresh;
    fresh.set_field("BH", QStringLiteral("WX-9"));
    EXPECT_EQ(repair_order_change_text(fresh), QStringLiteral("新增：维修单号{WX-9}"));
}

TEST(ChangeLog, changed_boxes_are_written_as_label_old_new_under_their_conditions)
{
    struct Case {
        const char* what;
        std::function<void(RepairOrderForm&)> change;
        QString logged;  // after the number entry
    };
    // An empty logged text means the change must stay out of the log. Amounts set to 0 or 0.00, 20
    // retyped as 20.00, a charge going from empty to 0.00, a date cleared to zeros and a blank
    // added inside a name are all left out. BCJS from empty to 12.00 and YH from 5 to 8 are
    // logged, and reordering the staff logs both the name list and the commission list in their
    // new order.
    const Case cases[] = {
        {"number", [](RepairOrderForm& f) { f.set_field("BH", QStringLiteral("WX-2")); }, QString()},
        {"category keeps its blanks", [](RepairOrderForm& f) { f.set_field("DQLB", QStringLiteral("冰箱")); },
         QStringLiteral("类    别:{空调>>冰箱}")},
        {"date to date", [](RepairOrderForm& f) { f.set_field("WGRQ", QStringLiteral("2026-03-02 10:00")); },
         QStringLiteral("完工时间:{2026-03-01 10:00>>2026-03-02 10:00}")},
        {"date cleared", [](RepairOrderForm& f) { f.set_field("WGRQ", QStringLiteral("0000-00-00 00:00")); },
         QString()},
        {"inspection fee to 0", [](RepairOrderForm& f) { f.set_field("JCF", QStringLiteral("0")); }, QString()},
        {"discount to 0", [](RepairOrderForm& f) { f.set_field("YH", QStringLiteral("0")); }, QString()},
        {"inspection fee to 0.00", [](RepairOrderForm& f) { f.set_field("JCF", QStringLiteral("0.00")); }, QString()},
        {"discount to 0.00", [](RepairOrderForm& f) { f.set_field("YH", QStringLiteral("0.00")); }, QString()},
        {"inspection fee as money", [](RepairOrderForm& f) { f.set_field("JCF", QStringLiteral("20.00")); }, QString()},
        {"inspection fee changed", [](RepairOrderForm& f) { f.set_field("JCF", QStringLiteral("20.50")); },
         QStringLiteral("检 查 费:{20>>20.50}")},
        {"empty charge written as money", [](RepairOrderForm& f) { f.set_field("HJJE", QStringLiteral("0.00")); },
         QString()},
        {"settled now", [](RepairOrderForm& f) { f.set_field("BCJS", QStringLiteral("12.00")); },
         QStringLiteral("本次结算:{>>12.00}")},
        {"discount changed", [](RepairOrderForm& f) { f.set_field("YH", QStringLiteral("8")); },
         QStringLiteral("优    惠:{5>>8}")},
        {"list shows its text", [](RepairOrderForm& f) { f.shown[QStringLiteral("KFID")] = QStringLiteral("分仓"); },
         QStringLiteral("库房:{总仓>>分仓}")},
        {"relabelled", [](RepairOrderForm& f) {
             // A relabelled box is logged under its label from labels, not under the built-in 类
             // 别.
             f.labels[QStringLiteral("DQLB")] = QStringLiteral("品类");
             f.set_field("DQLB", QStringLiteral("冰箱"));
         }, QStringLiteral("品类:{空调>>冰箱}")},
        {"staff reordered", [](RepairOrderForm& f) { std::swap(f.staff[0], f.staff[1]); },
         QStringLiteral("维修员姓名:{李四 赵六 >>赵六 李四 }维修员提成:{10 5 >>5 10 }")},
        {"blank inside a name", [](RepairOrderForm& f) { f.staff[0].name = QStringLiteral("李 四"); }, QString()},
    };
    for (const Case& c : cases) {
        RepairOrderForm form = loaded_form();
        c.change(form);
        // Only the number case alters the number entry itself; every other case expects {WX-1}
        // before its own entry.
        const QString number = QString::fromUtf8(c.what) == QLatin1String("number")
                                   ? QStringLiteral("维修单号{WX-1>>WX-2}")
                                   : QStringLiteral("维修单号{WX-1}");
        EXPECT_EQ(repair_order_change_text(form), QStringLiteral("修改：") + number + c.logged) << c.what;
    }
    // A new order has no staff snapshot: no repairman entries.
    RepairOrderForm fresh = loaded_form();
    fresh.loaded_staff_text.clear();
    fresh.staff.clear();
    EXPECT_EQ(repair_order_change_text(fresh), QStringLiteral("修改：维修单号{WX-1}"));
}
