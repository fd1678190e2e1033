#pragma once
// The logged-in operator's hold on the database. Rights are read at login, but
// another computer may delete the operator, take away his login right or a
// right he uses while he works. Every write transaction therefore reads his
// staff row again, just after BEGIN: he must still exist, may log in, and still
// hold each right the current command was granted. Otherwise nothing is
// written and the program goes back to the login window with a message.
//
// A command starts with a mouse press or key press outside any modal window or
// popup menu; the rights granted from then on (check_right against the
// operator's text) are the ones its writes need. Inside a modal window the
// rights granted since it opened count. A page (a window left open) that was
// opened through a right keeps that right: a command started inside the page,
// however many clicks after its opening, needs it as well.

#include <QString>
#include <QStringList>

// file_writes_allowed: true without a logged-in operator (the start-up, the
// login's schema upgrade) and inside a gate that passed.
#include "storage/file_gate.h"

class QWidget;

// Installs the check on g_database and starts noting the rights used (login).
void start_operator_guard();
// Removes the check (log-off, the login window); writes without an operator
// are not checked.
void stop_operator_guard();

// check_right notes each code it granted from the operator's rights text.
void note_right_granted(const QString& code);
// The codes the current command was granted so far: what its writes and its
// prints ask again as the operator's rights are stored now.
QStringList rights_granted_to_command();

// A command kept for an act the operator makes later on what it showed (the
// print of a shown preview): the operator it ran for and the rights it was
// granted. Resumed at that act, its rights are the current command's again, so
// that the act asks them as stored at that moment.
class KeptCommand {
public:
    // The current command (an empty one without a logged-in operator).
    static KeptCommand current();
    // False when the operator logged in now is not the one it ran for (a
    // return to the login came between): the act is not his, and asks nothing.
    bool resume() const;

private:
    QString operator_id_;
    QStringList rights_;
};

// Whether a refusal has sent the program back to the login window (the way
// there runs from the event loop).
bool return_to_login_under_way();

// The check the write transaction runs: true when the operator may still write.
// Refusing, it has arranged the return to the login window.
bool operator_may_still_write();
// The same check with one more right the command is about to use (a restore
// just before it replaces anything). Without a logged-in operator it passes.
bool operator_may_still_write_with(const QString& right);
// Whether the operator's rights as stored now grant the code (another computer
// may have changed them since the login): for the limits a write obeys, such
// as 90010 (his own orders only), which are not rights the command is granted.
// Without a logged-in operator, or when the row cannot be read, the rights read
// at login judge.
bool stored_rights_grant(const QString& code);

// The orders an operator limited to his own orders (90010) reaches: those that
// name him among their repairmen. An order that lists its repairmen's staff
// IDs (WXYID) is his when his ID is one of them, whatever names it shows; an
// older order that names its repairmen only by text (WXYXM, names followed by
// one blank each) is his when his name is one of them, matched whole, Latin
// case and blanks exact. A condition on wxsj.
QString own_orders_condition(const QString& operator_id, const QString& operator_name);
// Whether the logged-in operator is limited to his own orders (90010, as his
// rights are stored now).
bool limited_to_own_orders();
// own_orders_condition for the logged-in operator: his staff ID and his name
// as stored now (another computer may have renamed him).
QString own_orders_condition_now();
// " and " + own_orders_condition_now() when the logged-in operator is limited
// to his own orders, else empty: appended to a condition on wxsj, so that
// another repairman's order is not there for him.
QString own_orders_clause();

// A print is an export on paper: before anything is rendered, the operator as
// stored now must still exist, may log in and hold every right the command was
// granted (its print right among them) and the right of the page the print is
// made from (page, or nullptr). Refused as a write is refused: nothing is to be
// shown, and the program is on its way back to the login window.
bool may_print_now(const QWidget* page = nullptr);

// The operator's staff row read once, as stored now, for the several tests of
// one action: the limits he works under (grants, as stored_rights_grant) and,
// last, the check of the write (may_still_write, as operator_may_still_write).
// Inside a write transaction nobody else can change the row meanwhile, so the
// one read answers both as two reads would. Without a logged-in operator it
// reads nothing. A failed read shows its box when show_read_error (the write
// check would), and then grants judges by the rights read at login and
// may_still_write refuses.
class StoredOperator {
public:
    explicit StoredOperator(bool show_read_error = true);
    bool grants(const QString& code) const;
    bool may_still_write(const QString& right = QString()) const;
    // His name as stored now (empty when his row is gone); the name he logged
    // in with when nothing was read.
    QString name() const;

private:
    bool read_ = false;       // the query ran (an operator is logged in)
    bool found_ = false;      // his row is there
    bool may_log_in_ = false;
    QString rights_;
    QString name_;
};

// The gate of every road that writes or copies files for the shop (a backup,
// the exit backup, an upgrade, the print settings' archive and its restore, a
// compact, a restore, a rebuild's backup). Opened immediately before the road
// writes, it checks the operator as a write transaction does: he still exists,
// may log in, has not left, and holds right (when given) and every right the
// current command was granted. Refused, the road writes nothing: the operator
// was told and is on his way back to the login window. The file writes
// themselves (copy_database_file, the ZIP archives, compact) refuse to run for
// a logged-in operator outside a gate that passed, so that a road which forgets
// the gate writes nothing either.
class FileGate {
public:
    explicit FileGate(const QString& right = QString());
    ~FileGate();
    FileGate(const FileGate&) = delete;
    FileGate& operator=(const FileGate&) = delete;

    bool passed() const { return passed_; }

private:
    bool passed_ = false;
};
// While one lives, the windows open_window leaves open are pages opened
// through its right (the dispatcher sets it around the opening).
class PageOpeningRight {
public:
    explicit PageOpeningRight(const QString& code);
    ~PageOpeningRight();
    PageOpeningRight(const PageOpeningRight&) = delete;
    PageOpeningRight& operator=(const PageOpeningRight&) = delete;

private:
    QString previous_;
};
// open_window, for a window it leaves open: the window keeps the right it is
// being opened through, if any.
void keep_page_opening_right(QWidget* page);
// The right a page was opened through (the nearest such page among the widget
// and its parents); empty when none.
QString page_opening_right(const QWidget* widget);
