#pragma once
// Subjects and accounts of the chart (kjkm) without widgets: the code proposed
// for a new child, the save of the subject editor, and the delete that the
// category window, the chart and the account list share.
//
// A child's code is its parent's code followed by three digits; XMBH is the
// row's own ID, FXMBH its parent's XMBH, PX its place among the siblings.

#include "app_frame/prompt.h"

#include <QString>

#include <optional>

// Hand-over of the subject editor besides g_subject_edit_id and g_subject_brand:
// 1 once the editor has saved, and the ID of the subject being edited.
extern int g_subject_saved;
extern QString g_subject_record_id;

// The link of a subject shared by every appliance brand.
inline constexpr const char16_t* kSharedBrandLink = u"<共用品牌会计科目>";
// The node key of the heading of the brand-linked fee subjects.
inline constexpr int kBrandFeeHeading = 219;

// The parent node key of a new subject: the value of a negative edit ID; for a
// positive one (an edited subject) the parent of that subject.
QString subject_parent_key(const QString& edit_id);

// The code proposed for the next child of a parent.
struct SubjectCode {
    QString parent_code;  // the code box
    QString suffix;       // three digits: the number of children + 1
};

// Counts the parent's direct children and proposes the next suffix. Refuses
// with "无编号读出，失败！" when the parent has no code and with
// "编号超过数量，请用子目录设置！" once 998 children exist.
std::optional<SubjectCode> next_subject_code(const QString& parent_key);

// What the editor holds when it saves.
struct SubjectForm {
    bool is_new = true;
    QString edit_id;    // g_subject_edit_id: -parent key for a new subject, the ID of an edited one
    QString record_id;  // the edited subject's ID; empty for a new one
    QString code;       // the code box: the parent's code (new) or the full code (edit)
    QString suffix;     // the three digits of a new subject
    QString name;
    QString remark;
    bool stopped = false;
    bool shared_brand = false;  // 所有厂家共用科目
    QString brand;              // QC of a new subject
};

// Saves the form: refusals show their box and write nothing; a new subject is
// inserted and given its code in one transaction. The ID of the saved row, or
// nothing.
std::optional<QString> save_subject(const SubjectForm& form);

// Deletes one kjkm row after the checks: a system row ("系统设定，不能删除！"),
// a row with child subjects ("此记录还有下级子项目，不能删除！"), a row still
// referenced (check_record_unreferenced), then the question. A failed delete
// shows the database error box. True when the row was deleted.
bool delete_subject_row(const QString& id, const QString& question, QuestionButtons buttons, QWidget* parent = nullptr);
