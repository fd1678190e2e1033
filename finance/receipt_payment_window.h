#pragma once
// 单 据: the window of the receipt (收款单) and payment (付款单) kinds, whose
// business category begins with 4. The operator picks a partner, enters the
// money received or paid and a discount, and spreads it over the partner's open
// documents; every save posts and audits. Opened modal by the dispatcher ("913"
// + kind ID, tag "新增") and by open_document (tag "修改"), with
// g_receipt_payment_doc_kind and g_receipt_payment_doc_id.

#include "documents/document_commands.h"
#include "documents/document_position.h"
#include "finance/receipt_payment.h"

#include <QDialog>

class BalloonTip;
class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;

class ReceiptPaymentWindow : public QDialog {
    Q_OBJECT
public:
    explicit ReceiptPaymentWindow(const QString& tag, QWidget* parent = nullptr);

    // Created handler: the kind, its right and check, the combos; then a new
    // document or the stored g_receipt_payment_doc_id.
    void set_up_window();
    // Shows the stored document; "无记录了！" and false when there is none.
    bool load_receipt_payment(const QString& document_id);
    // Fills the grid with the open documents of the chosen partner.
    void list_open_documents_of_party();
    // Spreads the money over the grid ("自动分配") and shows what is left.
    void allocate_settlement_amount();
    // True only when a full save committed. Never closes the window.
    bool save_receipt_payment();
    // Navigation toolbar: 1 new, 3 previous, 4 next, 23 close.
    void run_navigation_toolbar(int index);
    // Document toolbar: 0 print preview, 2 save, 3 audit.
    void run_document_toolbar(int index);
    void audit_receipt_payment();
    void unaudit_receipt_payment();
    void pick_partner();
    void handle_grid_key(int key);

    DocumentCommands& commands() { return commands_; }
    ReceiptPayment form_document() const;

    QString tag() const { return tag_; }
    QString document_id() const { return g_id_; }
    QString state() const { return state_; }
    bool refused() const { return refused_; }
    QString last_balloon() const { return last_balloon_; }

    DataGrid* grid() const { return grid_; }
    QComboBox* partner_combo() const { return partner_; }
    QComboBox* handler_combo() const { return handler_; }
    QComboBox* account_combo() const { return account_; }
    QComboBox* method_combo() const { return method_; }
    QComboBox* template_combo() const { return template_; }
    QLineEdit* number_box() const { return number_; }
    QLineEdit* amount_box() const { return amount_; }
    QLineEdit* discount_box() const { return discount_; }
    QLineEdit* remark_box() const { return remark_; }
    QDateEdit* date_box() const { return date_; }
    QCheckBox* auto_box() const { return auto_box_; }
    QLabel* amount_label() const { return amount_label_; }
    QLabel* available_label() const { return available_; }
    QLabel* stamp() const { return stamp_; }
    QLabel* cover() const { return cover_; }
    QAction* habit_action() const { return habit_; }
    QToolBar* navigation_toolbar() const { return toolbar_; }
    QToolBar* document_toolbar() const { return toolbar1_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void reset_form();
    void start_new_document();
    void set_header_enabled(bool enabled);
    void set_up_grid();
    void show_lines(const QList<SettlementLine>& lines, bool audited);
    QList<SettlementLine> grid_lines() const;
    void show_field_balloon(ReceiptField field);

    QString tag_;
    QString g_id_;  // mirrors g_receipt_payment_doc_id
    QString state_;
    bool refused_ = false;
    bool filling_ = false;
    bool date_set_ = false;
    DocumentPlace place_;
    DocumentCommands commands_;

    DataGrid* grid_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QLineEdit* number_ = nullptr;
    QDateEdit* date_ = nullptr;
    QComboBox* partner_ = nullptr;
    QPushButton* picker_button_ = nullptr;
    QComboBox* handler_ = nullptr;
    QComboBox* account_ = nullptr;
    QComboBox* method_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QCheckBox* auto_box_ = nullptr;
    QCheckBox* audit_box_ = nullptr;
    QLabel* amount_label_ = nullptr;
    QLabel* available_ = nullptr;
    QComboBox* template_ = nullptr;
    QLabel* stamp_ = nullptr;
    QLabel* cover_ = nullptr;
    QAction* habit_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    QString last_balloon_;
};

void register_receipt_payment_window();
