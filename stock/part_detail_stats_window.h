#pragma once
// 配件明细统计: the lines of a date range summed per part (quantity, last price,
// amount), narrowed to one kind and one part when chosen; a double click opens
// the part's stock ledger. Docks itself as the page of the main window.

#include <QWidget>

class DataGrid;
class QComboBox;
class QDateEdit;

class PartDetailStatsWindow : public QWidget {
    Q_OBJECT
public:
    explicit PartDetailStatsWindow(QWidget* parent = nullptr);

    // The kind of the kind combo's item (0 for 所有明细单据).
    void query_part_movements();
    // The toolbar by button index: 1 查询, 3 打印, 4 导出.
    void run_part_stats_toolbar(int index);
    // The picture button: a part from the picker into the part box.
    void pick_part();
    // Puts the part into the part box and selects it.
    void show_part(const QString& part_id);
    void open_part_ledger_from_stats();
    void print_stats();
    void export_stats();

    DataGrid* grid() const { return grid_; }
    QDateEdit* start_date() const { return from_; }
    QDateEdit* end_date() const { return to_; }
    QComboBox* kind_combo() const { return kinds_; }
    QComboBox* part_combo() const { return part_; }

private:
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QComboBox* part_ = nullptr;
    DataGrid* grid_ = nullptr;
};

void register_part_detail_stats_window();
