#pragma once
// The system rebuild without a window: empties chosen groups of tables so that a
// shop can start afresh, after the confirmation, the restore password and a
// backup of the database. Everything is emptied and re-created in one
// transaction: a failure leaves the database as it was.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The groups, in the order they are processed.
enum class RebuildGroup {
    Customers,         // 客户资料
    Staff,             // 员工资料
    Parts,             // 配件资料
    Attendance,        // 考勤信息
    ApplianceClasses,  // 电器分类
    Dictionary,        // 数据字典
    Warehouses,        // 库房信息
    ApplianceItems,    // 电器项目库
    RepairKnowledge,   // 维修资料
    Messages,          // 消息信息 (empties nothing)
    Stores,            // 门店信息 (empties nothing)
    OperationLog,      // 操作记录
    Documents,         // 删除单据
};
inline constexpr int kRebuildGroupCount = 13;

QList<RebuildGroup> all_rebuild_groups();
// The caption of the group's check box, which is also its piece of the log text.
QString rebuild_group_caption(RebuildGroup group);
// The tables the group empties, in order.
QStringList rebuild_group_tables(RebuildGroup group);

// The backup taken before the rebuild: 系统重建前 + date and time + .wdb in the
// program folder.
QString rebuild_backup_path(const QDateTime& when);

// The log text: "系统重建：" and "<caption>" for each chosen group that clears
// something, in processing order.
QString rebuild_log_text(const QList<RebuildGroup>& groups);

// Empties the chosen groups and writes the rows the program needs (the
// administrator, ID 1, with an empty password; the main warehouse 00001 总仓库;
// with the documents all counters and balances go to 0), in one checked
// transaction. A failed statement shows its error box and everything is rolled
// back. No prompts besides that.
bool clear_rebuild_groups(const QList<RebuildGroup>& groups);

// The whole rebuild (the 确定 button): the confirmation, the restore password
// (setting 9997_90), the backup named by when, the cleared groups and the log
// row. False, with nothing changed, when the operator stops, the password is
// wrong, the backup fails or a statement fails.
bool rebuild_system(const QList<RebuildGroup>& groups, const QDateTime& when = QDateTime::currentDateTime());
