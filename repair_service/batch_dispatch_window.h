#pragma once
// 批量派工: hands waiting repair orders to a repairman one at a time; the
// dispatched orders gather in a second list that can be printed.

#include "documents/write_guard.h"

#include <QDialog>
#include <QHash>

class DataGrid;
class QComboBox;
class QLineEdit;

class BatchDispatchWindow : public QDialog {
    Q_OBJECT
public:
    explicit BatchDispatchWindow(QWidget* parent = nullptr);

    void list_waiting_orders();
    void dispatch_checked_orders();
    void print_dispatched_orders();
    void design_dispatch_print_template();
    // Double-click of the dispatch-time box.
    void reset_dispatch_time();

    DataGrid* waiting() const { return waiting_; }
    DataGrid* dispatched() const { return dispatched_; }
    QComboBox* brand() const { return brand_; }
    QComboBox* repairman() const { return repairman_; }
    QComboBox* print_choice() const { return print_; }
    QLineEdit* dispatch_time() const { return time_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void append_order_row(DataGrid* grid, const QString& order_id, bool waiting);

    QComboBox* brand_ = nullptr;
    DataGrid* waiting_ = nullptr;
    QHash<QString, LoadedRecord> waiting_read_;  // each waiting order as the list read it
    QComboBox* repairman_ = nullptr;
    QLineEdit* time_ = nullptr;
    QComboBox* print_ = nullptr;
    DataGrid* dispatched_ = nullptr;
};

void register_batch_dispatch_window();
