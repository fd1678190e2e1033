#pragma once
// 单据: the one window of every goods document (purchase, sale, returns, loans,
// transfers, stocktake results, shortage requests ...). The kind record shapes
// it: the counterparty's table, the settlement fields, the number lock, the
// audit on save and the stock movement. Opened modal by the dispatcher ("913" +
// kind ID, tag "新增"), by open_document (tag "修改") and by the main menu
// entries 缺件申请单 and 其它单据, with g_stock_doc_id and g_stock_doc_kind.

#include "documents/document_commands.h"
#include "documents/document_position.h"
#include "stock/stock_document.h"

#include <QDialog>

class BalloonTip;
class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;

class StockDocumentWindow : public QDialog {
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

    DocumentCommands& commands() { return commands_; }
    StockDocument form_document() const;

    QString tag() const { return tag_; }
    QString document_id() const { return g_id_; }
    QString state() const { return state_; }
    bool modified() const { return modified_; }
    bool chooser_shown() const;
    // True when the set-up refused the kind (right, incomplete kind) and closed.
    bool refused() const { return refused_; }
    const QStringList& line_fields() const { return fields_; }
    int field_column(const QString& field) const;

    DataGrid* grid() const { return grid_; }
    QComboBox* counterparty_combo() const { return counterparty_; }
    QComboBox* warehouse_combo() const { return warehouse_; }
    QComboBox* handler_combo() const { return handler_; }
    QComboBox* account_combo() const { return account_; }
    QComboBox* settled_now_combo() const { return settled_now_; }
    QComboBox* link_combo() const { return link_; }
    QComboBox* template_combo() const { return template_; }
    QComboBox* kind_combo() const { return kind_combo_; }
    QLineEdit* number_box() const { return number_; }
    QLineEdit* goods_total_box() const { return goods_total_; }
    QLineEdit* discount_box() const { return discount_; }
    QLineEdit* remark_box() const { return remark_; }
    QDateEdit* date_box() const { return date_; }
    QCheckBox* audit_box() const { return audit_box_; }
    QLabel* cover() const { return cover_; }
    QLabel* stamp() const { return stamp_; }
    QLabel* counterparty_label() const { return counterparty_label_; }
    QLabel* warehouse_label() const { return warehouse_label_; }
    QAction* habit_action() const { return habit_; }
    QToolBar* main_toolbar() const { return toolbar_; }
    QToolBar* line_toolbar() const { return toolbar2_; }
    QString last_balloon() const { return last_balloon_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void reset_form();
    void start_new_document();
    void set_header_enabled(bool enabled);
    void show_settlement_group(bool shown);
    void show_field_balloon(StockDocumentField field);
    void mark_modified();
    void after_audit();
    QString combo_id(const QComboBox* combo) const;
    bool code_column_usable() const;

    QString tag_;
    QString g_id_;  // mirrors g_stock_doc_id
    QString state_;
    bool modified_ = false;
    bool filling_ = false;
    bool date_set_ = false;
    bool refused_ = false;
    QStringList fields_;
    DocumentPlace place_;
    DocumentCommands commands_;

    DataGrid* grid_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QToolBar* toolbar2_ = nullptr;
    QLineEdit* number_ = nullptr;
    QDateEdit* date_ = nullptr;
    QComboBox* counterparty_ = nullptr;
    QPushButton* chooser_button_ = nullptr;
    QComboBox* warehouse_ = nullptr;
    QComboBox* handler_ = nullptr;
    QComboBox* method_ = nullptr;
    QComboBox* account_ = nullptr;
    QLineEdit* goods_total_ = nullptr;
    QComboBox* settled_now_ = nullptr;
    QLineEdit* discount_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QComboBox* link_ = nullptr;
    QComboBox* template_ = nullptr;
    QCheckBox* audit_box_ = nullptr;
    QLabel* stamp_ = nullptr;
    QLabel* reversed_label_ = nullptr;
    QLabel* counterparty_label_ = nullptr;
    QLabel* warehouse_label_ = nullptr;
    QLabel* link_label_ = nullptr;
    QList<QWidget*> settlement_group_;
    QFrame* chooser_panel_ = nullptr;
    QComboBox* kind_combo_ = nullptr;
    QLabel* cover_ = nullptr;
    QLabel* busy_ = nullptr;
    QAction* habit_ = nullptr;
    BalloonTip* balloon_ = nullptr;
    QString last_balloon_;
};

void register_stock_document_window();
