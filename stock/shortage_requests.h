#pragma once
// The shortage list without any window: the lines of shortage requests (kind
// of business category 2309) in a date range, for one applicant or all, a page
// at a time.

#include "app_frame/document_kind.h"
#include "storage/sliced_page.h"

#include <QList>
#include <QString>
#include <QStringList>

// The shortage request kind (klb ID); empty when the database has none.
QString shortage_kind_id();

struct ShortageFilter {
    QString kind_id;
    QString from;          // yyyy-mm-dd
    QString to;            // yyyy-mm-dd 23:59
    QString applicant_id;  // ygsj.ID (the line's TYGID); empty for every applicant
};

// A page of the list: each row 申请员工 日期 配件名称 型号 品牌 数量 (without
// sign) 单据号 (the order's number) ID; not ok when a query failed (its box
// has been shown).
using ShortagePage = SlicedPage;

// The page of lines at the offset, in line order: counted by `counter` in
// slices between events over the IDs of the range's lines (found through the
// date index), the page read within them (read_sliced_page); `spent` the ms
// the turn had taken before.
ShortagePage read_shortage_page(SlicedCount& counter, const ShortageFilter& filter, int offset, int page_size,
                                qint64 spent);
// The same, counted to the end first.
ShortagePage query_shortage_lines(const ShortageFilter& filter, int offset, int page_size);

// The document of a line as open_document takes it ("DJID|KID"); empty when
// the line or its document cannot be read.
QString shortage_line_document(const QString& line_id);

// Inside the save of a new document: when it is a shortage request raised for
// a repair order (order_id, its GDID), that order is still there (else
// "维修单（ID=…）已被其他电脑删除，不能保存！") and no request of the kind has
// been saved for it since the form was made from it (the form opens the
// order's request instead of making a second one; else
// shortage_request_taken_message). True for any other document. False after
// the message or the error box.
bool shortage_request_order_free(const DocumentKind& kind, const QString& order_id);
// "维修单" + order number + "的缺件申请单已由其他电脑保存，请重新打开！"
QString shortage_request_taken_message(const QString& order_number);
