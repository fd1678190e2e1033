#pragma once
// ComplaintWindow: one complaint (kind 35) or rework record (kind 36) about a
// repair order, with the penalties of the order's service staff and, for rework,
// the new repair order the save opens and the history of the rework chain.

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

// A date box of the complaint and contact-card forms: keys go through the date
// mask, a double-click writes the business date with the present clock time.
void make_business_date_box(QLineEdit* box);

class ComplaintWindow : public QDialog {
    Q_OBJECT
public:
    // tag: "新增" or "修改"; reads g_complaint_kind, g_complaint_id and
    // g_complaint_order_id.
    explicit ComplaintWindow(const QString& tag, QWidget* parent = nullptr);
    ~ComplaintWindow() override;

    void choose_complaint_order();
    void load_complaint_order();
    // True when the record was written and the window closed.
    bool save_complaint();
    // The new repair order a rework save opened and saved, kept for the retry of
    // a failed insert ("" while none).
    QString linked_new_order_id() const { return new_order_id_; }

private:
    void set_up_complaint_window();
    void add_rework_history_row(const QString& order_id, const QString& date);
    QLineEdit* panel_box(const QString& name);

    QString tag_;
    QString kind_id_;
    QString new_order_id_;
    qint64 loaded_stamp_ = 0;  // XGBJ of the record as loaded
    QString own_orders_;       // own_orders_clause() of the last load
    QList<QLineEdit*> panel_;
    QPushButton* chooser_ = nullptr;
    QLabel* remark_label_ = nullptr;
    QLineEdit* number_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* category_label_ = nullptr;
    QLineEdit* received_ = nullptr;
    QComboBox* receiver_ = nullptr;
    QLineEdit* cause_ = nullptr;
    QLineEdit* report_ = nullptr;
    DataGrid* staff_grid_ = nullptr;
    QCheckBox* new_order_box_ = nullptr;
    QTabWidget* pages_ = nullptr;
    DataGrid* history_ = nullptr;
    QLineEdit* handling_ = nullptr;
    QLineEdit* handled_ = nullptr;
    QComboBox* handler_ = nullptr;
};
