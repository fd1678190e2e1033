/*
 * Holds the ygsj rules used by the staff windows: the search condition, the date text both ways,
 * the form save, the password reset and the check that comes before a delete. save_staff validates
 * first (name, name clash, number clash) and then writes inside one checked transaction. When a
 * stamp is given it compares and advances the change stamp so that rows changed elsewhere are not
 * overwritten. reset_staff_password uses the same stamp mechanism through run_guarded_write.
 */
#include "staff/staff_records.h"

#include "admin/setting_key.h"
#include "app_frame/password.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "documents/numbering.h"
#include "documents/write_guard.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace {

const QString kTable = QStringLiteral("ygsj");

QString flag(bool on)
{
    // Turns a boolean into the stored flag text: true → '真', false → '假'.
    return on ? QStringLiteral("真") : QStringLiteral("假");
}

QString contains_pattern(const QString& text)
{
    // A LIKE operand: "12" becomes the quoted '%12%' followed by escape '\', so the text is found
    // anywhere in the column.
    return sql_text(QLatin1Char('%') + like_escape(text) + QLatin1Char('%')) + QStringLiteral(" escape '\\'");
}

// The columns both modes write, in the order of the form.
FieldValues common_values(const StaffRecord& r, const QString& number)
{
    // BH comes from the number box and not from the record. MM is appended only on insert, so an
    // update never touches the password.
    return {{QStringLiteral("BH"), number},          {QStringLiteral("MC"), r.name},
            {QStringLiteral("LB"), r.category},      {QStringLiteral("ZW"), r.post},
            {QStringLiteral("DH"), r.phone},         {QStringLiteral("SJ"), r.mobile},
            {QStringLiteral("DZ"), r.address},       {QStringLiteral("EMAIL"), r.email},
            {QStringLiteral("XL"), r.education},     {QStringLiteral("BZ"), r.remark},
            {QStringLiteral("JBGZ"), r.base_pay},    {QStringLiteral("DZRQ"), r.hire_date},
            {QStringLiteral("CSRQ"), r.birth_date},  {QStringLiteral("BMid"), r.department_id},
            {QStringLiteral("BMMC"), r.department_name}, {QStringLiteral("CZY"), flag(r.operator_flag)},
            {QStringLiteral("YWY"), flag(r.handler)}, {QStringLiteral("QXZID"), flag(r.repairman)},
            {QStringLiteral("XS"), flag(r.has_left)}, {QStringLiteral("TCID"), r.scheme_id}};
}

// True when the name is free; false (after its message) when another person has
// it, blanks at its ends aside (a name stored before blanks were trimmed), or the
// check could not run.
bool name_is_free(const QString& name, const QString& own_id)
{
    RecordSet rs;
    // Every other person's name is read and compared in memory after trimming, so a stored "张三 "
    // clashes with a typed "张三".
    if (!rs.open(QStringLiteral("select MC from ygsj where ID<>?"), {own_id})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    while (rs.next()) {
        if (rs.text(0).trimmed() == name) {
            show_message(QStringLiteral("相同的名称已存在！\r\n\r\n名称不能重复，请修改。"));
            return false;
        }
    }
    return true;
}

} // namespace

QString staff_search_condition(const QString& number, const QString& name, bool show_left)
{
    // The XS test is exact, so any stored value other than '真' counts as not left.
    return QStringLiteral("BH like ") + contains_pattern(number) + QStringLiteral(" and MC like ")
           + contains_pattern(name) + (show_left ? QStringLiteral(" and XS = '真'") : QStringLiteral(" and XS <> '真'"));
}

QString staff_date_text(const QDate& date)
{
    if (!date.isValid())
        return QString();
    // No zero padding: 2008-05-01 gives "2008年5月1日". An invalid date gives an empty text.
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QDate staff_date_from_text(const QString& text)
{
    // Not anchored at the end, so anything after 日 is ignored. Numbers out of range, such as
    // 2008年13月1日, give an invalid QDate.
    static const QRegularExpression form(QStringLiteral("^(\\d+)年(\\d+)月(\\d+)日"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // The fallback reads the first ten characters as an ISO date: "2008-05-01 00:00:00" gives 1
    // May 2008.
    return QDate::fromString(text.trimmed().left(10), QStringLiteral("yyyy-MM-dd"));
}

QString default_staff_password()
{
    return read_setting_key(QStringLiteral("9997_93"));
}

bool save_staff(const StaffRecord& form, const QString& mode, QLineEdit* number_box, QString& staff_id,
                qint64* stamp)
{
    // An edit needs the saved row; without one the form holds a new person.
    const bool adding = mode == QStringLiteral("新增") || !is_record_id(staff_id);
    const QString own_id = adding ? QString() : staff_id;
    // The login matches a name exactly: blanks at its ends (the full-width one
    // too) are never stored, where nobody would see them.
    StaffRecord record = form;
    record.name = form.name.trimmed();
    if (record.name.isEmpty()) {
        show_message(QStringLiteral("名称不能为空！"));
        return false;
    }
    if (!name_is_free(record.name, own_id))
        return false;
    if (number_is_duplicate(kTable, QStringLiteral("BH"), number_box, own_id))
        return false;

    FieldValues values = common_values(record, number_box->text());
    QString password_hash;
    if (adding) {
        // A new person starts with the hash of the default password; an empty hash refuses the
        // save before anything is written.
        password_hash = hash_password(default_staff_password());
        if (password_hash.isEmpty()) {
            show_message(QStringLiteral("数据保存出错啦！"));
            return false;
        }
        values.append({QStringLiteral("MM"), password_hash});
    }
    QString id = own_id;
    // The row as the form read it: another computer's change since refuses
    // the save (its login, its leaving, its name are not written back).
    LoadedRecord loaded{kTable, own_id, QString(), stamp ? *stamp : 0, !adding};
    // The stamp is only checked for edits with a stamp given; without one, the update is written
    // whatever its current stamp is.
    const bool checked = stamp && !adding;
    const bool saved = run_checked_transaction(kTable, QStringLiteral("数据保存出错啦！"), [&] {
        // The stamp is checked before the write and advanced after it, all in the same
        // transaction, so a failure at any step rolls back.
        if (!adding)
            return (!checked || record_unchanged(loaded)) && save_record(kTable, values, own_id)
                   && (!checked || step_change_stamp(loaded));
        // The insert fills id with the new row's ID, and the stamp is then advanced on that row.
        if (!insert_numbered_record(kTable, kTable, values, id))
            return false;
        loaded.id = id;
        return step_change_stamp(loaded);
    });
    if (!saved)
        return false;
    // The outputs change only after a successful commit: the caller's stamp, the number box
    // (refilled from BH in values) for an insert, and staff_id.
    if (stamp)
        *stamp = loaded.stamp;
    if (adding)
        number_box->setText(number_in(values));
    staff_id = id;
    return true;
}

bool reset_staff_password(const QString& staff_id, const QString& typed, const QString& again, qint64* stamp)
{
    // A blank entry returns false without a message; differing entries are refused before any
    // hashing.
    if (typed.trimmed().isEmpty())
        return false;
    if (typed != again) {
        show_message(QStringLiteral("两次输入的密码不一致，密码没有修改！"));
        return false;
    }
    const QString hash = hash_password(typed);
    if (hash.isEmpty())
        return show_db_error(kTable, QStringLiteral("数据保存出错啦！"));
    const QString sql = QStringLiteral("update ygsj set MM=? where ID=?");
    // Without a stamp the password is written unguarded. With a stamp the write goes through
    // run_guarded_write, which moves loaded.stamp on.
    if (!stamp)
        return update_stored_record(sql, {hash, staff_id}, kTable, QStringLiteral("数据保存出错啦！"));
    LoadedRecord loaded{kTable, staff_id, QString(), *stamp, true};
    if (!run_guarded_write(loaded, kTable, QStringLiteral("数据保存出错啦！"), [&] {
            // Because the error box is shown inside the || expression, a failed execute reports
            // its error here, and its result is returned as the lambda's result.
            return g_database.execute(sql, {hash, staff_id}) || show_db_error(kTable, QStringLiteral("数据保存出错啦！"));
        }))
        return false;
    *stamp = loaded.stamp;
    return true;
}

bool staff_member_free_of_documents(const QString& staff_id)
{
    if (!documents_name_staff_member(staff_id))
        return true;
    show_message(QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));
    return false;
}
