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

class QWidget;

// Installs the check on g_database and starts noting the rights used (login).
void start_operator_guard();
// Removes the check (log-off, the login window); writes without an operator
// are not checked.
void stop_operator_guard();

// check_right notes each code it granted from the operator's rights text.
void note_right_granted(const QString& code);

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
