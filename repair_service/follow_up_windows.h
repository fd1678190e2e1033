#pragma once
// 回访: the list of repair orders to call back, searched by customer, appliance,
// repairman, a free column, a date range on the finish or hand-back date and
// the result of the last visit; 信息回访: the visit record of one order.

#include "app_frame/paged_list.h"
#include "documents/write_guard.h"

#include <QDialog>
#include <QWidget>

#include <array>

class DataGrid;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SlicedCount;

class FollowUpListWindow : public QWidget {
    Q_OBJECT
public:
    explicit FollowUpListWindow(QWidget* parent = nullptr);

    void set_up_followup_list();
    void search_followups();
    // The rows listed are within 90010 as stored now: a list filled before
    // the operator was limited to his own orders is searched again first.
    bool rows_within_own_limit();
    // Shows the page of the condition at the offset; its total is counted
    // between events, and a page whose rows are not counted yet is shown
    // once they are.
    bool load_followup_page(int offset, int page_size, const QString& condition);
    void choose_followup_date_basis(const QString& event);
    void run_followup_toolbar(int index);
    void clear_followup_search();

    DataGrid* grid() const { return grid_; }
    QCheckBox* result_box(int index) const { return results_[index]; }
    QPushButton* previous_button() const { return previous_; }
    QPushButton* next_button() const { return next_; }
    QLabel* page_label() const { return page_label_; }
    // Whether the search's first page is still to come, in a turn of its own.
    bool page_to_come() const { return first_page_.pending(); }

private:
    // The page label and the next-page button of the page shown, its total
    // counted so far (or final).
    void show_followup_total(qint64 total, bool counted, int rows, int page_size);

    QLineEdit* customer_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* mobile_ = nullptr;
    QComboBox* brand_ = nullptr;
    QLineEdit* model_ = nullptr;
    QLineEdit* number_ = nullptr;
    QComboBox* repairman_ = nullptr;
    QComboBox* warranty_ = nullptr;
    QLineEdit* serial_ = nullptr;
    QComboBox* category_ = nullptr;
    QComboBox* custom_combo_ = nullptr;
    QLineEdit* custom_edit_ = nullptr;
    QComboBox* store_ = nullptr;
    QCheckBox* date_box_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    std::array<QCheckBox*, 5> results_{};
    DataGrid* grid_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* page_label_ = nullptr;
    // The count of the search shown, read in slices between events.
    SlicedCount* counter_ = nullptr;
    // The search's first page, when left to a turn of its own.
    SearchPage first_page_;
    bool loading_ = false;
    bool listed_own_only_ = false;  // the rows listed were searched under 90010
};

// Globals of the follow-up list.
extern QString g_followup_condition;
extern int g_followup_offset;
extern QString g_followup_order_by;

class FollowUpEditWindow : public QDialog {
    Q_OBJECT
public:
    explicit FollowUpEditWindow(QWidget* parent = nullptr);

    void set_up_followup_form();
    void load_followup_record();
    // The answer of a question (1..3): 0 none, 1..5 the grade.
    int answer(int question) const;
    void choose_answer(int question, int grade);
    // True when written (the window then closes); a failed write keeps it open.
    bool save_followup();

    QRadioButton* answer_button(int question, int grade) const;
    QComboBox* visit_form() const { return form_; }
    QComboBox* visitor() const { return visitor_; }
    QComboBox* result() const { return result_; }
    QLineEdit* visit_time() const { return time_; }
    QLineEdit* person() const { return person_; }
    QLineEdit* note() const { return note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QGroupBox*, 3> groups_{};
    std::array<QButtonGroup*, 3> buttons_{};
    std::array<QLineEdit*, 3> questions_{};
    QComboBox* form_ = nullptr;
    QComboBox* visitor_ = nullptr;
    QComboBox* result_ = nullptr;
    QLineEdit* time_ = nullptr;
    QLineEdit* person_ = nullptr;
    QLineEdit* note_ = nullptr;
    LoadedRecord loaded_;  // the order as this window read it
};

void register_follow_up_windows();
