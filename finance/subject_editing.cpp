/*
 * Holds the rules for kjkm subjects without widgets: proposing a child's code, validating and
 * writing the editor's form, and deleting a row after its checks. A new subject is inserted in one
 * checked transaction that first confirms the parent still exists, then writes the row and sets
 * its node key to its own ID. An edit rewrites only the name, remark and stopped flag. Every
 * refusal shows its own message box and returns nothing or false, so callers need only test the
 * result.
 */
#include "finance/subject_editing.h"

#include "app_frame/stored_records.h"
#include "app_frame/unreferenced_delete.h"
#include "documents/named_records.h"
#include "storage/database.h"

#include <cmath>

// Set to 1 by the editor after a successful save, zeroed on each init; the opener reads it to
// decide whether to refresh.
int g_subject_saved = 0;
QString g_subject_record_id;

namespace {

const QString kTable = QStringLiteral("kjkm");
constexpr int kSuffixLength = 3;
// Three digits allow suffixes 001 to 999; refusing at 998 children caps the highest proposal at
// 998.
constexpr int kMostChildren = 998;

bool is_three_digits(const QString& text)
{
    if (text.size() != kSuffixLength)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

QString stopped_text(bool stopped)
{
    return stopped ? QStringLiteral("真") : QStringLiteral("假");
}

// own_id excludes the edited row itself, so resaving an unchanged code is not reported as a
// duplicate.
bool code_taken(const QString& code, const QString& own_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from kjkm where BH=? and ID<>?"), {code, own_id})) {
        show_db_error(QString(), QString());
        return false;  // the check could not run; the save goes on
    }
    return rs.next();
}

// True when no subject lies below the row (by code or by node key); otherwise
// "此记录还有下级子项目，不能删除！" and false.
bool subject_childless(const QString& id)
{
    // Children are found two ways: by codes beginning with this code (has_child_codes) and by rows
    // whose FXMBH is this row's node key; either one blocks the delete.
    const QString code = read_field_by_key(kTable, QStringLiteral("BH"), id);
    const QString node = read_field_by_key(kTable, QStringLiteral("XMBH"), id);
    RecordSet children;
    const bool has_children =
        (!code.isEmpty() && has_child_codes(kTable, code))
        || (!node.isEmpty() && children.open(QStringLiteral("select ID from kjkm where FXMBH=? limit 1"), {node})
            && children.next());
    if (has_children) {
        show_message(QStringLiteral("此记录还有下级子项目，不能删除！"));
        return false;
    }
    return true;
}

// Inside the write: the parent a new subject goes under is still there.
bool parent_subject_exists(const QString& parent)
{
    // A parent key that is not a record ID is not checked here and lets the insert proceed.
    if (!is_record_id(parent))
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from kjkm where XMBH=? limit 1"), {parent}))
        return show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
    if (rs.next())
        return true;
    show_message(named_record_missing_message(QStringLiteral("上级科目"), parent));
    return false;
}

std::optional<QString> insert_subject(const SubjectForm& form, const QString& code, const QString& brand)
{
    const QString parent = subject_parent_key(form.edit_id);
    // The new row is placed after its last sibling: PX is the largest sibling PX plus 1, or 1 when
    // there are no siblings. A failed query shows its error box and also gives PX 1.
    double px = 0;
    {
        RecordSet rs;
        if (rs.open(QStringLiteral("select max(PX) from kjkm where FXMBH=?"), {parent}))
            px = rs.next() ? rs.number(0) : 0;
        else
            show_db_error(QString(), QString());
    }
    QString id;
    const bool added = run_checked_transaction(kTable, QStringLiteral("数据新增出错啦！"), [&] {
        // The row first under a placeholder name (save_record shows its own
        // box), then its code and node key.
        if (!parent_subject_exists(parent))
            return false;
        if (!save_record(kTable,
                         {{QStringLiteral("MC"), QStringLiteral("分类")},
                          {QStringLiteral("FXMBH"), parent},
                          {QStringLiteral("PX"), px + 1},
                          {QStringLiteral("XS"), stopped_text(form.stopped)},
                          {QStringLiteral("QC"), brand}},
                         QString()))
            return false;
        // XMBH is the row's own ID, which is known only after the insert, so the node key, the
        // real name, the remark and the code are written by a second statement inside the same
        // transaction.
        id = QString::number(g_database.last_insert_id());
        return g_database.execute(QStringLiteral("update kjkm set XMBH=?,MC=?,BZ=?,BH=? where ID=?"),
                                  {id, form.name, form.remark, code, id})
               || show_db_error(QString(), QString());
    });
    if (!added)
        return std::nullopt;
    return id;
}

} // namespace

QString subject_parent_key(const QString& edit_id)
{
    // A negative edit ID is itself the parent key (its absolute value); a positive one is looked
    // up by XMBH to read that subject's FXMBH, giving the parent of the edited row.
    if (id_value(edit_id) < 0)
        return QString::number(id_value_unsigned(edit_id));
    return read_field_by_key(kTable, QStringLiteral("FXMBH"), QString::number(id_value(edit_id)), QStringLiteral("XMBH"));
}

std::optional<SubjectCode> next_subject_code(const QString& parent_key)
{
    const QString parent_code =
        is_record_id(parent_key) ? read_field_by_key(kTable, QStringLiteral("BH"), parent_key, QStringLiteral("XMBH"))
                                       : QString();
    if (parent_code.isEmpty()) {
        show_message(QStringLiteral("无编号读出，失败！"));
        return std::nullopt;
    }
    RecordSet rs;
    // The LIKE pattern escapes the parent code so that '%' or '_' in it match literally; the
    // prefix match also returns deeper descendants, which the length test below drops.
    if (!rs.open(QStringLiteral("select BH from kjkm where BH like ? escape '\\'"),
                 {like_escape(parent_code) + QLatin1Char('%')})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    int children = 0;
    while (rs.next())
        if (rs.text(0).size() == parent_code.size() + kSuffixLength)
            ++children;
    if (children >= kMostChildren) {
        show_message(QStringLiteral("编号超过数量，请用子目录设置！"));
        return std::nullopt;
    }
    // The suffix is zero-padded to three digits: 4 children give "005".
    return SubjectCode{parent_code, QStringLiteral("%1").arg(children + 1, kSuffixLength, 10, QLatin1Char('0'))};
}

std::optional<QString> save_subject(const SubjectForm& form)
{
    if (form.name.trimmed().isEmpty()) {
        show_message(QStringLiteral("请添写名称！"));
        return std::nullopt;
    }
    // A new subject's code is the parent code plus the suffix; an edit keeps the code box's full
    // text.
    const QString code = form.is_new ? form.code + form.suffix : form.code;
    // The duplicate check runs before the suffix format check, so a taken code is refused even
    // when the suffix is malformed.
    if (code_taken(code, form.record_id)) {
        show_message(QStringLiteral("科目代码不能重复！"));
        return std::nullopt;
    }
    const QString brand = form.shared_brand ? QString::fromUtf16(kSharedBrandLink) : form.brand;
    if (form.is_new) {
        if (!is_three_digits(form.suffix)) {
            show_message(QStringLiteral("科目代码要为3位数！"));
            return std::nullopt;
        }
        return insert_subject(form, code, brand);
    }
    const QString id = QString::number(id_value_unsigned(form.edit_id));
    // Only the name, remark and stopped flag are written; the code and brand link of an existing
    // subject stay as stored, even when the shared box was ticked.
    if (!save_record(kTable,
                     {{QStringLiteral("MC"), form.name},
                      {QStringLiteral("BZ"), form.remark},
                      {QStringLiteral("XS"), stopped_text(form.stopped)}},
                     id))
        return std::nullopt;
    return id;
}

bool delete_subject_row(const QString& id, const QString& question, QuestionButtons buttons, QWidget* parent)
{
    QString condition = QStringLiteral("ID =") + sql_text(id);
    // XT = "1" marks a system row, which is refused before any other check or question.
    if (read_field_value(kTable, QStringLiteral("XT"), condition) == QStringLiteral("1")) {
        show_message(QStringLiteral("系统设定，不能删除！"));
        return false;
    }
    // Both checks run before the question, so the user is not asked about a row that cannot be
    // deleted.
    if (!subject_childless(id) || !check_record_unreferenced(QStringLiteral("ZHID"), id))
        return false;
    if (!ask_question(question, QString(), buttons, parent))
        return false;
    // Asked again inside the delete: another computer may have posted to the
    // account, or added a sub-account under it, since.
    return delete_unreferenced_record(kTable, QStringLiteral("ZHID"), id, [&] { return subject_childless(id); });
}
