#pragma once
// RebuildWindow (系统重建): the check boxes of the groups the system rebuild
// empties (system_rebuild.h) and the button that runs it.

#include "admin/system_rebuild.h"

#include <QDialog>
#include <QList>

class QCheckBox;

class RebuildWindow : public QDialog {
    Q_OBJECT
public:
    explicit RebuildWindow(QWidget* parent = nullptr);

    // 确定: runs the rebuild of the ticked groups; afterwards offers to end the
    // program. After a refusal or a failure the window stays open.
    void rebuild_system();
    // The caption-less box beside 信息维护: ticks or unticks the twelve boxes
    // other than 删除单据.
    void tick_maintenance_groups(bool ticked);

    QList<RebuildGroup> ticked_groups() const;
    QCheckBox* group_box(RebuildGroup group) const { return boxes_.at(static_cast<int>(group)); }
    QCheckBox* all_box() const { return all_; }

private:
    QList<QCheckBox*> boxes_;
    QCheckBox* all_ = nullptr;
};

void register_rebuild_window();
