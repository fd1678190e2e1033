#pragma once
// 应收应付: the partners, manufacturers or staff with their balances, paged, and
// for the party chosen its ledger on the receivable and payable accounts over a
// date range, walked back from its balance. Read-only; docked as the main
// window's page by module code 4131.

#include "finance/receivable_ledger.h"

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSplitter;
class QTimer;
class SlicedCount;

class ReceivablePayableWindow : public QWidget {
    Q_OBJECT
public:
    explicit ReceivablePayableWindow(QWidget* parent = nullptr);

    // The list of the party kind, filter and party chosen, from its first page.
    void build_party_query();
    // One page of the list; selects its first party and shows its ledger.
    void fill_party_page(int offset, int count);
    // The ledger of the party of the current list row: read between events,
    // shown when read whole (ledger_reading() until then).
    void build_party_ledger();
    bool ledger_reading() const { return ledger_reading_.under_way(); }
    void apply_ledger_view();
    // "浏览": a partner picked in the record picker; choose_party puts it into
    // the party box and lists it.
    void browse_party();
    void choose_party(const QString& id);
    // "＜" and "＞".
    void previous_page();
    void next_page();
    // "搜索条件" and "退出" of the search panel.
    void show_search_panel();
    void hide_search_panel();
    // Ledger double-click.
    void open_ledger_document(int row);

    DataGrid* party_grid() const { return party_grid_; }
    DataGrid* ledger_grid() const { return ledger_grid_; }
    QLabel* summary_label() const { return summary_; }
    QFrame* search_panel() const { return panel_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PartyKind party_kind() const;
    // The count of the list, the page buttons: the parties counted so far
    // while the count goes on between events.
    void show_party_count();
    void party_row_changed();
    // A slice of the ledger's reading; the ledger shown once it is read.
    void read_ledger_slice();
    void show_ledger();
    void place_search_panel();

    QRadioButton* partners_ = nullptr;
    QRadioButton* manufacturers_ = nullptr;
    QRadioButton* staff_ = nullptr;
    QComboBox* party_box_ = nullptr;
    QLabel* page_label_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QComboBox* filter_ = nullptr;
    DataGrid* party_grid_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* bottom_bar_ = nullptr;
    QLabel* summary_ = nullptr;
    DataGrid* ledger_grid_ = nullptr;

    QFrame* panel_ = nullptr;
    QRadioButton* ledger_view_ = nullptr;
    QRadioButton* statement_view_ = nullptr;
    QRadioButton* receivable_side_ = nullptr;
    QRadioButton* payable_side_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLineEdit* party_name_ = nullptr;
    QPushButton* kind_browse_ = nullptr;
    QCheckBox* stay_ = nullptr;

    PartyQuery query_;
    SlicedCount* count_ = nullptr;
    int offset_ = 0;
    int shown_rows_ = 0;
    bool page_waiting_ = false;  // the page shown waits for its rows
    bool filling_ = false;
    QString ledger_party_id_;
    PartyLedgerReading ledger_reading_;
    QTimer* ledger_slices_ = nullptr;
};

void register_receivable_payable_window();
