#pragma once
// TEMPORARY: stand-ins for the rights, kind-record, date and session routines of
// branches not merged yet. Removed when they land.
#include "app_frame/database.h"
#include "app_frame/document_kind.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"

#include <QDate>
#include <QWidget>

inline bool check_right(const QString& code, bool show = false)
{
    const bool family = code.size() >= 3 && QStringList{"911", "912", "913", "917", "914"}.contains(code.left(3));
    const QStringList entries = g_operator_rights.split(QLatin1Char('#'), Qt::SkipEmptyParts);
    bool granted = family ? !entries.contains(code + QStringLiteral("=0")) : entries.contains(code + QStringLiteral("=1"));
    if (!granted && show)
        show_message(QStringLiteral("您无权操作此模块！"));
    return granted;
}

inline DocumentKind load_document_kind(const QString& id, int = 0)
{
    DocumentKind k;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from klb where ID=?"), {id}) || !rs.next())
        return k;
    k[0] = rs.text(QStringLiteral("MC"));
    k[11] = rs.text(QStringLiteral("ID"));
    k[16] = rs.text(QStringLiteral("SHWL"));
    const int at = k[16].indexOf(QStringLiteral("{往来业务类别:"));
    if (at >= 0)
        k[9] = k[16].mid(at + 8, 4);
    return k;
}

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
