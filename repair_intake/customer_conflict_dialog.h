#pragma once
// 客户名称冲突: the customers that already carry the typed name; the operator
// takes one (确定 or a double-click) or registers a new one (新建). The close
// box is refused. Reads g_conflict_name, leaves g_conflict_customer_id.

#include <QDialog>

class DataGrid;
class QCloseEvent;

class CustomerConflictDialog : public QDialog {
    Q_OBJECT
public:
    explicit CustomerConflictDialog(QWidget* parent = nullptr);

    // Lays out the list and fills it with the customers of the name.
    void list_conflicting_customers();
    // Takes the customer of the current data row and closes; stays open without one.
    void choose_existing_customer();
    // A new customer: closes with an empty choice.
    void keep_new_customer();

    DataGrid* grid() const { return grid_; }

    // Escape and the close box leave the dialog open.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    DataGrid* grid_ = nullptr;
    bool finishing_ = false;
};
