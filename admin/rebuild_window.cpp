/*
 * Builds the 系统重建 dialog. There is one check box per rebuild group: the documents group stands
 * alone under 业务信息, and the rest sit in a four-column grid under 信息维护 with a select-all box.
 * boxes_ is filled in all_rebuild_groups() order, and group_box indexes it by the enum's integer
 * value, so the two orders must agree. 确定 passes the ticked groups to the free rebuild_system
 * function and, after it succeeds, offers to end the program.
 */
#include "admin/rebuild_window.h"

#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/startup.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A box's grid cell is position / 4 for the row and position % 4 for the column: the seventh
// maintenance box, at position 6, lands in row 1, column 2.
constexpr int kMaintenanceColumns = 4;

QLabel* heading_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    return label;
}

} // namespace

RebuildWindow::RebuildWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RebuildWindow"));
    setWindowTitle(QStringLiteral("系统重建"));

    auto* notes = new QLabel(QStringLiteral("系统重建是非常重要的操作，请用户根据需要选择重建选项：\r\n\r\n"
                                            "   1 所有明细账和单据将不再存在！\r\n\r\n"
                                            "   2 在做系统重建前，请先做数据备份！\r\n\r\n"
                                            "   3 在重建期请不要使用机器，不要按动键盘！"),
                             this);
    notes->setObjectName(QStringLiteral("标签1"));
    notes->setWordWrap(true);
    auto* warning = new QLabel(QStringLiteral("警告：系统重建后数据无法恢复，请在执行前做好备份！！！"), this);
    warning->setObjectName(QStringLiteral("标签2"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #C00000; font-weight: bold;"));

    // Boxes are appended in all_rebuild_groups() order, which group_box relies on when it indexes
    // by enum value.
    for (RebuildGroup group : all_rebuild_groups()) {
        auto* box = new QCheckBox(rebuild_group_caption(group), this);
        box->setObjectName(rebuild_group_caption(group));
        boxes_ << box;
    }

    auto* business = new QGroupBox(this);
    business->setObjectName(QStringLiteral("分组框1"));
    auto* business_layout = new QHBoxLayout(business);
    business_layout->addWidget(heading_label(QStringLiteral("业务信息"), this));
    business_layout->addWidget(group_box(RebuildGroup::Documents));
    business_layout->addStretch(1);

    auto* maintenance = new QGroupBox(this);
    maintenance->setObjectName(QStringLiteral("分组框2"));
    auto* maintenance_layout = new QVBoxLayout(maintenance);
    auto* heading = new QHBoxLayout;
    // Ticking this box sets every maintenance box; unticking a single group afterwards does not
    // untick it.
    all_ = new QCheckBox(this);
    all_->setObjectName(QStringLiteral("全选选择框"));
    all_->setToolTip(QStringLiteral("全选"));
    connect(all_, &QCheckBox::toggled, this, &RebuildWindow::tick_maintenance_groups);
    heading->addWidget(heading_label(QStringLiteral("信息维护"), this));
    heading->addWidget(all_);
    heading->addStretch(1);
    maintenance_layout->addLayout(heading);
    auto* grid = new QGridLayout;
    int position = 0;
    for (RebuildGroup group : all_rebuild_groups()) {
        if (group == RebuildGroup::Documents)
            continue;
        grid->addWidget(group_box(group), position / kMaintenanceColumns, position % kMaintenanceColumns);
        ++position;
    }
    maintenance_layout->addLayout(grid);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("确定"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("取消"));
    // With neither button auto-default, Enter in the dialog does not press 确定 and start the
    // rebuild.
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &RebuildWindow::rebuild_system);
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(notes);
    layout->addWidget(warning);
    layout->addWidget(business);
    layout->addWidget(maintenance);
    layout->addStretch(1);
    layout->addLayout(buttons);
}

QList<RebuildGroup> RebuildWindow::ticked_groups() const
{
    QList<RebuildGroup> groups;
    for (RebuildGroup group : all_rebuild_groups())
        if (group_box(group)->isChecked())
            groups << group;
    return groups;
}

void RebuildWindow::tick_maintenance_groups(bool ticked)
{
    for (RebuildGroup group : all_rebuild_groups())
        if (group != RebuildGroup::Documents)
            group_box(group)->setChecked(ticked);
}

void RebuildWindow::rebuild_system()
{
    // The :: reaches the free rebuild function, not this member; a failure leaves the dialog open.
    if (!::rebuild_system(ticked_groups()))
        return;
    const bool restart = ask_question(QStringLiteral("信息清理完成，建议退出本程序，重新开始\r\n重新开始吗？"),
                                      QStringLiteral("提醒"), QuestionButtons::YesNo, this);
    // The dialog closes whichever answer is given; only a yes also ends the program.
    close();
    if (!restart)
        return;
    // The main window and the database are closed before the program ends.
    close_main_window();
    g_database.close();
    end_program(0);
}

void register_rebuild_window()
{
    register_window(QStringLiteral("RebuildWindow"), [](const WindowRequest&) { return new RebuildWindow; });
}
