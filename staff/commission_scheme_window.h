#pragma once
// 提成方案: commission schemes (tcgs) and their formula lines, and the four
// switches (sysinfo 9996_01..04) that tell the per-order reader which condition
// slots count. Opened modally by module code 1151.

#include <QByteArray>
#include <QDialog>

#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The faded board: every byte after the 54-byte BMP header becomes
// window × p + board × (1 - p), truncated, with p = (percentage mod 100) / 100
// held in single precision; the header is the board's. Both snapshots have the
// same layout; a shorter window snapshot leaves the remaining bytes as they are.
QByteArray fade_board_snapshot(const QByteArray& board, const QByteArray& window, int percentage);

class CommissionSchemeWindow : public QDialog {
    Q_OBJECT
public:
    explicit CommissionSchemeWindow(QWidget* parent = nullptr);

    // The window's lists as on opening; the scheme with that ID chosen, else the first.
    void load_scheme_window(qint64 scheme_id = 0);
    void load_scheme_lines();
    // Line toolbar: 1 " 新增 ", 2 " 确定 ", 3 " 删除".
    void edit_formula_lines(int button);
    // Scheme toolbar: 1 " 保存 ", 2 " 另存为", 4 "删除".
    void run_scheme_toolbar(int button);
    void save_commission_switch(QCheckBox* box);
    void load_commission_switches();
    void show_switch_panel();
    void hide_switch_panel();

    QComboBox* scheme_list() const { return schemes_; }
    QListWidget* line_list() const { return lines_; }
    QStringList lines() const;
    // The six condition lists in slot order.
    const std::array<QComboBox*, 6>& condition_lists() const { return conditions_; }
    // The fee check boxes and amount boxes in term order.
    const std::array<QCheckBox*, 6>& fee_boxes() const { return fee_ticks_; }
    const std::array<QLineEdit*, 6>& amount_boxes() const { return amounts_; }
    const std::array<QCheckBox*, 4>& switch_boxes() const { return switches_; }
    QLabel* board() const { return board_; }
    QFrame* switch_panel() const { return panel_; }

    // Escape and 关闭: asks first when the line list holds changes not saved.
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString chosen_scheme_id() const;
    bool lines_can_be_saved();
    void save_scheme();
    void save_scheme_as();
    void delete_scheme();
    void add_line();
    void remove_line();
    void clear_line_input();

    QComboBox* schemes_ = nullptr;
    QListWidget* lines_ = nullptr;
    std::array<QComboBox*, 6> conditions_{};
    std::array<QCheckBox*, 6> fee_ticks_{};
    std::array<QLineEdit*, 6> amounts_{};
    std::array<QCheckBox*, 4> switches_{};
    QPushButton* panel_button_ = nullptr;
    QFrame* panel_ = nullptr;
    QLabel* panel_title_ = nullptr;
    QLabel* board_ = nullptr;
    bool loading_ = false;
    QStringList stored_lines_;  // the chosen scheme's lines as stored
};
