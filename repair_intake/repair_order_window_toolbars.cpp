// The repair order form's toolbars and their menus: navigation, print, save
// and audit, with the save and print habits kept in the PC's settings.

#include "repair_intake/repair_order_window.h"

#include "app_frame/grid_helpers.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/session.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/ini_file.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace order_window_internal;

void RepairOrderWindow::build_toolbars(QWidget* holder)
{
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    nav_bar_ = new QToolBar(holder);
    nav_bar_->setObjectName(QStringLiteral("工具条_维修单"));
    nav_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    controls_.insert(nav_bar_->objectName(), nav_bar_);
    const QStringList nav_texts = {QString(), QStringLiteral("输入新单据"), QString(), QStringLiteral("上一张"),
                                   QStringLiteral("下一张")};
    // The bar has 24 slots, and each action's data is its slot index, which run_order_nav_toolbar
    // switches on. Slots 0, 2 and 21 are separators; 1, 3 and 4 are new, previous and next; 22 is
    // query and 23 is close. Slots 5–20 are hidden so the indexes stay fixed.
    for (int i = 0; i < 24; ++i) {
        QAction* a = nullptr;
        if (i == 0 || i == 2 || i == 21) {
            a = nav_bar_->addSeparator();
        } else if (i < 5) {
            // Slot 1 shows the short caption "新单", while its tooltip keeps the full text.
            a = nav_bar_->addAction(i == 1 ? QStringLiteral("新单") : nav_texts[i]);
            a->setToolTip(nav_texts[i]);
        } else if (i == 22) {
            a = nav_bar_->addAction(QStringLiteral("查询"));
            a->setToolTip(QStringLiteral("查询"));
        } else if (i == 23) {
            a = nav_bar_->addAction(QStringLiteral("关闭"));
            a->setToolTip(QStringLiteral("关闭"));
        } else {
            a = nav_bar_->addAction(QString());
            a->setVisible(false);  // placeholder
        }
        a->setData(i);
    }
    connect(nav_bar_, &QToolBar::actionTriggered, this, [this](QAction* a) {
        const int index = a->data().toInt();
        // Slot 22 opens the 查询 menu rather than going through the switch. That menu is created
        // further down by make_menu, and this lambda only runs on a click after construction has
        // finished.
        if (index == 22)
            menus_.value(QStringLiteral("查询"))->popup(QCursor::pos());
        else
            run_order_nav_toolbar(index);
    });
    row->addWidget(nav_bar_);

    action_bar_ = new QToolBar(holder);
    action_bar_->setObjectName(QStringLiteral("工具条_维修单1"));
    action_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    controls_.insert(action_bar_->objectName(), action_bar_);

    // Every menu is registered in menus_ under its title, and every item in actions_ under its
    // text; the connects below find them by those strings. An empty string becomes a separator.
    // Pending cell edits are finished before any menu opens.
    const auto make_menu = [this](const QString& title, const QStringList& items) {
        auto* m = new QMenu(title, this);
        m->setObjectName(title);
        connect(m, &QMenu::aboutToShow, this, [this] { finish_pending_edit(this); });
        for (const QString& item : items) {
            if (item.isEmpty()) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(item);
            actions_.insert(item, a);
        }
        menus_.insert(title, m);
        return m;
    };
    QMenu* print_menu = make_menu(QStringLiteral("打印"), {QStringLiteral("打印预览"), QStringLiteral("样式设计"), QString(),
                                                         QStringLiteral("打印时保存")});
    QMenu* save_menu = make_menu(QStringLiteral("保存"), {QStringLiteral("直接保存并新建"), QStringLiteral("保存并复制新建"),
                                                        QString(), QStringLiteral("习惯:保存后新建"),
                                                        QStringLiteral("习惯:保存后关闭")});
    QMenu* audit_menu = make_menu(QStringLiteral("审核"), {QStringLiteral("审核单据"), QStringLiteral("取消审核")});
    make_menu(QStringLiteral("查询"), {QStringLiteral("缺件申请")});
    // Only the three habit items carry a tick. Their handlers below rely on isChecked, so they
    // must be made checkable before any click.
    for (const char16_t* t : {u"打印时保存", u"习惯:保存后新建", u"习惯:保存后关闭"})
        actions_.value(QString::fromUtf16(t))->setCheckable(true);

    const struct {
        const char16_t* text;
        const char16_t* tip;
        QMenu* menu;
        int index;
    } buttons[] = {{u"打印", u"打印单据", print_menu, 0}, {u"保存", u"保存单据", save_menu, 2},
                   {u"审核", u"审核确认取消", audit_menu, 3}};
    for (const auto& b : buttons) {
        if (b.index == 2)
            action_bar_->addSeparator()->setData(1);
        QAction* a = action_bar_->addAction(QString::fromUtf16(b.text));
        a->setToolTip(QString::fromUtf16(b.tip));
        a->setData(b.index);
        a->setMenu(b.menu);
        // In MenuButtonPopup mode a click on the button runs the toolbar action, while the arrow
        // opens its menu.
        if (auto* tb = qobject_cast<QToolButton*>(action_bar_->widgetForAction(a)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    }
    connect(action_bar_, &QToolBar::actionTriggered, this, [this](QAction* a) {
        // The dispatcher is reached only by the bar's own buttons, which carry an index and are
        // parented to the bar. Menu items have their own handlers below.
        if (a->data().isValid() && a->parent() == action_bar_)
            run_order_action_toolbar(a->data().toInt());
    });
    row->addWidget(action_bar_);
    row->addStretch(1);

    second_bar_ = make_numbered_toolbar(holder, QStringLiteral("工具条2"),
                                        {{QStringLiteral("客户回访"), {}},
                                         {},
                                         {QStringLiteral("客户编辑"), {}},
                                         {QStringLiteral("数据字典"), {}},
                                         {},
                                         {QStringLiteral("客户联系卡"), {}},
                                         {QStringLiteral("维修资料"), {}}},
                                        [this](int index) { run_second_toolbar(index); });
    controls_.insert(second_bar_->objectName(), second_bar_);
    row->addWidget(second_bar_);

    // remember_print_template stores this combo's item data, not its visible text.
    auto* templates = add_combo(QStringLiteral("打印组合框"), false);
    templates->setMinimumContentsLength(10);
    row->addWidget(new QLabel(QStringLiteral("打印样式"), this));
    row->addWidget(templates);
    row->addSpacing(12);
    auto* number_label = add_label(QStringLiteral("标签单号_"), QStringLiteral("维修单号"));
    row->addWidget(number_label);
    auto* number = add_edit(QStringLiteral("单号编辑框"));
    number->setMinimumWidth(150);
    row->addWidget(number);

    connect(actions_.value(QStringLiteral("打印预览")), &QAction::triggered, this, [this] {
        print_repair_order();
        hide_overlay();
    });
    connect(actions_.value(QStringLiteral("样式设计")), &QAction::triggered, this, [this] { design_order_template(); });
    connect(actions_.value(QStringLiteral("打印时保存")), &QAction::triggered, this, [this] {
        // The tick flips by itself; the handler flips it back and decides.
        QAction* a = actions_.value(QStringLiteral("打印时保存"));
        a->setChecked(!a->isChecked());
        toggle_save_before_print();
    });
    connect(actions_.value(QStringLiteral("直接保存并新建")), &QAction::triggered, this, [this] { save_then_new_order(); });
    connect(actions_.value(QStringLiteral("保存并复制新建")), &QAction::triggered, this,
            [this] { save_and_copy_repair_order(); });
    connect(actions_.value(QStringLiteral("习惯:保存后新建")), &QAction::triggered, this, [this] {
        QAction* a = actions_.value(QStringLiteral("习惯:保存后新建"));
        a->setChecked(!a->isChecked());
        toggle_save_then_new();
    });
    connect(actions_.value(QStringLiteral("习惯:保存后关闭")), &QAction::triggered, this, [this] {
        QAction* a = actions_.value(QStringLiteral("习惯:保存后关闭"));
        a->setChecked(!a->isChecked());
        toggle_save_then_close();
    });
    // The menu's audit item takes the same path as the audit button, index 3.
    connect(actions_.value(QStringLiteral("审核单据")), &QAction::triggered, this, [this] { run_order_action_toolbar(3); });
    connect(actions_.value(QStringLiteral("取消审核")), &QAction::triggered, this, [this] {
        RepairOrderForm form = collect_form();
        const AuditOutcome outcome = unaudit_repair_order(form);
        // The window reopens in edit mode only when cancel-audit completed; a refused one leaves
        // the form as it is.
        if (outcome.done)
            reopen_as(kEdit);
        hide_overlay();
    });
    connect(actions_.value(QStringLiteral("缺件申请")), &QAction::triggered, this, [this] { request_missing_parts(); });
}

void RepairOrderWindow::run_order_nav_toolbar(int index)
{
    // A cell still being typed in is committed first, so navigation and closing act on the
    // finished value.
    finish_pending_edit(this);
    switch (index) {
    case 1:
        // A new order starts only if settle_unsaved_changes allows it. The shown number is cleared
        // before reopening in new mode.
        if (!settle_unsaved_changes())
            return;
        show_order_id(QString());
        reopen_as(kNew);
        break;
    case 3:
        step_order(DocumentStep::Previous);
        break;
    case 4:
        step_order(DocumentStep::Next);
        break;
    case 23:
        close();
        break;
    default:
        break;
    }
}

void RepairOrderWindow::run_order_action_toolbar(int index)
{
    finish_pending_edit(this);
    if (index == 0) {
        print_repair_order();
    } else if (index == 2) {
        save_order_with_habits();
        // Save returns here and so skips hide_overlay, unlike print and audit.
        return;
    } else if (index == 3) {
        // The order id and modified flag are captured before the audit, because the audit may save
        // the order first. That save clears form.modified, which is why the ids are then taken
        // over from the form.
        RepairOrderForm form = collect_form();
        const QString shown = state_.order_id;
        const bool unsaved = form.modified;
        const AuditOutcome outcome = audit_repair_order(form);
        if (unsaved && !form.modified)  // the audit saved the changes first
            take_saved_ids(form);
        // A changed id or mode means the audit saved first. For example, a new, edited order that
        // the audit saves but then refuses gets an id. The window then shows that number and
        // reopens in edit mode even though nothing was audited.
        const bool saved_first = form.order_id != shown || form.mode != tag_;
        if (outcome.done) {
            reopen_as(kEdit);
        } else {
            keep_written_state(form);
            show_amounts(form);
            if (outcome.page_to_show >= 0)
                pages_->setCurrentIndex(outcome.page_to_show);
            if (saved_first) {
                show_order_id(form.order_id);
                if (!form.order_id.isEmpty())
                    reopen_as(kEdit);
            }
        }
    }
    hide_overlay();
}

// Both habits share one ini key, 新增 under 单据操作_维修, holding kNew, "关闭" or empty. The tick read here
// is the state before the click, because the menu handler flips it back first. Unticking "save
// then new" switches to "save then close" rather than to no habit.
void RepairOrderWindow::toggle_save_then_new()
{
    QAction* then_new = actions_.value(QStringLiteral("习惯:保存后新建"));
    QAction* then_close = actions_.value(QStringLiteral("习惯:保存后关闭"));
    if (then_new->isChecked()) {
        then_new->setChecked(false);
        then_close->setChecked(true);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), QStringLiteral("关闭"));
    } else {
        then_new->setChecked(true);
        then_close->setChecked(false);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), kNew);
    }
}

void RepairOrderWindow::toggle_save_then_close()
{
    QAction* then_new = actions_.value(QStringLiteral("习惯:保存后新建"));
    QAction* then_close = actions_.value(QStringLiteral("习惯:保存后关闭"));
    // Unticking "save then close" writes an empty habit, leaving both items unticked. Ticking it
    // writes "关闭" and unticks the other item.
    if (then_close->isChecked()) {
        then_close->setChecked(false);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), QString());
    } else {
        then_close->setChecked(true);
        then_new->setChecked(false);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), QStringLiteral("关闭"));
    }
}

void RepairOrderWindow::toggle_save_before_print()
{
    QAction* a = actions_.value(QStringLiteral("打印时保存"));
    // This flip is the only net change per click: Qt's automatic flip was undone by the menu
    // handler. The new state is then written as 真 or 假.
    a->setChecked(!a->isChecked());
    write_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("打印保存"),
              a->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
}

void RepairOrderWindow::remember_print_template()
{
    QComboBox* box = combo(QStringLiteral("打印组合框"));
    write_ini(g_config_path, QStringLiteral("打印选项"), QStringLiteral("维修打印"), box->currentData().toString());
}
