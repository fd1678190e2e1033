#pragma once
// Operator rights. A rights text is a run of entries "#" code "=" flag, closed by
// a final "#" (for example "#1=1#1121=1#"); flag 1 grants, 0 refuses.
//
// Codes of the row families 911 (warehouse), 912 (account), 913 (document kind
// and its actions), 914 (part class) and 917 (work-order state) are granted
// unless the text holds that very code with flag 0; every other code only when
// the text holds it with flag 1. Codes are compared whole: "#913101=1#" says
// nothing about 3101, "#1121=1#" nothing about 1.

#include <QString>

// Granted or not, judged against the logged-in operator's rights
// (g_operator_rights). With show_message, a refusal shows "您无权操作此模块！".
bool check_right(const QString& code, bool show_message = false);
// The same against another rights text (the rights editor judges other operators).
bool check_right(const QString& code, bool show_message, const QString& rights);

// The built-in rights text of system persons (XT "1"): 208 entries, 1714
// characters. The login copies it into g_full_rights_text.
const QString& full_rights_text();
