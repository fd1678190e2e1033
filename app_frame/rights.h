#pragma once
// Operator rights. A rights text is a run of entries "#" code "=" flag, closed by
// a final "#" (for example "#1=1#1121=1#"); flag 1 grants, 0 refuses.
//
// Codes of the row families 911 (warehouse), 912 (account), 913 (document kind
// and its actions), 914 (part class) and 917 (work-order state) follow the
// text where it carries them; a family code it does not carry (a record added
// since the rights were saved) is granted only while the text refuses nothing
// of that family, the group included (an empty text grants them all). Every
// other code is granted only when the text holds it with flag 1. Codes are compared whole: "#913101=1#" says
// nothing about 3101, "#1121=1#" nothing about 1.

#include <QList>
#include <QString>

// Granted or not, judged against the logged-in operator's rights
// (g_operator_rights). With show_message, a refusal shows "您无权操作此模块！".
bool check_right(const QString& code, bool show_message = false);
// The same against another rights text (the rights editor judges other operators).
bool check_right(const QString& code, bool show_message, const QString& rights);

// The built-in rights text of system persons (XT "1"): 209 entries, 1721
// characters. The login copies it into g_full_rights_text.
const QString& full_rights_text();

// Document kind IDs run from 1 to 99. A kind's rights are "913" + ID (open a new
// document) and "913" + ID + "01".."07" (its actions); from 100 on they would be
// the action codes of kinds 1 to 9 ("913101" is kind 1's 新增).
inline constexpr int kHighestDocumentKindId = 99;

// The actions of a document kind as the rights editor offers them.
enum class KindAction { New = 1, Edit, Delete, Audit, Export, Print, Design };
// "913" + kind ID + "0" + action: the box of that action under the kind.
QString kind_action_right(const QString& kind_id, KindAction action);
// The repair intake kind (接机登记). Its boxes also guard the commands of the
// lists that show repair orders of every kind (repair management, batch
// dispatch).
inline constexpr const char16_t* kRepairIntakeKindId = u"1";

// One code the rights editor offers: its label, and the code of the group row it
// stands under (empty for a group).
struct RightsTreeEntry {
    QString code;
    QString label;
    QString parent;
};

// Every code the rights editor offers, in its order: the fixed modules under their
// groups, then one group per row family (911 warehouses, 912 cash and bank accounts
// without sub-accounts, 913 enabled document kinds with their seven actions, 914
// part classes, 917 order states) with the rows read from the open database; a
// failed read leaves its family empty and, except for the warehouses, shows the
// error box ("数据查询出错啦！").
QList<RightsTreeEntry> rights_tree();
