#pragma once
// The file names of the print templates in RePort (dylb.WJM). Every template
// has a file of its own: the designer's working copy and the print-settings
// archive keep each template under that name, and a restore gives each row
// back only its own layout (backup_commands.h). The bytes a print reads stay in the row (BZ).

#include <QString>

// Whether a file name from stored data or typed text names a file inside its
// folder: not empty, no folder separator, not "." or "..".
bool is_file_name_inside_folder(const QString& name);

// Whether a file name can be a template's file: a plain name inside RePort that
// the print-settings archive's reader takes back as an entry (no folder part,
// no backslash, no colon: "x:wxd.frf" reads as a drive), not "." or "..".
bool is_template_file_name(const QString& name);

// The file name for a template called name: the pinyin initials of the name
// (a slash, backslash or colon they hold left out) and ".frf", or, when
// another template (any but own_id) already has that name (letters compared
// without case), the initials followed by the first free number (jhd1.frf, jhd2.frf, …); a name without initials gets a number
// alone (1.frf, …). Reads dylb: call it inside the write transaction that
// stores the name. Empty when dylb cannot be read.
QString free_template_file_name(const QString& name, const QString& own_id = QString());

// Gives every template whose file name a template of a lower ID already has,
// or whose file name is empty or stays inside RePort but fails
// is_template_file_name ("x:wxd.frf"), a free name of its own (each row keeps its own bytes), inside the caller's transaction. False when dylb could not be read
// or written.
bool split_shared_template_files();

// The same in a write transaction of its own, run only when a file name is
// shared or missing. False (after the database's error box) when it failed.
bool give_templates_their_own_files();
