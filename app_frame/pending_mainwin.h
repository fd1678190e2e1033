#pragma once
// TEMPORARY: stand-ins for the rights, kind-record, date and session routines of
// branches not merged yet. Removed when they land.
#include "app_frame/database.h"
#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"

#include <QDate>
#include <QWidget>

// Login branch.
inline void destroy_login_window() {}
inline bool ask_exit_choice() { return true; }
inline void log_out_operator() {}
inline void keep_program_running_while(QWidget*) {}
inline void end_program(int = 0) {}
inline void backup_database_command() {}
inline bool restore_database_file() { return false; }
inline void confirm_restore_with_password() {}
inline void backup_print_templates() {}
inline void restore_print_templates() {}
inline void open_password_change_dialog() {}
inline bool same_secret(const QString& a, const QString& b) { return a == b; }
