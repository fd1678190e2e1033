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
class SlicedCount;

class OpeningBalanceWindow : public QDialog {
    Q_OBJECT
public:
    explicit OpeningBalanceWindow(QWidget* parent = nullptr);
    ~OpeningBalanceWindow() override;

    // The tab chosen: lays the grid out for the page and shows its first page.
    void change_opening_page(int page);
    // Shows the page at the offset of the tab's list, its records counted
    // between events and a page whose rows are not counted yet shown once
    // they are.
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
    // Whether the count of the list shown goes on, or its page waits for
    // its rows.
    bool counting() const;

private:
    // The next-page button of the page shown, by the records counted so far.
    void show_opening_count();

    QTabBar* tabs_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    int offset_ = 0;
    int shown_rows_ = 0;
    bool page_waiting_ = false;  // the page shown waits for its rows
    // The count of the tab's list, read in slices between events.
    SlicedCount* counter_ = nullptr;
};

void register_opening_balance_window();
