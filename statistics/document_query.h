#pragma once
// The document query: the condition over wxsj headers of every kind, one page of
// its rows with the page's totals, and the delete and un-audit actions on one
// listed document. No widgets: the window hands in its control values.

#include <QComboBox>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// CounterpartyKind of a picked 往来单位 record.
enum class QueryPartyKind { None = 0, Partner = 1, Manufacturer = 2, Staff = 3 };

// The values of the search controls.
struct DocumentQueryFilter {
    QString from_date;   // yyyy-MM-dd
    QString to_date;     // yyyy-MM-dd; the whole day counts
    QString kind_id;     // empty or "0": every kind
    QString party_id;    // empty or "0": no counterparty
    QueryPartyKind party_kind = QueryPartyKind::None;
    bool expanded = false;  // the four fields below count only on the expanded panel
    QString number;
    QString remark;
    QString salesman_id;
    int audit_index = 0;  // 0 all, 1 已审核, 2 未审核
};

// The condition after "where "; nothing when the kind lookup of the counterparty
// failed (its error box shown).
std::optional<QString> build_document_query(const DocumentQueryFilter& filter);

// One list row: the eleven grid texts (the last one the row key "ID|KID").
struct DocumentQueryRow {
    QStringList texts;
    bool reversed = false;  // BY2 'T': shown red
};

class SlicedCount;

struct DocumentQueryPage {
    bool ok = false;
    int total = 0;
    bool counted = true;   // the total is final (else the rows counted so far)
    bool waiting = false;  // shown without its rows until its count has read them
    int offset = 0;
    int page_size = 0;
    QList<DocumentQueryRow> rows;
    double amount_total = 0;   // HJJE of the page's kinds with account amounts
    double settled_total = 0;  // BCJS likewise
    bool previous_enabled = false;
    bool next_enabled = false;
    QString page_text;
};

// One page of the condition's documents in ID order. The page text counts
// max(1, ceil(total / page size)) pages (log_page_label). With a counter the
// count is read in slices between events (the counter's), the page within
// the slices that hold its rows, in pieces (SlicedCount::read_page) for as
// long as the turn has time, the rest in later turns: until its rows are
// counted and read whole it is shown waiting for them, without rows
// (SlicedCount::follow_page, page_ready), its total "…" until the count is
// final and the page whole.
DocumentQueryPage fill_document_query(int offset, int count, const QString& condition, SlicedCount* counter = nullptr);
// The page text of a total, "…" beside it while it is still counted.
QString document_query_page_label(qint64 total, int offset, int page_size, bool counted);

// The menu actions on a listed document (ID and kind ID of the row key). Each
// checks its right, asks, runs in one transaction and shows its outcome; true
// when the document was deleted / un-audited.
bool delete_document_from_query(const QString& document_id, const QString& kind_id);
bool unaudit_document_from_query(const QString& document_id);

// What the list menu offers on a document.
struct QueryMenuState {
    bool delete_enabled = false;
    bool unaudit_visible = false;
    bool unaudit_enabled = false;
};
QueryMenuState query_menu_state(const QString& document_id, const QString& kind_id);

// Shows a picked record of the table in the combo: selects the item that holds
// the record's ID, else appends the record's MC with the ID as item data. The
// party kind, when given, is kept with the item (Qt::UserRole + 1). A missing
// record leaves the combo without selection.
void show_record_in_combo_by_name(const QString& table, QComboBox* combo, const QString& id,
                                  QueryPartyKind kind = QueryPartyKind::None);
