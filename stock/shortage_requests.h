#pragma once
// The shortage list without any window: the lines of shortage requests (kind
// of business category 2309) in a date range, for one applicant or all, a page
// at a time.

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

struct ShortagePage {
    bool ok = true;  // false when a query failed (its box has been shown)
    int count = 0;   // lines over all pages
    // 申请员工 日期 配件名称 型号 品牌 数量 (without sign) 单据号 (the order's number) ID
    QList<QStringList> rows;
};

// The count and the page of lines at the offset, in line order.
ShortagePage query_shortage_lines(const ShortageFilter& filter, int offset, int page_size);

// The document of a line as open_document takes it ("DJID|KID"); empty when
// the line or its document cannot be read.
QString shortage_line_document(const QString& line_id);
