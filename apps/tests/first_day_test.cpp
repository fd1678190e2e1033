// A new shop's first day on the shipped database, with the program's own
// window registry: the master data a document needs, one document of every
// enabled kind saved and audited, and the windows a newcomer meets driven by
// key and mouse events.

#include "admin/appliance_records.h"
#include "admin/partner_edit_window.h"
#include "admin/settings_window.h"
#include "app_frame/balloon_tip.h"
#include "app_frame/code_tree.h"
#include "app_frame/data_grid.h"
#include "app_frame/document_kind.h"
#include "app_frame/frame_windows.h"
#include "app_frame/grid_print.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/operator_guard.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/password.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/tests/support/test_support.h"
#include "apps/korvel/register_windows.h"
#include "apps/qt_translation.h"
#include "documents/numbering.h"
#include "documents/posting_invariants.h"
#include "documents/print_engine.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "finance/batch_settlement_store.h"
#include "finance/batch_settlement_window.h"
#include "finance/income_expense_voucher.h"
#include "finance/multi_select_dialog.h"
#include "finance/receipt_payment.h"
#include "finance/subject_editing.h"
#include "finance/transfer_voucher.h"
#include "repair_intake/repair_order_window.h"
#include "staff/clock_in_window.h"
#include "staff/salary_document.h"
#include "staff/staff_records.h"
#include "stock/part_edit_window.h"
#include "stock/parts_catalog_window.h"
#include "stock/stock_document.h"
#include "stock/stock_document_window.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "program_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <functional>
#include <memory>

namespace {

// Text typed key by key (QTest::keyClicks cannot send Chinese).
void type_text(QWidget* widget, const QString& text)
{
    for (const QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}


// Runs fn on the modal window of type T once the call that opens it has entered
// its loop, looking for it until a generous deadline has passed.
template <typename T>
void when_modal(std::function<void(T*)> fn, QDeadlineTimer deadline = QDeadlineTimer(30000))
{
    QTimer::singleShot(10, [fn, deadline] {
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            fn(w);
            return;
        }
        if (!deadline.hasExpired())
            when_modal<T>(fn, deadline);
    });
}

// A click on the caption of a toolbar button (not on its arrow).
void click_tool(QToolBar* bar, const QString& caption)
{
    ASSERT_TRUE(bar);
    for (QAction* a : bar->actions())
        if (a->text().trimmed() == caption && a->isVisible()) {
            QWidget* button = bar->widgetForAction(a);
            ASSERT_TRUE(button) << caption.toStdString();
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
            return;
        }
    ADD_FAILURE() << "no button " << caption.toStdString();
}

// Chooses an item by the arrow keys, as a user without the mouse does.
void choose_item(QComboBox* box, const QString& text)
{
    ASSERT_TRUE(box);
    box->setFocus();
    for (int i = 0; i <= box->count() && box->currentText() != text; ++i)
        QTest::keyClick(box, i == 0 && box->currentIndex() > 0 ? Qt::Key_Home : Qt::Key_Down);
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    ASSERT_EQ(box->currentText(), text) << box->objectName().toStdString() << ": " << items.join(',').toStdString();
}

// Types into a grid cell through its editor (F2, the text, Enter).
void type_cell(DataGrid* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    grid->setCurrentCell(row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            editor = e;
    ASSERT_TRUE(editor) << "no editor at " << row << ',' << column;
    editor->selectAll();
    type_text(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

// A double-click on a grid cell.
void double_click_cell(DataGrid* grid, int row, int column)
{
    grid->scrollTo(grid->model()->index(row, column));
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row, column)).center());
}

// Picks a record by a double-click on its row in the record picker that opens
// next (the picker stays open for more picks unless told to close).
void pick_in_next_picker(const QString& id)
{
    when_modal<PickerDialog>([id](PickerDialog* picker) {
        DataGrid* grid = picker->grid();
        for (int row = 1; row <= grid->last_row(); ++row)
            if (grid->cell_text(row, grid->last_column()) == id) {
                double_click_cell(grid, row, 1);
                break;
            }
        if (picker->isVisible())
            picker->reject();
    });
}

class FirstDay : public ProgramSession {
protected:
    void SetUp() override
    {
        ProgramSession::SetUp();
        if (HasFatalFailure())
            return;
        // The shop owner logs in as the system operator, as on the first start.
        auto* login = new LoginWindow;  // the main window's creation closes it
        login->connect_system_database();
        login->operator_combo()->setEditText(QStringLiteral("系统管理员"));
        login->password_edit()->clear();
        login->log_in_operator();
        ASSERT_EQ(g_operator_name, QStringLiteral("系统管理员"));
        ASSERT_TRUE(MainWindow::instance());
    }

    static QString value(const QString& sql, const QVariantList& params = {}) { return query_text(sql, params); }
    static double number(const QString& sql, const QVariantList& params = {})
    {
        return query_text(sql, params).toDouble();
    }

    // The master data of the first morning, each through the routine its editor uses.
    void set_up_master_data(bool with_part = true)
    {
        QLineEdit number_box;
        StaffRecord repairman;
        repairman.name = QStringLiteral("李师傅");
        number_box.setText(next_document_number(QStringLiteral("ygsj")));
        ASSERT_TRUE(save_staff(repairman, QStringLiteral("新增"), &number_box, staff));

        {
            g_partner_edit_id.clear();
            PartnerEditWindow editor(QStringLiteral("新增"));
            editor.box(QStringLiteral("MC"))->setText(QStringLiteral("华南配件供应商"));
            // A supplier: the partner kind the goods-in window lists.
            auto* kind = editor.findChild<QComboBox*>(QStringLiteral("组合框_类型"));
            ASSERT_TRUE(kind);
            kind->setCurrentIndex(kind->findText(QStringLiteral("进货单")));
            ASSERT_GE(kind->currentIndex(), 0);
            for (QTreeWidgetItemIterator it(editor.tree()); *it; ++it)
                if (tree_item_code(*it) == QStringLiteral("-1"))
                    (*it)->setCheckState(0, Qt::Checked);
            ASSERT_TRUE(editor.save_partner()) << prompts->texts().join('|').toStdString();
            supplier = g_partner_edit_id;
        }

        ApplianceRecord brand;
        brand.table = QStringLiteral("dqpp");
        brand.code = QStringLiteral("HE01");
        brand.name = QStringLiteral("海尔");
        brand.after_sales = true;
        brand.partner_id = supplier;
        ASSERT_TRUE(save_appliance_record(brand, [](QString&) { return false; }));
        this->brand = brand.id;

        const auto subject = [](const QString& parent, const QString& name) {
            const std::optional<SubjectCode> code = next_subject_code(parent);
            EXPECT_TRUE(code.has_value());
            SubjectForm form;
            form.edit_id = QLatin1Char('-') + parent;
            form.code = code ? code->parent_code : QString();
            form.suffix = code ? code->suffix : QString();
            form.name = name;
            return save_subject(form).value_or(QString());
        };
        bank = subject(QStringLiteral("2"), QStringLiteral("工商银行"));
        income_subject = subject(QStringLiteral("3"), QStringLiteral("废品收入"));
        // The expense goes on a category the shop was shipped with.
        expense_subject = value(QStringLiteral("select ID from kjkm where FXMBH='4' and MC='水电费'"));
        ASSERT_FALSE(bank.isEmpty() || income_subject.isEmpty() || expense_subject.isEmpty());

        // A second warehouse for a transfer, as 仓库信息 stores it.
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into kfsj (BH, MC, XS) values ('002', '门店仓库', '假')")));
        second_warehouse = QString::number(g_database.last_insert_id());

        if (!with_part)
            return;
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into pjsj (BH, MC, JLDW, JHJ, XSJ, LBBM, XS) "
                                                      "values (?, '风扇电机', '个', '30', '50', '000000-1#', '假')"),
                                       {next_document_number(QStringLiteral("pjsj"))}));
        part = QString::number(g_database.last_insert_id());
    }

    // The counter's first typing on a new order: customer, phone, appliance,
    // warranty, a repairman from the side list and the warehouse.
    void take_in(RepairOrderWindow& w, const QString& customer, const QString& mobile, const QString& warranty)
    {
        type_text(w.edit(QStringLiteral("客户名称编辑框1")), customer);
        // A new customer: no list of matches opens, nothing to close.
        ASSERT_FALSE(w.helper_list_open(QStringLiteral("组合框_助客户")));
        ASSERT_TRUE(w.isVisible());
        type_text(w.edit(QStringLiteral("手机编辑框")), mobile);
        type_text(w.edit(QStringLiteral("编辑框品牌")), QStringLiteral("海尔"));
        QTest::keyClick(w.edit(QStringLiteral("编辑框品牌")), Qt::Key_Escape);
        choose_item(w.combo(QStringLiteral("保修组合框")), warranty);
        QTest::mouseDClick(w.staff_grid()->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
        QTreeWidget* side = w.side_list();
        ASSERT_GE(side->topLevelItemCount(), 1);
        QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, side->visualItemRect(side->topLevelItem(0)).center());
        ASSERT_EQ(w.combo(QStringLiteral("员工组合框"))->currentText(), QStringLiteral("李师傅"));
        choose_item(w.combo(QStringLiteral("库房组合框")), QStringLiteral("总仓库"));
    }

    // A voucher row as the picker fills it: the kjkm row's code and name.
    static VoucherLine subject_line(const QString& id, const QString& amount)
    {
        return VoucherLine{id, value(QStringLiteral("select BH from kjkm where ID=?"), {id}),
                           value(QStringLiteral("select MC from kjkm where ID=?"), {id}), amount, QString()};
    }

    // 检查费 (or the charge, 收费金额) on the 财务结算 page, finished with
    // Return: the other follows.
    static void type_fee(RepairOrderWindow& w, const QString& amount,
                         const QString& box = QStringLiteral("检查费编辑框"))
    {
        auto* pages = w.findChild<QTabWidget*>(QStringLiteral("选择夹1"));
        if (pages)
            for (int i = 0; i < pages->count(); ++i)
                if (pages->tabText(i) == QStringLiteral("财务结算"))
                    pages->setCurrentIndex(i);
        QLineEdit* fee = w.edit(box);
        fee->setFocus();
        fee->selectAll();
        type_text(fee, amount);
        QTest::keyClick(fee, Qt::Key_Return);
    }

    QString stock_document(const QString& kind, const QString& counterparty, const QString& quantity,
                           const QString& price)
    {
        StockDocument doc;
        doc.kind_id = kind;
        doc.number = next_document_number(kind);
        doc.date = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        doc.counterparty_id = counterparty;
        doc.warehouse_id = kWarehouse;
        doc.handler_id = staff;
        doc.maker = g_operator_name;
        doc.lines = {StockLine{part, value(QStringLiteral("select BH from pjsj where ID=?"), {part}), quantity, price,
                               QString(), false}};
        StockDocumentField field = StockDocumentField::None;
        if (!save_stock_document(doc, field)) {
            ADD_FAILURE() << "kind " << kind.toStdString() << " not saved: " << int(field) << ' '
                          << prompts->texts().join('|').toStdString();
            return {};
        }
        EXPECT_TRUE(audit_stored_stock_document(doc.id))
            << "kind " << kind.toStdString() << ": " << prompts->texts().join('|').toStdString();
        return doc.id;
    }

    QString staff, supplier, brand, bank, income_subject, expense_subject, second_warehouse, part;
    static inline const QString kWarehouse = QStringLiteral("1");
    static inline const QString kCash = QStringLiteral("283");
};

// ---------------------------------------------------------------- shipped data

TEST_F(FirstDay, the_shipped_database_holds_a_warehouse_a_cash_account_and_every_list_a_document_needs)
{
    EXPECT_EQ(value(QStringLiteral("select BH || '|' || MC || '|' || XS from kfsj")), QStringLiteral("001|总仓库|假"));
    EXPECT_EQ(value(QStringLiteral("select MC from kjkm where ID=283 and FXMBH='1'")), QStringLiteral("现金"));
    EXPECT_GE(number(QStringLiteral("select count(*) from ztk")), 1);               // order states
    EXPECT_GE(number(QStringLiteral("select count(*) from sysinfo where BH='9998'")), 1);  // part classes
    EXPECT_GE(number(QStringLiteral("select count(*) from jcxx where LBBM='2050'")), 1);   // units
}

TEST_F(FirstDay, the_shipped_day_shift_takes_the_first_clock_in)
{
    set_up_master_data(false);
    ASSERT_FALSE(HasFatalFailure());
    const QString number = value(QStringLiteral("select BH from ygsj where ID=?"), {staff});
    prompts->shown.clear();  // the master data's own messages
    write_ini(g_config_path, QStringLiteral("员工打卡设置"), QStringLiteral("打卡输入方式"), QStringLiteral("真"));
    ClockInWindow clock;
    ASSERT_EQ(clock.shift_list()->topLevelItemCount(), 1);
    // A minute past eight: the day shift's on-duty punch is offered.
    clock.load_shifts(QDateTime(QDate::currentDate(), QTime(8, 1)));
    EXPECT_EQ(clock.shift_box()->currentText(), QStringLiteral("白班"));
    EXPECT_EQ(clock.type_box()->currentText(), QStringLiteral("上班"));
    type_text(clock.employee_box()->lineEdit(), number);
    QTest::keyClick(clock.employee_box()->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(prompts->shown.empty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select LX || BC from kqdk where YGID=?"), {staff}), QStringLiteral("上班白班"));
}

// One document of every enabled kind, from the first start: saved and audited
// through the routines their windows call; the repair order and the factory
// settlement are taken in through their windows below.
TEST_F(FirstDay, every_enabled_kind_is_saved_and_audited_from_the_first_start)
{
    set_up_master_data();
    ASSERT_FALSE(HasFatalFailure());
    QStringList done;
    const auto stock = [&](const char* kind, const QString& counterparty, const char* quantity, const char* price) {
        const QString id = stock_document(QString::fromLatin1(kind), counterparty, QString::fromLatin1(quantity),
                                          QString::fromLatin1(price));
        if (!id.isEmpty())
            done << QString::fromLatin1(kind);
        EXPECT_EQ(check_posting_invariants(), QStringList()) << "after kind " << kind;
    };
    stock("2", supplier, "10", "30");  // 进货单: 10 in at 30
    EXPECT_EQ(number(QStringLiteral("select Qty from pjkc where PJID=? and KFID=1"), {part}), 10);
    EXPECT_EQ(number(QStringLiteral("select YE from khsj where ID=?"), {supplier}), -300);
    stock("33", supplier, "1", "30");   // 进货退货单
    stock("3", supplier, "2", "50");    // 销售单
    stock("34", supplier, "1", "50");   // 销售退货单
    stock("14", brand, "1", "30");      // 申请到货单
    stock("27", brand, "1", "30");      // 旧件还回
    stock("13", brand, "1", "30");      // 厂家借件
    stock("15", staff, "2", "30");      // 员工借出
    stock("16", staff, "1", "30");      // 员工还件
    stock("37", staff, "1", "30");      // 旧件入库单
    stock("11", second_warehouse, "1", "30");  // 调拔单
    stock("10", supplier, "1", "30");   // 盘点单
    stock("12", staff, "1", "30");      // 缺件申请单

    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A money document of the kind under its next number, today, by the staff
    // member from the cash account; its save counts the kind as walked.
    const auto money_document = [&](auto& doc, const char* kind) {
        doc.kind_id = QString::fromLatin1(kind);
        doc.number = next_document_number(doc.kind_id);
        doc.date = today;
        doc.handler_id = staff;
        doc.account_id = kCash;
        doc.maker = g_operator_name;
    };
    // field: what the save named as wrong, read once the save is done.
    const auto count_saved = [&](bool saved, const char* kind, const auto& field) {
        if (saved)
            done << QString::fromLatin1(kind);
        else
            ADD_FAILURE() << "kind " << kind << ' ' << int(field) << ' ' << prompts->texts().join('|').toStdString();
    };
    for (const char* kind : {"4", "5"}) {
        ReceiptPayment doc;
        money_document(doc, kind);
        doc.partner_id = supplier;
        doc.amount = QStringLiteral("40");
        ReceiptField field = ReceiptField::None;
        count_saved(save_receipt_payment_record(doc, field), kind, field);
        EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {doc.id}), QStringLiteral("3")) << kind;
    }
    for (const auto& [kind, subject] : {std::pair{"7", income_subject}, std::pair{"21", expense_subject}}) {
        IncomeExpenseVoucher v;
        money_document(v, kind);
        v.partner_id = supplier;
        v.settled = QStringLiteral("20");
        v.lines = {subject_line(subject, QStringLiteral("20"))};
        VoucherField field = VoucherField::None;
        count_saved(save_income_expense(v, field), kind, field);
    }
    {
        TransferVoucher v;
        money_document(v, "17");
        v.amount = QStringLiteral("30");
        v.lines = {subject_line(bank, QStringLiteral("30"))};
        VoucherField field = VoucherField::None;
        count_saved(save_transfer(v, field), "17", field);
    }
    {
        SalarySheet sheet;
        sheet.year_text = QString::number(QDate::currentDate().year());
        sheet.month_text = QString::number(QDate::currentDate().month());
        sheet.account_id = kCash;
        sheet.date_field = QStringLiteral("RQ");
        PayrollRow row;
        row.name = QStringLiteral("李师傅");
        row.base = QStringLiteral("1000");
        row.staff_id = staff;
        sheet.rows.push_back(row);
        if (save_payroll(sheet, [] { return true; }) == SalarySaveResult::Saved)
            done << QStringLiteral("39");
        else
            ADD_FAILURE() << "payroll " << prompts->texts().join('|').toStdString();
    }
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // Cash in the ledger: +40 received, -40 paid, +20 income, -20 expense, -30
    // transferred, -1000 wages; the running balance moves with transfers only.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select total(JE) from djfygl where ZHID='283'")), -1030);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from kjkm where ID=283")), -30);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from kjkm where ID=?"), {bank}), 30);
    EXPECT_EQ(value(QStringLiteral("select group_concat(ZHID || ':' || JE, ' ') from djfygl where KID='39'")),
              QStringLiteral("283:-1000 257:1000"));

    // Every enabled kind is walked here or by the window walk below (1 repair
    // order, 8 factory settlement); complaints and rework records post nothing.
    QStringList enabled;
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from klb where XS='真' and XT='1' order by ID")));
    while (rs.next())
        enabled << rs.text(0);
    done << QStringLiteral("1") << QStringLiteral("8");
    for (const QString& kind : enabled)
        EXPECT_TRUE(done.contains(kind)) << "kind " << kind.toStdString() << " not walked";
}

// ---------------------------------------------------------------- the program's own set-up

TEST_F(FirstDay, the_program_writes_dates_and_sizes_for_chinese_china)
{
    const QLocale before;
    use_chinese_locale();
    EXPECT_EQ(QLocale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 12), QLocale::LongFormat), QStringLiteral("2026年12月12日星期六"));
    QLocale::setDefault(before);
}

TEST_F(FirstDay, the_company_name_changes_as_soon_as_the_settings_are_saved)
{
    MainWindow* main = MainWindow::instance();
    const QString before = main->company_name_shown();
    EXPECT_EQ(before, g_settings[0]);
    g_settings_start_tab = 0;
    SettingsWindow settings;
    auto* name = settings.findChild<QLineEdit*>(QStringLiteral("单位名称："));
    ASSERT_TRUE(name);
    name->clear();
    type_text(name, QStringLiteral("海河家电维修部"));
    ASSERT_TRUE(settings.save_settings()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(main->company_name_shown(), QStringLiteral("海河家电维修部"));
}

// ---------------------------------------------------------------- pickers of the repair order form

// Answers the next record picker that opens: notes its list key and closes it
// with nothing chosen (or the record of that ID).
class PickerWatch {
public:
    void answer_next(const QString& id = QString())
    {
        when_modal<PickerDialog>([this, id](PickerDialog* picker) {
            keys << picker->list_key();
            DataGrid* grid = picker->grid();
            if (!id.isEmpty() && grid->last_row() < 1)
                picker->search_picker_list();
            for (int row = 1; row <= grid->last_row(); ++row)
                if (!id.isEmpty() && grid->cell_text(row, grid->last_column()) == id) {
                    grid->setCurrentCell(row, 1);
                    picker->return_picker_selection();
                    return;
                }
            picker->reject();
        });
    }
    QStringList keys;
};

TEST_F(FirstDay, every_picker_of_the_repair_order_form_opens_the_record_picker)
{
    set_up_master_data();
    ASSERT_FALSE(HasFatalFailure());
    g_repair_order_kind = QStringLiteral("1");
    g_repair_order_id.clear();
    prompts->shown.clear();
    RepairOrderWindow w(QStringLiteral("新增"));
    w.resize(1300, 860);
    w.show();
    PickerWatch watch;

    // A repairman and a warehouse first, as the part picker asks.
    w.pick_repairman();
    w.choose_from_side_list(0);
    ASSERT_EQ(w.combo(QStringLiteral("员工组合框"))->currentText(), QStringLiteral("李师傅"));
    w.combo(QStringLiteral("库房组合框"))->setCurrentIndex(0);

    DataGrid* parts = w.parts_grid();
    QStringList expected;
    for (const char* field : {"BH", "MC", "XH"}) {
        const int column = w.field_column(QString::fromLatin1(field));
        ASSERT_GT(column, 0) << field;
        parts->scrollTo(parts->model()->index(1, column));
        const QRect cell = parts->visualRect(parts->model()->index(1, column));
        watch.answer_next();
        QTest::mouseDClick(parts->viewport(), Qt::LeftButton, {}, cell.center());
        expected << QStringLiteral("pjsj");
    }
    watch.answer_next(supplier);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(w.control(QStringLiteral("选择客户超级按钮"))), Qt::LeftButton);
    expected << QStringLiteral("khsj");
    EXPECT_EQ(w.edit(QStringLiteral("客户名称编辑框1"))->text(), QStringLiteral("华南配件供应商"));
    watch.answer_next();
    QTest::mouseDClick(w.edit(QStringLiteral("报修故障编辑框")), Qt::LeftButton);
    expected << QStringLiteral("wxxm");
    watch.answer_next();
    QTest::mouseDClick(w.edit(QStringLiteral("附件编辑框")), Qt::LeftButton);
    expected << QStringLiteral("jcxx");
    EXPECT_EQ(watch.keys, expected) << watch.keys.join(',').toStdString();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
}

// ---------------------------------------------------------------- the first day by keyboard and mouse

// Every figure below is worked by hand from what was typed: one part bought 10
// at 30.00 and audited; one used on an out-of-warranty order at its 维修价
// 50.00, leaving stock at its cost;
// one warranty order with a 40.00 inspection fee settled with the brand's
// partner in a factory settlement, audited, then its audit taken back.
TEST_F(FirstDay, a_first_day_by_keyboard_and_mouse)
{
    set_up_master_data(false);
    ASSERT_FALSE(HasFatalFailure());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

    // 1. A part, from 货品物料 → 新增.
    ASSERT_TRUE(open_module(QStringLiteral("5171")));
    auto* catalogue = MainWindow::instance()->findChild<PartsCatalogWindow*>();
    ASSERT_TRUE(catalogue);
    when_modal<PartEditWindow>([](PartEditWindow* editor) {
        auto box = [editor](const char* column) {
            return editor->findChild<QLineEdit*>(QStringLiteral("编辑框_") + QLatin1String(column));
        };
        type_text(box("MC"), QStringLiteral("风扇电机"));
        type_text(box("JHJ"), QStringLiteral("30"));
        type_text(box("XSJ"), QStringLiteral("50"));
        type_text(box("WXJ"), QStringLiteral("50"));
        QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("保存")), Qt::LeftButton);
    });
    click_tool(catalogue->findChild<QToolBar*>(), QStringLiteral("新增"));
    part = value(QStringLiteral("select ID from pjsj where MC='风扇电机'"));
    ASSERT_NE(part, QStringLiteral("<none>")) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select BH || '|' || JHJ || '|' || XSJ from pjsj where ID=?"), {part}).toStdString(), std::string("PJ00001|30|50"));
    EXPECT_EQ(catalogue->grid()->cell_text(1, catalogue->grid()->last_column()), part);  // listed at once

    // 2. Bought into 总仓库: saved, then audited, by the toolbar buttons.
    g_stock_doc_kind = QStringLiteral("2");
    g_stock_doc_id.clear();
    QString purchase;
    {
        StockDocumentWindow w(QStringLiteral("新增"));
        w.resize(1200, 760);
        w.show();
        choose_item(w.counterparty_combo(), QStringLiteral("华南配件供应商"));
        choose_item(w.warehouse_combo(), QStringLiteral("总仓库"));
        choose_item(w.handler_combo(), QStringLiteral("李师傅"));
        pick_in_next_picker(part);
        double_click_cell(w.grid(), 1, w.field_column(QStringLiteral("BH")));
        ASSERT_EQ(w.grid()->cell_text(1, w.grid()->last_column()), part);
        type_cell(w.grid(), 1, w.field_column(QStringLiteral("SL")), QStringLiteral("10"));
        type_cell(w.grid(), 1, w.field_column(QStringLiteral("DJ")), QStringLiteral("30"));
        click_tool(w.line_toolbar(), QStringLiteral("保存"));
        purchase = w.document_id();
    }
    ASSERT_FALSE(purchase.isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {purchase}).toStdString(), std::string("2"));
    EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {purchase}).toStdString(), std::string("300"));
    EXPECT_EQ(number(QStringLiteral("select Qty from pjkc where PJID=? and KFID=1"), {part}), 10);
    g_stock_doc_id = purchase;
    {
        StockDocumentWindow w(QStringLiteral("修改"));
        w.show();
        click_tool(w.line_toolbar(), QStringLiteral("审核"));
    }
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {purchase}).toStdString(), std::string("3"))
        << prompts->texts().join('|').toStdString();
    EXPECT_EQ(number(QStringLiteral("select Qty from pjkc where PJID=? and KFID=1"), {part}), 10);
    EXPECT_EQ(number(QStringLiteral("select Total from pjkc where PJID=? and KFID=1"), {part}), 300);
    EXPECT_EQ(number(QStringLiteral("select YE from khsj where ID=?"), {supplier}), -300);  // owed to the supplier
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // 3. A repair order out of warranty using the part, paid in cash, then audited.
    g_repair_order_kind = QStringLiteral("1");
    g_repair_order_id.clear();
    QString paid_order;
    {
        RepairOrderWindow w(QStringLiteral("新增"));
        w.resize(1300, 860);
        w.show();
        take_in(w, QStringLiteral("王先生"), QStringLiteral("13900001111"), QStringLiteral("过保"));
        // A door-to-door job, chosen from the shipped 服务类型 list.
        choose_item(w.combo(QStringLiteral("组合框服务类型")), QStringLiteral("上门"));
        pick_in_next_picker(part);
        double_click_cell(w.parts_grid(), 1, w.field_column(QStringLiteral("BH")));
        ASSERT_EQ(w.parts_grid()->cell_text(1, w.parts_grid()->last_column()), part);
        // The price: a double-click on 单价 offers the part's prices; 维修价 is taken.
        double_click_cell(w.parts_grid(), 1, w.field_column(QStringLiteral("DJ")));
        auto* balloon = w.findChild<BalloonTip*>(QStringLiteral("气球提示框1"));
        ASSERT_TRUE(balloon && balloon->isVisible());
        ASSERT_TRUE(balloon->markup().contains(QStringLiteral("<a event=维修价>")));
        emit balloon->label()->linkActivated(QStringLiteral("维修价"));  // the link clicked
        EXPECT_EQ(w.parts_grid()->cell_text(1, w.field_column(QStringLiteral("DJ"))).toStdString(), "50.000");
        // The customer pays the part and nothing for the inspection.
        type_fee(w, QStringLiteral("50"), QStringLiteral("应付金额编辑框"));
        EXPECT_EQ(w.edit(QStringLiteral("检查费编辑框"))->text(), QStringLiteral("0.00"));
        QTest::mouseDClick(w.edit(QStringLiteral("完工时间编辑框")), Qt::LeftButton);
        choose_item(w.combo(QStringLiteral("帐户组合框")), QStringLiteral("现金"));
        click_tool(w.findChild<QToolBar*>(QStringLiteral("工具条_维修单1")), QStringLiteral("保存"));
        paid_order = g_repair_order_id;
        ASSERT_FALSE(paid_order.isEmpty()) << prompts->texts().join('|').toStdString();
        // The customer registered by the save settles the order.
        const QString customer = value(QStringLiteral("select ID from khsj where MC='王先生'"));
        PickerWatch watch;
        watch.answer_next(customer);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(w.control(QStringLiteral("超级按钮选择单位"))), Qt::LeftButton);
        prompts->accept();  // 数据已改变，是否保存？
        click_tool(w.findChild<QToolBar*>(QStringLiteral("工具条_维修单1")), QStringLiteral("审核"));
    }
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {paid_order}).toStdString(), std::string("3"))
        << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select FWLX from wxsj where ID=?"), {paid_order}), QStringLiteral("上门"));
    // One part used at 50.00 (维修价), out of 总仓库 at its cost of 30.00.
    EXPECT_EQ(value(QStringLiteral("select PJID || '|' || SL || '|' || DJ || '|' || ZT from wxmx where DJID=?"),
                    {paid_order}).toStdString(),
              (part + QStringLiteral("|-1|50|已用")).toStdString());
    EXPECT_EQ(number(QStringLiteral("select Qty from pjkc where PJID=? and KFID=1"), {part}), 9);
    EXPECT_EQ(number(QStringLiteral("select Total from pjkc where PJID=? and KFID=1"), {part}), 270);
    // Its cost leaves the stock account for the repair cost account.
    EXPECT_EQ(number(QStringLiteral("select total(JE) from djfygl where DJID=? and ZHID='228'"), {paid_order}), 30);
    EXPECT_EQ(number(QStringLiteral("select total(JE) from djfygl where DJID=? and ZHID='39'"), {paid_order}), -30);
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // 4. A warranty order of the same brand, finished, for the manufacturer to pay.
    g_repair_order_id.clear();
    QString warranty_order;
    {
        RepairOrderWindow w(QStringLiteral("新增"));
        w.resize(1300, 860);
        w.show();
        take_in(w, QStringLiteral("赵女士"), QStringLiteral("13700002222"), QStringLiteral("保内"));
        type_fee(w, QStringLiteral("40"));
        QTest::mouseDClick(w.edit(QStringLiteral("完工时间编辑框")), Qt::LeftButton);
        PickerWatch watch;
        watch.answer_next(supplier);
        QTest::mouseClick(qobject_cast<QAbstractButton*>(w.control(QStringLiteral("超级按钮选择单位"))), Qt::LeftButton);
        click_tool(w.findChild<QToolBar*>(QStringLiteral("工具条_维修单1")), QStringLiteral("保存"));
        warranty_order = g_repair_order_id;
    }
    ASSERT_FALSE(warranty_order.isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select SH || '|' || BX || '|' || JCF || '|' || HJJE || '|' || JSDWID from wxsj "
                                   "where ID=?"),
                    {warranty_order}).toStdString(),
              (QStringLiteral("2|保内|40|40|") + supplier).toStdString());
    const double supplier_before = number(QStringLiteral("select YE from khsj where ID=?"), {supplier});

    // 5. 厂家结算: the warranty order ticked in 多项选择, then audited. The
    // shipped switches count the inspection fee without any ticking.
    g_batch_settlement_doc_kind = QStringLiteral("8");
    g_batch_settlement_doc_id.clear();
    QString settlement;
    {
        BatchSettlementWindow w(QStringLiteral("新增"));
        w.resize(1200, 700);
        w.show();
        PickerWatch party;
        party.answer_next(supplier);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("客户选择超级按钮")), Qt::LeftButton);
        ASSERT_EQ(w.party_combo()->currentText(), QStringLiteral("华南配件供应商"));
        choose_item(w.handler_combo(), QStringLiteral("李师傅"));
        when_modal<MultiSelectDialog>([warranty_order](MultiSelectDialog* d) {
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("搜索")), Qt::LeftButton);
            DataGrid* grid = d->grid();
            for (int row = 1; row <= grid->last_row(); ++row)
                if (grid->cell_text(row, grid->last_column()) == warranty_order) {
                    grid->scrollTo(grid->model()->index(row, 0));
                    const QRect cell = grid->visualRect(grid->model()->index(row, 0));
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 9, cell.center().y()));
                }
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("选择")), Qt::LeftButton);
        });
        ASSERT_TRUE(w.fee_action(SettlementFee::Inspection)->isChecked());
        double_click_cell(w.grid(), 1, 1);
        ASSERT_EQ(w.count_box()->text(), QStringLiteral("1")) << prompts->texts().join('|').toStdString()
                                                               << " rows " << w.grid()->rowCount();
        // 审核单据 on a settlement never stored stores it, with its order, and audits it.
        click_tool(w.findChild<QToolBar*>(QStringLiteral("工具条_结算1")), QStringLiteral("审核"));
        settlement = w.settlement().id;
    }
    ASSERT_FALSE(settlement.isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select KID || '|' || DWID from wxsj where ID=?"), {settlement}).toStdString(),
              (QStringLiteral("8|") + supplier).toStdString());
    EXPECT_EQ(value(QStringLiteral("select SH || '|' || JSLB || '|' || JSBH from wxsj where ID=?"), {warranty_order})
                  .toStdString(),
              (QStringLiteral("3|厂家结算|") + settlement).toStdString());
    EXPECT_EQ(check_posting_invariants(), QStringList());

    // 6. The stored settlement shows its audited total, then its audit is taken
    // back (审核 → 取消审核).
    g_batch_settlement_doc_id = settlement;
    {
        BatchSettlementWindow w(QStringLiteral("修改"));
        w.resize(1200, 700);
        w.show();
        EXPECT_EQ(w.total_box()->text(), QStringLiteral("40"));
    }
    EXPECT_EQ(value(QStringLiteral("select SH || '|' || HJJE from wxsj where ID=?"), {settlement}).toStdString(),
              std::string("3|40"))
        << prompts->texts().join('|').toStdString();
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {warranty_order}).toStdString(), std::string("3"));
    // Nothing was paid now: the 40.00 stays open with the partner, posted as
    // repair income against receivables.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from khsj where ID=?"), {supplier}), supplier_before + 40);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select total(JE) from djfygl where DJID=? and ZHID='212'"), {settlement}), 40);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select total(JE) from djfygl where DJID=? and ZHID='19'"), {settlement}), 40);
    EXPECT_EQ(check_posting_invariants(), QStringList());
    {
        BatchSettlementWindow w(QStringLiteral("修改"));
        w.resize(1200, 700);
        w.show();
        prompts->accept();  // 确定取消审核吗？
        // The item of the 审核 button's menu.
        QAction* take_back = nullptr;
        for (QMenu* menu : w.findChildren<QMenu*>())
            if (menu->title() == QStringLiteral("审核"))
                for (QAction* a : menu->actions())
                    if (a->text() == QStringLiteral("取消审核"))
                        take_back = a;
        ASSERT_TRUE(take_back);
        take_back->trigger();
    }
    EXPECT_NE(value(QStringLiteral("select SH from wxsj where ID=?"), {settlement}).toStdString(), std::string("3"))
        << prompts->texts().join('|').toStdString();
    EXPECT_NE(value(QStringLiteral("select SH from wxsj where ID=?"), {warranty_order}).toStdString(), std::string("3"));
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from khsj where ID=?"), {supplier}), supplier_before);
    EXPECT_EQ(number(QStringLiteral("select count(*) from djfygl where DJID=?"), {settlement}), 0);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// The first purchase on paper through its shipped template, and the parts list
// from 货品物料 → 打印, both written as PDF and read back.
TEST_F(FirstDay, the_first_purchase_and_the_parts_list_print_to_pdf)
{
    set_up_master_data();
    ASSERT_FALSE(HasFatalFailure());
    const QString purchase = stock_document(QStringLiteral("2"), supplier, QStringLiteral("10"), QStringLiteral("30"));
    ASSERT_FALSE(purchase.isEmpty());
    const QString document_pdf = home_path(QStringLiteral("purchase.pdf"));
    // Written as the preview's print to a file writes it: through the file gate.
    set_print_preview_handler([&](TemplateTable& t) {
        const FileGate gate;
        EXPECT_TRUE(gate.passed() && render_template_pdf(t, document_pdf));
    });
    static TemplateTable table;
    EXPECT_TRUE(print_document(g_database, value(QStringLiteral("select ID from dylb where KID='2' and XT='1'")),
                               purchase, table));
    set_print_preview_handler({});

    ASSERT_TRUE(open_module(QStringLiteral("5171")));
    auto* catalogue = MainWindow::instance()->findChild<PartsCatalogWindow*>();
    ASSERT_TRUE(catalogue);
    const QString list_pdf = home_path(QStringLiteral("parts.pdf"));
    set_grid_preview_handler([&](DataGrid* grid, const GridPrintHeading& heading) {
        const FileGate gate;
        EXPECT_TRUE(gate.passed() && render_grid_pdf(*grid, list_pdf, heading));
    });
    click_tool(catalogue->findChild<QToolBar*>(), QStringLiteral("打印"));
    set_grid_preview_handler({});

    const std::optional<QString> document_text = pdf_text(document_pdf), list_text = pdf_text(list_pdf);
    if (!document_text || !list_text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    const QString part_number = value(QStringLiteral("select BH from pjsj where ID=?"), {part});
    for (const QString& expected : {QStringLiteral("进货单"), value(QStringLiteral("select BH from wxsj where ID=?"), {purchase}),
                                    QStringLiteral("华南配件供应商"), part_number, QStringLiteral("风扇电机"),
                                    QStringLiteral("300"), QStringLiteral("叁佰")})
        EXPECT_TRUE(document_text->contains(expected)) << expected.toStdString() << " missing in " << document_text->toStdString();
    for (const QString& expected : {catalogue->windowTitle(), part_number, QStringLiteral("风扇电机")})
        EXPECT_TRUE(list_text->contains(expected)) << expected.toStdString() << " missing in " << list_text->toStdString();
}

} // namespace
