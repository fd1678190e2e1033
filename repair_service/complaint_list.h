#pragma once
// The rows of the complaint and rework list: the records received in a date
// range, optionally only those penalising one staff member, with that member's
// penalty total. No widgets.

#include <QList>
#include <QString>
#include <QStringList>

struct ComplaintListQuery {
    QString first_day;  // "yyyy-MM-dd"
    QString last_day;   // "yyyy-MM-dd"; records up to " 23:59" of that day
    bool complaints = true;
    bool reworks = true;
    QString staff_id;   // "" lists every record
};

struct ComplaintListResult {
    QList<QStringList> rows;  // the 13 visible columns and the hidden ts.ID
    double penalty_total = 0; // the chosen member's penalties over the listed rows
    bool ok = true;           // false after a failed query (error box shown)
};

ComplaintListResult query_complaint_list(const ComplaintListQuery& query);
