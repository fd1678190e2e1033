#pragma once
// 收 支 单: the window of the income and expense vouchers (kinds of business
// category 3), opened modal by the dispatcher ("913" + kind ID, tag "新增"; the
// main menu's 其它收入 "9137" and 费用支出 "91321") and by open_document (tag
// "修改") with g_income_expense_doc_id and g_income_expense_doc_kind.
//
// VoucherWindowBase is what it shares with the transfer window, on top of the
// frame of every document window (DocumentWindowBase): the two toolbars and
// their menus, the lines grid with its keys, the header boxes both have and
// their places, the kind look-up, the audited look, load, save and
// cancel-audit steps.

#include "documents/document_window_base.h"
#include "finance/income_expense_voucher.h"

#include <optional>

class QGridLayout;

// A kind handed over as a number; anything else is a klb.KMC key.
bool kind_handed_as_id(const QString& text);
// The logged-in operator's staff ID, preselected in the handler combos.
std::optional<qint64> preselected_handler_id();

// What tells the two vouchers apart in the frame they share.
struct VoucherWindowKind {
    QString toolbar_name;      // the navigation bar's name; the print/save bar's adds "1"
    QString ini_section;       // sys.ini section of the save-then-new habit
    QString save_new_caption;  // the 保存 menu's save-and-new item
    QString new_caption;       // the 新建 menu's item
    DocumentKind* kind_info;   // the kind the window shows
    QString* document_id;      // the global mirroring the shown voucher's ID
    bool (*unaudit)(const LoadedRecord& loaded);  // the kind's cancel-audit
};

class VoucherWindowBase : public DocumentWindowBase {
    Q_OBJECT
public:
    // Navigation toolbar by index: 1 new, 3 previous, 4 next, 23 close.
    void run_navigation_toolbar(int index);
    // Document toolbar by index: 0 print preview, 2 save, 3 nothing.
    void run_document_toolbar(int index);
    // Grid key-down: Delete blanks the row; any key on the last row of an
    // unaudited voucher adds a row.
    void handle_grid_key(int key);
    // The "审核单据" menu item: with the audit right, saves the voucher shown,
    // which audits it, says "数据保存成功！" and shows the stored voucher again
    // (stamp, caption, locked boxes); a voucher already audited is left as it is.
    void audit_voucher();
    // The "取消审核" menu item: with the audit right, on a stored audited
    // voucher, through the kind's cancel-audit; then the set-up shows the
    // voucher again.
    void cancel_audit();
    // The window's save; true when the caller may go on (new voucher or close).
    virtual bool save() = 0;
    // A double-click on a line cell.
    virtual void pick_line(int row, int column) = 0;

    QToolBar* navigation_toolbar() const { return nav_toolbar_; }
    QToolBar* document_toolbar() const { return doc_toolbar_; }
    QLineEdit* total_box() const { return total_; }

protected:
    VoucherWindowBase(const QString& tag, QWidget* parent, const VoucherWindowKind& kind);

    virtual void set_up() = 0;
    // The stored voucher shown (id_) read and shown again through the set-up.
    void show_stored_again();
    virtual bool load(const QString& id) = 0;
    virtual void cell_edited(int row, int column) = 0;

    QString kind_id_shown() const;

    // The kind handed over (its ID or KMC key, resolved in place) loaded into
    // info; false, with the window refused and closed, without the right
    // 913 + kind ID, for an incomplete money kind (when money_kind) or a kind
    // without a name.
    bool load_voucher_kind(QString& kind_text, DocumentKind& info, bool money_kind);
    // The set-up's last step: the stored voucher of the mirroring global (tag
    // "修改"), or a new one whose caption gets new_suffix.
    void show_stored_or_new_voucher(const QString& kind, const QString& new_suffix);
    // The blank form the set-up starts from: no choice in the combos, total,
    // remark and state cleared.
    void clear_voucher_form(std::initializer_list<QComboBox*> combos);
    // A caption (named "标签_" + its text) and its box in the header grid; the
    // captions of the boxes both vouchers have, at their places: number (0,0),
    // date (0,2), handler (1,0), method (1,2), total (2,0) and remark (2,4).
    void place_box(int row, int column, const QString& caption, QWidget* box);
    void place_shared_boxes(const QString& method_caption, const QString& total_caption, const QString& remark_caption);
    // Shows the loaded voucher (see show_voucher) with the filling flag up;
    // false with "无记录了！" when it did not load or is of another kind.
    bool show_found_voucher(bool loaded, const VoucherHeader& v);
    // The audited or draft look of the loaded voucher; the number box stays
    // locked when the kind numbers by itself.
    void show_voucher_state();
    // Renumbers the rows and writes the total of the amounts.
    void total_lines();
    // A double-click that may pick a record: an unaudited voucher, a line row,
    // the code or name column.
    bool line_pickable(int row, int column) const;
    // The save's common part: the store routine on the voucher, the number it
    // gave, and on a refusal the balloon beside the empty field's box.
    template <typename Voucher>
    bool store_voucher(Voucher& v, bool (*store)(Voucher&, VoucherField&), QWidget* partner_box)
    {
        VoucherField field = VoucherField::None;
        const bool saved = store(v, field);
        number_->setText(v.number);
        change_stamp_ = v.stamp;
        if (!saved)
            show_voucher_balloon(field, partner_box);
        return saved;
    }
    void show_voucher_balloon(VoucherField field, QWidget* partner_box);

    // The grid: columns "No", code, name, amount, remark, hidden ID.
    void set_up_lines_grid(int row_count, const QList<int>& widths, const QStringList& titles);
    void lock_name_columns();
    // The audited look: stamp, header boxes disabled, grid read-only and grey;
    // or the draft look.
    void show_audited(bool audited);
    // Shows the cover over the form while a save runs.
    void cover_form();
    // The header boxes both windows have, and the lines of the grid.
    void read_form(VoucherHeader& v) const;
    // Shows the stored voucher's number, date, handler, account, method, remark
    // and lines, and sets the state, the caption and the ID (and its global).
    void show_voucher(const VoucherHeader& v);
    // Puts the kjkm row of that ID into a grid row (code, name, ID cell); false
    // when there is none.
    bool put_record_into_row(int row, const QString& id);
    void start_new_document();

    bool eventFilter(QObject* watched, QEvent* event) override;

    QGridLayout* header_ = nullptr;
    QToolBar* nav_toolbar_ = nullptr;
    QToolBar* doc_toolbar_ = nullptr;
    QLineEdit* total_ = nullptr;
    VoucherWindowKind kind_;
    qint64 change_stamp_ = 0;  // XGBJ of the shown voucher as loaded or last written here
};

class IncomeExpenseWindow : public VoucherWindowBase {
    Q_OBJECT
public:
    explicit IncomeExpenseWindow(const QString& tag, QWidget* parent = nullptr);

    // Created handler; run again by a new voucher and after a cancel-audit.
    void init_income_expense_window();
    // Renumbers the rows and writes the total.
    void total_income_expense_lines();
    // Shows the stored voucher; false when there is none ("无记录了！").
    bool load(const QString& id) override;
    bool save() override;
    void pick_line(int row, int column) override;
    void pick_income_expense_party();
    void apply_settled_quick_value(int index);
    IncomeExpenseVoucher form_voucher() const;

    QComboBox* partner_combo() const { return partner_; }
    QComboBox* settled_combo() const { return settled_; }

protected:
    void set_up() override { init_income_expense_window(); }
    void cell_edited(int row, int column) override;

private:
    QComboBox* partner_ = nullptr;
    QPushButton* partner_button_ = nullptr;
    QComboBox* settled_ = nullptr;
};

void register_income_expense_window();
