#pragma once
// 单据: the one window of every goods document (purchase, sale, returns, loans,
// transfers, stocktake results, shortage requests ...). The kind record shapes
// it: the counterparty's table, the settlement fields, the number lock, the
// audit on save and the stock movement. Opened modal by the dispatcher ("913" +
// kind ID, tag "新增"), by open_document (tag "修改") and by the main menu
// entries 缺件申请单 and 其它单据, with g_stock_doc_id and g_stock_doc_kind.

#include "documents/document_window_base.h"
#include "stock/stock_document.h"

class QFrame;

class StockDocumentWindow : public DocumentWindowBase {
    Q_OBJECT
public:
    explicit StockDocumentWindow(const QString& tag, QWidget* parent = nullptr);
    ~StockDocumentWindow() override;

    // Created handler: sets the window up for g_stock_doc_kind and shows a new
    // document (tag "新增") or loads g_stock_doc_id (tag "修改").
    void open_stock_document();
    // Shows the stored document; false when there is none ("无记录了！").
    bool load_stock_document(const QString& document_id);
    // Main toolbar by index: 1 new, 3 previous, 4 next, 23 close.
    void run_stock_doc_toolbar(int index);
    // Second toolbar by index: 0 print preview, 2 save, 3 audit.
    void run_stock_doc_toolbar2(int index);
    // 1 when stored, 0 when refused or failed. Never closes the window.
    int save_stock_document();
    void audit_stock_document();
    void unaudit_stock_document();
    void pick_stock_counterparty();

    // Lines.
    void edit_stock_line();  // recompute amounts and total
    void put_part_into_stock_grid(const QString& part_id);
    void pick_part_for_stock_line(int row, int column);
    void reprice_all_lines(const QString& link);
    void handle_stock_grid_key(int key);
    // The part whose code is typed into column 1 of the row.
    void take_typed_code(int row);
    // Replaces the lines by the given ones (a generated document, such as a
    // stocktake adjustment): each part's row from its record, then the given
    // quantity and price, the amount quantity x price. The form counts as changed.
    // A stocktake's adjustment names its stocktake and the count rows it was
    // made from, which its save checks and marks.
    void put_generated_lines(const QList<StockLine>& lines, const StocktakeSource& stocktake = {});

    StockDocument form_document() const;

signals:
    // After each save that stored the document (the window that generated it,
    // such as the stocktake's, shows what the save marked).
    void stock_document_saved();

public:
    bool chooser_shown() const;
    const QStringList& line_fields() const { return fields_; }
    int field_column(const QString& field) const;

    QComboBox* counterparty_combo() const { return counterparty_; }
    QComboBox* warehouse_combo() const { return warehouse_; }
    QComboBox* settled_now_combo() const { return settled_now_; }
    QComboBox* link_combo() const { return link_; }
    QComboBox* kind_combo() const { return kind_combo_; }
    QLineEdit* goods_total_box() const { return goods_total_; }
    QLineEdit* discount_box() const { return discount_; }
    QLabel* counterparty_label() const { return counterparty_label_; }
    QLabel* warehouse_label() const { return warehouse_label_; }
    QToolBar* main_toolbar() const { return toolbar_; }
    QToolBar* line_toolbar() const { return toolbar2_; }

protected:
    // The kind chooser asks nothing; a running command keeps the window.
    bool has_unsaved_changes() const override { return modified_ && !chooser_shown(); }
    bool may_close() const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void reset_form();
    // The save and audit buttons of both toolbars (off for a document the
    // window only shows).
    void enable_writes(bool enabled);
    void start_new_document();
    void show_settlement_group(bool shown);
    void show_field_balloon(StockDocumentField field);
    // Every line editable in column 1 (the code) and JJRK, SL, DJ, JE only.
    void protect_lines();
    void after_audit();
    // The shown document as loaded or last written here, for the write guard.
    LoadedRecord shown_record() const;
    bool code_column_usable() const;

    bool date_set_ = false;
    qint64 change_stamp_ = 0;  // XGBJ of the shown document as loaded or last written here
    StocktakeSource stocktake_;  // the stocktake (and its counts) the generated lines adjust
    QStringList fields_;
    QToolBar* toolbar_ = nullptr;
    QToolBar* toolbar2_ = nullptr;
    QComboBox* counterparty_ = nullptr;
    QPushButton* chooser_button_ = nullptr;
    QComboBox* warehouse_ = nullptr;
    QLineEdit* goods_total_ = nullptr;
    QComboBox* settled_now_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QComboBox* link_ = nullptr;
    QLabel* reversed_label_ = nullptr;
    QLabel* counterparty_label_ = nullptr;
    QLabel* warehouse_label_ = nullptr;
    QLabel* link_label_ = nullptr;
    QList<QWidget*> settlement_group_;
    QFrame* chooser_panel_ = nullptr;
    QComboBox* kind_combo_ = nullptr;
    QLabel* busy_ = nullptr;
};

void register_stock_document_window();
