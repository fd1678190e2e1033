#pragma once
// 会计科目: the tree of accounts and subjects (kjkm), one account class a tab,
// with the balance of the chosen entry; add a child, change, delete, ledger.
// Opened modally by module code 5211.

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

class ChartOfAccountsWindow : public QDialog {
    Q_OBJECT
public:
    explicit ChartOfAccountsWindow(QWidget* parent = nullptr);

    void fill_chart_tree();
    void show_subject_balance();
    void add_child_subject();
    void edit_subject();
    void delete_subject();
    void open_chart_ledger();

    QTabBar* tabs() const { return tabs_; }
    QTreeWidget* tree() const { return tree_; }
    QCheckBox* show_stopped() const { return show_stopped_; }
    QLineEdit* balance() const { return balance_; }
    // The tree item holding that node key, or none.
    QTreeWidgetItem* find_item(const QString& key) const;

private:
    QString current_key() const;
    void edit_with(const QString& tag, const QString& edit_id);

    QTabBar* tabs_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QCheckBox* show_stopped_ = nullptr;
    QLineEdit* balance_ = nullptr;
};

void register_chart_of_accounts_window();
