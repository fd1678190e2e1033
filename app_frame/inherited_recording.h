#pragma once
// What an older file brought is recorded once, at the first start of this
// program on it (record_inherited_once, storage/schema_upgrade.h): the whole
// file is checked, which on a large shop takes a while. At the login the
// upgrade leaves that check out, and it runs after the login beside the
// program, in a process of its own (this program started with
// kRecordInheritedArgument and the file), while the shop works. Until it is
// done every write of the program waits for it, in a window that names it
// ("正在检查数据库，请稍候……"): what is recorded is the file as the upgrade
// left it. Should that process not start or fail, the check runs in the
// program itself, in the same window; closing the database ends it unfinished,
// and the next start records again.

#include <QString>

class QWidget;

inline constexpr char kRecordInheritedArgument[] = "--record-inherited";

// The program started for the check beside it. Empty (as in the tests unless
// they set it) records at the upgrade, in the program itself. The program's
// start names itself.
void set_inherited_recording_program(const QString& program);
QString inherited_recording_program();

// After the login: starts the check beside the program when the file needs it
// (its window, if any, over parent).
void start_inherited_recording(QWidget* parent);
// The check beside the program is under way.
bool inherited_recording_running();
// Waits until the check beside the program has ended, its window painted
// meanwhile; at once when none runs.
void wait_for_inherited_recording();

// The program started with kRecordInheritedArgument: records what the file at
// database brought and returns the process's exit code (0: recorded, or
// nothing to record).
int record_inherited_beside(const QString& database);
