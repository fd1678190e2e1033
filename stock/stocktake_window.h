#pragma once
// 库存盘点: counts the stock of one warehouse on one date. The options panel
// starts (or continues) the stocktake; the uncounted page takes the counted
// quantities and stores the checked rows as counted; the counted page lists
// them with their differences and turns them into a stocktake adjustment
// document in the goods document window, whose save moves the stock. Opened
// non-modal, owned by the main window.

#include <QWidget>

class BalloonTip;
class DataGrid;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class StockDocumentWindow;

inline const QString kStocktakeHelp = QStringLiteral(
    "第一步：点开[选项]，选择盘点仓库和盘点日期后按[确定]。\r\n\r\n"
    "第二步：选择[未盘点表]输入盘点数量，系统自动计算盈亏数量。输入完成点[未盘转已盘]。\r\n\r\n"
    "第三步：选择盘点调整单后点[生成盘点调整单]。在弹出的盘点单中如果没有问题直接点保存。");

class StocktakeWindow : public QWidget {
    Q_OBJECT
public:
    explicit StocktakeWindow(QWidget* parent = nullptr);

    // Warehouse chosen: the date box and 重新盘点 follow the newest stocktake row.
    void show_warehouse_stocktake_state();
    // 选 项: the remembered warehouse, then the panel.
    void show_stocktake_options();
    void hide_stocktake_options();
    // 确定.
    void start_stocktake();
    // 重新盘点.
    void clear_stocktake();
    // The tab page: 0 未盘点表, 1 已盘点表.
    void switch_stocktake_tab(int page);
    void load_stocktake_grid(int mode);
    // Enter in the search box: the uncounted page with the search text.
    void search_uncounted();
    // A cell of the grid was edited (the counted quantity, or the check box).
    void recalc_stocktake_difference(int row, int column);
    // 未盘转已盘 or 已盘删除, by the button's caption.
    void move_counted_rows();
    void show_help();
    // 生成盘点调整单: the document window it opened and filled, or nullptr.
    StockDocumentWindow* create_stocktake_document();

    DataGrid* grid() const { return grid_; }
    QComboBox* warehouse_combo() const { return warehouse_; }
    QComboBox* kind_combo() const { return kinds_; }
    QDateEdit* date_box() const { return date_; }
    QGroupBox* options_panel() const { return options_; }
    QPushButton* move_button() const { return move_; }
    QPushButton* clear_button() const { return clear_; }
    QPushButton* generate_button() const { return generate_; }
    QLineEdit* search_box() const { return search_; }
    QTabBar* tabs() const { return tabs_; }
    QLabel* status_label() const { return status_; }
    BalloonTip* balloon() const { return balloon_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString chosen_warehouse() const;
    QString chosen_date() const;
    // The stocktake on screen was closed: the grid empties and nothing more
    // can be counted or generated from it.
    void leave_closed_stocktake();
    // After a count was refused: the stocktake as stored (closed, or the page
    // read again).
    void show_stored_stocktake();

    bool filling_ = false;
    bool started_ = false;
    // The stocktake started by 确定: its rows are loaded and stored for these.
    QString started_warehouse_;
    QString started_date_;

    BalloonTip* balloon_ = nullptr;
    QPushButton* move_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTabBar* tabs_ = nullptr;
    DataGrid* grid_ = nullptr;
    QComboBox* kinds_ = nullptr;
    QPushButton* generate_ = nullptr;
    QGroupBox* options_ = nullptr;
    QComboBox* warehouse_ = nullptr;
    QDateEdit* date_ = nullptr;
    QPushButton* clear_ = nullptr;
    QWidget* top_ = nullptr;
};

void register_stocktake_window();
