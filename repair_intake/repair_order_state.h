#pragma once
// What the repair order form knows of the order it shows, beside its widgets:
// the order and its kind, the customer, whether it was changed since it was
// loaded or saved, its audit state and change stamp as loaded or last written,
// the staff as loaded, the parts grid's fields, the typing helper whose list may
// open, and its place among the orders of its kind. One object, owned by the
// order window and handed to the routines that read or change it.

#include "app_frame/document_kind.h"

#include <QString>
#include <QStringList>

struct RepairOrderState {
    QString order_id;           // wxsj ID of the shown order; "" for a new one
    QString kind;               // klb ID of the form's kind (a kind name is resolved at opening)
    DocumentKind kind_info;     // the kind record
    QString customer_id;        // khsj ID of the order's customer; "" for none yet
    int modified = 0;           // 1 after any change not saved yet
    QString audit_state;        // SH of the shown order; "" for a new one
    qint64 stamp = 0;           // XGBJ of the shown order as loaded or last written here
    QStringList line_fields;    // field name of each parts-grid column
    QString loaded_staff_text;  // WXYXM + "|" + WXYTC as loaded
    QString helper_popup_list;  // typing helper whose list may open; "不弹" none
    QString list_condition;     // the kind the navigation steps through
};
