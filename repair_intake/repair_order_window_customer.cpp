// The customer of the repair order form: its boxes filled from a customer or an
// earlier order, and the repair history in the side list.

#include "repair_intake/repair_order_window.h"

#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/document_rights.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace order_window_internal;

// This fills the customer boxes from a single row of wxsj (an earlier order) or khsj (a customer).
// Any other table name returns with no change. The two tables store the same facts under different
// columns: the name is KHXM or MC, the customer ID is DWID or ID, and the type is KHLX or DJ.
void RepairOrderWindow::fill_customer_fields(const QString& table, const QString& id, int appliance)
{
    const bool from_order = table == QLatin1String("wxsj");
    if (!from_order && table != QLatin1String("khsj"))
        return;
    RecordSet rs;
    // The table name is pasted into the SQL text, and the check above only lets wxsj or khsj
    // through. The ID is bound as a parameter.
    if (!rs.open(QStringLiteral("select * from %1 where ID=?").arg(table), {id})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    // If no row matches the ID, the boxes stay as they were and no message is shown.
    if (!rs.next())
        return;
    // filling_ is saved and then restored rather than cleared. A fill that runs inside another
    // fill therefore leaves the flag set for the outer one, and while it is set the change
    // handlers do not treat these texts as typing.
    const bool was = filling_;
    filling_ = true;
    edit(QStringLiteral("客户名称编辑框1"))->setText(rs.text(from_order ? "KHXM" : "MC"));
    // The customer ID goes only into the state. collect_form hands it to the engine as
    // form.customer_id.
    state_.customer_id = rs.text(from_order ? "DWID" : "ID");
    combo(QStringLiteral("组合框客户类型"))->setEditText(rs.text(from_order ? "KHLX" : "DJ"));
    edit(QStringLiteral("电话编辑框"))->setText(rs.text(QStringLiteral("GDDH")));
    edit(QStringLiteral("手机编辑框"))->setText(rs.text(QStringLiteral("YDDH")));
    combo(QStringLiteral("地址组合框"))->setEditText(rs.text(QStringLiteral("LXDZ")));
    // A customer row has no document type. The box is therefore emptied instead of keeping the
    // type of the previous order.
    combo(QStringLiteral("单据类型组合框"))->setEditText(from_order ? rs.text(QStringLiteral("DJLX")) : QString());
    // The appliance boxes are only refilled from an order row and only when appliance is 1. Any
    // other value keeps the appliance already shown.
    if (from_order && appliance == 1) {
        const auto text = [&](const char* column) { return rs.text(QLatin1String(column)); };
        edit(QStringLiteral("厂派编号编辑框"))->setText(text("CPBH"));
        edit(QStringLiteral("编辑框品牌"))->setText(text("DQPP"));
        edit(QStringLiteral("品牌号编辑框"))->setText(text("PPBH"));
        // The shown code stays in the box text, and the record ID goes into its tag. collect_form
        // reads that tag back as PPID, and LBID and XHID below work the same way.
        set_tag_of(edit(QStringLiteral("品牌号编辑框")), text("PPID"));
        edit(QStringLiteral("编辑框类别"))->setText(text("DQLB"));
        edit(QStringLiteral("类别号编辑框"))->setText(text("LBBH"));
        set_tag_of(edit(QStringLiteral("类别号编辑框")), text("LBID"));
        edit(QStringLiteral("编辑框型号"))->setText(text("DQXH"));
        edit(QStringLiteral("型号号编辑框"))->setText(text("XHBH"));
        set_tag_of(edit(QStringLiteral("型号号编辑框")), text("XHID"));
        combo(QStringLiteral("购买商店组合框"))->setEditText(text("GMSD"));
        // An empty purchase date is shown as kZeroTime, not as an empty box.
        edit(QStringLiteral("购机时间编辑框"))->setText(text("GJRQ").isEmpty() ? kZeroTime : text("GJRQ"));
        edit(QStringLiteral("发票号码编辑框"))->setText(text("FPHM"));
        edit(QStringLiteral("机号编辑框"))->setText(text("JH1"));
        edit(QStringLiteral("机号2编辑框"))->setText(text("JH2"));
        set_combo_text(combo(QStringLiteral("保修组合框")), text("BX"));
        edit(QStringLiteral("保修卡号编辑框"))->setText(text("BXKH"));
        combo(QStringLiteral("信息来源组合框"))->setEditText(text("XXLY"));
        edit(QStringLiteral("附件编辑框"))->setText(text("FJ"));
        combo(QStringLiteral("机器外观组合框1"))->setEditText(text("JQWG"));
    }
    filling_ = was;
}

// This rebuilds page 0 of the side list as the repair history with 12 columns. Column 0 is blank,
// columns 1–10 are the ten selected wxsj columns from BH to BXGZ, and column 11 is the hidden
// order ID.
void RepairOrderWindow::show_repair_history(const QString& condition, const QVariantList& values)
{
    WaitCursor wait;
    side_pages_->setTabText(0, QStringLiteral("维修历史"));
    side_list_->clear();
    side_list_->setColumnCount(12);
    side_list_->setHeaderLabels({QString(), QStringLiteral("工单编号"), QStringLiteral("客户姓名"), QStringLiteral("维修措施"),
                                 QStringLiteral("类别"), QStringLiteral("品牌"), QStringLiteral("型号"), QStringLiteral("机号1"),
                                 QStringLiteral("机号2"), QStringLiteral("维修员姓名"), QStringLiteral("报修故障"), QString()});
    // The hidden last column gets width 0.
    const int widths[] = {20, 90, 90, 90, 80, 80, 80, 80, 80, 80, 100, 0};
    for (int c = 0; c < 12; ++c)
        side_list_->setColumnWidth(c, widths[c]);
    side_list_->setColumnHidden(11, true);
    // An operator limited to his own orders sees only those in a history.
    RecordSet rs;
    // The caller's condition is wrapped in parentheses, so an OR inside it cannot loosen the
    // own-orders clause added after it. values fill the condition's placeholders.
    if (!rs.open(QStringLiteral("select ID, BH, KHXM, WXCS, DQLB, DQPP, DQXH, JH1, JH2, WXYXM, BXGZ from wxsj where (")
                     + condition + QLatin1Char(')') + own_orders_clause() + QStringLiteral(" limit 1000"),
                 values)) {
        // If the query fails, the list is left empty under its new headers.
        show_db_error(QStringLiteral("wxsj"), QString());
        return;
    }
    QList<QTreeWidgetItem*> items;
    // Reserving 1000 items matches the query's limit.
    items.reserve(1000);
    while (rs.next()) {
        QStringList texts;
        texts.reserve(12);
        // Select column c lands in list column c for c from 1 to 10. The ID from select column 0
        // is stored twice: as the hidden last column and as column 0's UserRole data.
        texts.append(QString());
        for (int c = 1; c <= 10; ++c)
            texts.append(rs.text(c));
        const QString id = rs.text(0);
        texts.append(id);
        auto* item = new QTreeWidgetItem(texts);
        item->setData(0, Qt::UserRole, id);
        items.append(item);
    }
    // All rows are added in a single call after the loop, not one at a time.
    side_list_->addTopLevelItems(items);
}
