#pragma once
// 接机登记: the repair order form. One order at a time is taken in, edited,
// saved, audited and printed; the form renews itself in place for a new order,
// after a save, a save-and-copy, an audit and a find by number. Opened modal by
// the dispatcher (tag "新增"), open_document and the repair lists (tag "修改"),
// the complaint form (rework copy) and the caller display, with the order and
// kind of the session's repair order hand-over; the form names back there the
// order it shows.

#include "documents/document_position.h"
#include "repair_intake/repair_order_form.h"
#include "repair_intake/repair_order_load.h"
#include "repair_intake/repair_order_state.h"

#include <QElapsedTimer>
#include <QDialog>
#include <QHash>
#include <QLabel>

struct SqlCondition;

class BalloonTip;
class QBoxLayout;
class DataGrid;
class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QListView;
class QMenu;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidget;

class RepairOrderWindow : public QDialog {
    Q_OBJECT
public:
    explicit RepairOrderWindow(const QString& tag, QWidget* parent = nullptr);
    // A form built ahead of its opening, between events: made empty, built a
    // piece at a time (build_next_piece), readied for its first frame a step
    // at a time (warm_up_next_step), then opened for a request (open_as). The
    // clerk's click then only fills it in.
    struct BuiltAhead {};
    RepairOrderWindow(BuiltAhead, QWidget* parent = nullptr);
    // Builds the form's next piece: true while pieces are left after it.
    bool build_next_piece();
    bool whole() const { return pieces_built_ >= kPieces; }
    // The next step of readying a whole form not yet shown for its first
    // frame (a strip painted out of sight, then its window and buffer made):
    // true while steps are left after it.
    bool warm_up_next_step();
    // Opens the form (built whole first, if need be) for the tag and the
    // session's repair order hand-over.
    void open_as(const QString& tag);
    ~RepairOrderWindow() override;

    QString tag() const { return tag_; }
    // What the form knows of the order it shows (its widgets aside).
    RepairOrderState& state() { return state_; }
    const RepairOrderState& state() const { return state_; }

    // --- opening and loading
    void open_repair_order_form();
    void set_up_repair_order_form();
    // Shows the stored order of the form's kind; false ("无记录了！" shown when
    // it is missing) leaves the form as it was.
    bool load_repair_order(const QString& order_id);
    // Previous/next order of the kind; unsaved edits are offered for saving first.
    bool step_order(DocumentStep step);
    void find_order_by_number();
    void apply_repair_order_rights(const QString& mode);

    // --- frame
    void run_order_nav_toolbar(int index);
    void run_order_action_toolbar(int index);
    // The save button: save, then close, start a new order or reload as the habits say.
    bool save_order_with_habits();
    void save_then_new_order();
    void save_and_copy_repair_order();
    void toggle_save_then_new();
    void toggle_save_then_close();
    void toggle_save_before_print();
    void remember_print_template();
    // The answer of the close question: true lets the window close.
    bool confirm_order_form_close();
    void show_fee_boxes_for_tab(int page);
    void fill_order_time(QLineEdit* box);
    void apply_status_from_date_field(QLineEdit* box);

    // --- print and shortage request
    bool print_repair_order();
    void design_order_template();
    void request_missing_parts();

    // --- parts grid
    void pick_part_for_order();
    // The code typed into a cell of the parts grid (the current cell when none
    // is named): a part it names is put into the row; a number that names none
    // opens the picker with it when offer_picker, else stays for the clerk.
    void look_up_typed_part();
    void look_up_typed_part(int row, int column, bool offer_picker);
    void put_part_into_order_grid(const QString& part_id);
    void handle_parts_grid_key(int key);
    void run_price_link(const QString& link);
    // The state cell of a 待用 or 已用 row: offers both; the choice recomputes.
    QStringList line_states_offered(int row) const;
    void choose_line_state(int row, const QString& state);
    // The 取自 column: which stock each row takes from (the warehouse or the
    // chosen staff member's holding), decided by the routine the save takes
    // it by (part_row_sources).
    void show_part_sources();
    QString part_source(int row) const;

    // --- service staff
    void pick_repairman();
    void choose_from_side_list(int index);
    void remove_repairman(int key);
    void refill_staff_combo();
    // The 结算单位 list about to open: exactly this order's parties.
    void offer_settlement_parties();
    void remember_staff_cell(int row, int column);
    void note_commission_edit(int row, int column);

    // --- customer and history (the typing helpers build on these)
    void fill_customer_fields(const QString& table, const QString& id, int appliance);
    // History of earlier orders in 超级列表框1: rows of wxsj for the condition,
    // whose values are bound; at most 1000.
    void show_repair_history(const QString& condition, const QVariantList& values);
    // Handlers of the customer look-up; a true return swallows the key (Qt key code, 0 for typed text).
    bool handle_customer_name_key(int key);
    void open_customer_helper();
    void take_typed_customer();
    void fill_customer_helper();
    void take_helper_customer();
    void pick_order_customer();
    bool handle_phone_key(QLineEdit* box, int key);
    bool show_repeat_repairs(QLineEdit* box, int key);

    // --- typing helpers of the appliance and phrase fields (index into kHelperMembers)
    bool handle_helper_key(int member, int key);
    void helper_text_changed(int member);
    void fill_helper_list(const QString& table, QComboBox* list, const SqlCondition& condition);
    void take_helper_entry(int member);
    void leave_helper_field(int member);
    void fill_model_brand_category(const QString& model_id);
    void pick_reported_fault();
    void pick_accessory();
    // The drop-down of a helper list (組合框_助…) shown under its field.
    bool helper_list_open(const QString& list_name) const;

    // --- details balloon and second toolbar
    void run_balloon_link(const QString& link);
    void show_order_details(const QString& order_id);
    void hide_details_box();
    void run_second_toolbar(int index);
    QToolBar* second_toolbar() const { return second_bar_; }
    QLabel* details_box() const { return details_; }

    // --- fees
    void recalc_order_fees();
    // The inspection fee box left after the operator typed in it: the charge
    // follows, so that the fees keep adding up.
    void take_typed_inspection_fee();
    // The warranty's fee mode; a stored order (shown_as_stored) only gets its
    // stored fee rows, none of its amounts is recomputed.
    void apply_warranty_choice(bool shown_as_stored = false);
    void settle_in_full_clicked();

    // The form as the engine reads it, and its amounts written back.
    RepairOrderForm collect_form() const;
    void show_amounts(const RepairOrderForm& form);

    // Controls by objectName.
    QWidget* control(const QString& name) const { return controls_.value(name); }
    QLineEdit* edit(const QString& name) const;
    QComboBox* combo(const QString& name) const;
    QCheckBox* check(const QString& name) const;
    DataGrid* parts_grid() const { return parts_; }
    DataGrid* staff_grid() const { return staff_; }
    DataGrid* fee_total_grid() const { return fee_total_; }
    DataGrid* parameter_grid() const { return parameters_; }
    QTreeWidget* side_list() const { return side_list_; }
    QTabWidget* pages() const { return pages_; }
    QTabWidget* side_pages() const { return side_pages_; }
    QLabel* busy_overlay() const { return overlay_; }
    QAction* action(const QString& text) const { return actions_.value(text); }
    QMenu* menu(const QString& title) const { return menus_.value(title); }
    // The balloon of the form's notices and choices, made when first shown.
    BalloonTip* balloon() const;
    const OrderLocks& locks() const { return locks_; }
    const QStringList& states() const { return state_names_; }
    int field_column(const QString& field) const;

    // Escape closes as the close button does: unsaved changes are asked about.
    void reject() override;
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static constexpr int kPieces = 9;
    // Steps of a few milliseconds each, the first frame's costs spread over
    // turns: the strips, the stamp, the window, then its buffer by bands.
    static constexpr int kWarmStrips = 12;
    static constexpr int kBufferBands = 4;
    static constexpr int kWarmSteps = kWarmStrips + 2 + kBufferBands;
    void build_pop_ups();
    // The boxes' and grids' signals connected to the form.
    void wire();
    QWidget* build_customer_box();
    QWidget* build_appliance_box();
    QWidget* build_fault_box();
    // The tab pages: page 0 makes the tab widget.
    void build_page(int page);
    void build_feedback_page();
    void build_parts_page();
    void build_other_fees_page();
    void build_parameters_page();
    void build_hand_over_page();
    void build_money_page();
    QWidget* build_side();
    void build_toolbars(QWidget* bar_holder);
    QLineEdit* add_edit(const QString& name);
    QComboBox* add_combo(const QString& name, bool editable = true);
    QCheckBox* add_check(const QString& name, const QString& caption);
    QLabel* add_label(const QString& name, const QString& caption);

    void show_loaded_form(const RepairOrderForm& form);
    void fill_lists();
    void fill_fee_subjects();
    void reopen_as(const QString& tag);
    // The audit state and change stamp a save or audit of the form left.
    void keep_written_state(const RepairOrderForm& form);
    // Saves unsaved edits when the operator wants: false when he cancels or the save fails.
    bool settle_unsaved_changes();
    bool save_order();
    bool multi_fee_state() const;
    void recompute_parts();
    // The repairman whose parts the grid books is chosen; else says what is
    // missing: "请先派工， 再选择员工!" with none dispatched, "请选择员工" otherwise.
    bool parts_staff_chosen();
    void lock_parts_cells();
    // Opens the part picker for the current row with the warehouse's stock and
    // the chosen repairman's holding, starting from the text searched.
    void run_part_picker(const QString& search);
    // The first data row that holds text but no part (0 when none) and that
    // text: the save keeps a line only with its part, and drops none unsaid.
    int unfinished_part_row(QString* text = nullptr) const;
    int line_state_column() const;
    QString row_state(int row) const;
    void set_customer_lock(bool name_locked, bool phones_locked);
    void hide_overlay();
    void build_helpers();
    // A key in a helper's field: typed text closes the list (its change opens
    // it again), Up and Down move the highlight, Enter is the caller's.
    enum class HelperKey { Typed, Moved, Enter };
    HelperKey route_helper_key(QComboBox* list, const QString& popup_key, int key);
    void open_helper_list(QComboBox* list, QLineEdit* field);
    void close_helper_list(QComboBox* list);
    void highlight_helper(QComboBox* list, int index);
    bool move_helper_highlight(QComboBox* list, int key);
    void show_hint(const QString& text);
    QString history_order_id() const;

    QString tag_;
    bool opened_ = false;
    int pieces_built_ = 0;
    int warm_steps_ = 0;
    // The layouts a piece leaves to the next.
    QBoxLayout* outer_layout_ = nullptr;
    QBoxLayout* form_column_ = nullptr;
    QSplitter* split_ = nullptr;
    QHash<QString, QWidget*> controls_;
    QHash<QString, QAction*> actions_;
    QHash<QString, QMenu*> menus_;
    DataGrid* parts_ = nullptr;
    DataGrid* staff_ = nullptr;
    DataGrid* other_fees_ = nullptr;
    DataGrid* fee_total_ = nullptr;
    DataGrid* parameters_ = nullptr;
    QTreeWidget* side_list_ = nullptr;
    // When a repairman was last taken from the side list: the rest of a
    // double-click takes nobody more.
    QElapsedTimer last_side_choice_;
    QTabWidget* pages_ = nullptr;
    QTabWidget* side_pages_ = nullptr;
    QTabWidget* dispatch_pages_ = nullptr;
    QLabel* overlay_ = nullptr;
    QLabel* audit_stamp_ = nullptr;
    QFrame* fee_panel_ = nullptr;
    QWidget* fee_boxes_ = nullptr;  // 收费金额 and 检查费 with their labels
    QBoxLayout* feedback_fee_row_ = nullptr;
    QBoxLayout* money_fee_row_ = nullptr;
    QToolBar* nav_bar_ = nullptr;
    QToolBar* action_bar_ = nullptr;
    QToolBar* second_bar_ = nullptr;
    mutable BalloonTip* balloon_ = nullptr;
    QLabel* details_ = nullptr;            // OrderDetailsBox 简单超文本框1
    QListView* helper_view_ = nullptr;     // the drop-down of the open helper list
    QComboBox* open_helper_ = nullptr;
    QStringList state_names_;
    QStringList other_fee_names_;
    OrderLocks locks_;
    // The shown order (and the session's hand-over with it).
    void show_order_id(const QString& order_id);
    // The order and customer a save (of its own or an audit's) wrote.
    void take_saved_ids(const RepairOrderForm& form);
    bool customer_is_set() const;  // the order has a registered customer
    RepairOrderState state_;
    bool filling_ = false;  // the form is being filled: changes are not typing
    // The row whose part, already on the order, the clerk declined to move to:
    // the question is not asked again for it.
    int declined_row_ = -1;
    QString declined_part_;
    bool inspection_fee_typed_ = false;
};

// The rich-text box of an earlier order's details; a double-click hides it.
class OrderDetailsBox : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
signals:
    void double_clicked();
protected:
    void mouseDoubleClickEvent(QMouseEvent*) override { emit double_clicked(); }
};

void register_repair_order_window();
