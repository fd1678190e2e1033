#pragma once
// Staff records (ygsj): the staff list's search condition, the save of the
// staff form, the default password of new staff and the password reset.

#include <QDate>
#include <QString>
#include <QtGlobal>

class QLineEdit;

// The list condition of the search boxes: number and name sought anywhere in BH
// and MC (% and _ taken literally), then only the staff who have left (XS '真')
// or only those who have not.
QString staff_search_condition(const QString& number, const QString& name, bool show_left);

// Stored hire and birth dates: "2008年5月1日" (no leading zeros); empty for no date.
QString staff_date_text(const QDate& date);
// The date of such a text; an invalid date for an empty or unreadable one.
QDate staff_date_from_text(const QString& text);

// One person as the staff form holds it. Flags are stored '真' / '假'; IDs of no
// department or scheme are stored as "-1".
struct StaffRecord {
    QString name;
    QString category;  // LB
    QString post;      // ZW
    QString phone, mobile, address, email, education, remark;
    QString base_pay;  // JBGZ as typed
    QString hire_date, birth_date;  // staff_date_text or empty
    QString department_id = QStringLiteral("-1");
    QString department_name;
    QString scheme_id = QStringLiteral("-1");
    bool operator_flag = false;  // CZY
    bool handler = true;         // YWY
    bool repairman = true;       // QXZID
    bool has_left = false;       // XS
};

// The default password of new staff: the setting 9997_93.
QString default_staff_password();

// Validates and stores the person: "新增" inserts a row (password: the hash of
// the default password) and advances the staff counter, anything else updates
// the row staff_id (never MM, QX or XT). The number is the text of number_box,
// which number_is_duplicate may refill. The name is stored without the blanks
// at its ends (half- or full-width). Refusals: "名称不能为空！", a name equal to
// another person's (blanks at its ends aside), another person's number (the duplicate question); a failed
// name check shows its error box. Insert, counter and update are one
// transaction; on any failure it is rolled back and the error box shown. On
// success staff_id holds the row's ID. No success message: the form shows it.
// stamp, when given, is the change stamp (XGBJ) the form read: an edit of a row
// another computer changed or deleted since is refused with
// "此记录已被其他电脑修改或删除，请重新打开！" and writes nothing; on success
// it takes the row's new stamp.
bool save_staff(const StaffRecord& record, const QString& mode, QLineEdit* number_box, QString& staff_id,
                qint64* stamp = nullptr);

// Sets a saved person's password to the hash of the text typed twice. An empty
// or blank text, or two texts that differ, change nothing (false; a mismatch
// says so). A failed write shows "数据保存出错啦！".
// stamp, when given, is the change stamp the form read, checked and moved on
// as save_staff does.
bool reset_staff_password(const QString& staff_id, const QString& typed, const QString& again,
                          qint64* stamp = nullptr);

// What a staff member's delete asks besides check_record_unreferenced("YGID"):
// true when no stored document names him as its counterparty or a line's staff
// member (documents_name_staff_member); otherwise the refusal
// "此记录还有相关数据，不能删除或设置期初！" and false.
bool staff_member_free_of_documents(const QString& staff_id);
