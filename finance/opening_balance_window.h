#pragma once
// 期初设置: the parts with their opening stock, the partners with their opening
// receivable or payable and the cash and bank accounts with their opening
// balance, one tab each over one shared grid. Double-clicking a record that
// nothing refers to opens OpeningBalanceEditWindow for it. Opened modally from
// the main menu (right 5224).

#include <QDialog>
#include <QMap>

class DataGrid;
class QPushButton;
class QTabBar;

class OpeningBalanceWindow : public QDialog {
    Q_OBJECT
public:
    explicit OpeningBalanceWindow(QWidget* parent = nullptr);
    ~OpeningBalanceWindow() override;

    // The tab chosen: lays the grid out for the page and shows its first page.
    void change_opening_page(int page);
    void fill_opening_balance_page(int offset, int count);
    void previous_page();
    void next_page();
    // Grid double-click on a row.
    void open_opening_entry(int row);
    // Writes saved values into the current row (by column).
    void set_current_row_cells(const QMap<int, QString>& cells);

    // The list that is open, or none.
    static OpeningBalanceWindow* open_list();

    QTabBar* tabs() const { return tabs_; }
    DataGrid* grid() const { return grid_; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }

private:
    QTabBar* tabs_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    int offset_ = 0;
};

void register_opening_balance_window();
