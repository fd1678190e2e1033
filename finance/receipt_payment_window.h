#pragma once
// 单 据: the window of the receipt (收款单) and payment (付款单) kinds, whose
// business category begins with 4. The operator picks a partner, enters the
// money received or paid and a discount, and spreads it over the partner's open
// documents; every save posts and audits. Opened modal by the dispatcher ("913"
// + kind ID, tag "新增") and by open_document (tag "修改"), with
// g_receipt_payment_doc_kind and g_receipt_payment_doc_id.

#include "documents/document_window_base.h"
#include "finance/receipt_payment.h"

class ReceiptPaymentWindow : public DocumentWindowBase {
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

    ReceiptPayment form_document() const;


    QComboBox* partner_combo() const { return partner_; }
    QLineEdit* amount_box() const { return amount_; }
    QLineEdit* discount_box() const { return discount_; }
    QCheckBox* auto_box() const { return auto_box_; }
    QLabel* amount_label() const { return amount_label_; }
    QLabel* available_label() const { return available_; }
    QToolBar* navigation_toolbar() const { return toolbar_; }
    QToolBar* document_toolbar() const { return toolbar1_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void reset_form();
    void start_new_document();
    void set_up_grid();
    void show_lines(const QList<SettlementLine>& lines, bool audited);
    QList<SettlementLine> grid_lines() const;
    void show_field_balloon(ReceiptField field);

    bool date_set_ = false;
    qint64 change_stamp_ = 0;  // XGBJ of the shown document as loaded or last written here
    QToolBar* toolbar_ = nullptr;
    QToolBar* toolbar1_ = nullptr;
    QComboBox* partner_ = nullptr;
    QPushButton* picker_button_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QCheckBox* auto_box_ = nullptr;
    QLabel* amount_label_ = nullptr;
    QLabel* available_ = nullptr;
};

void register_receipt_payment_window();
