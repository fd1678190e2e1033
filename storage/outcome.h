#pragma once
// What a keeping routine did, as it tells the frame: the frame turns it into
// the one box the operator sees (app_frame/outcome_box.h). Nothing under
// storage/ opens a box.

#include <QString>
#include <QStringList>

#include <functional>

class Connection;

enum class OutcomeKind {
    Done,               // did what was asked
    Refused,            // changed nothing: not allowed, not the program's file, in use elsewhere
    UndoneCopiedAside,  // found something to undo or move: undone or set aside, the copies kept
    Damaged,            // the file is damaged: nothing was written to it
    NoRoom,             // the disk has not the room needed (bytes)
    Failed,             // could not be done: a database error, a file that could not be written
};

// How the box looks: the plain box of the database's notices, or with a title
// and an icon (the upgrade's boxes).
enum class OutcomeTone { Plain, Information, Warning };

struct Outcome {
    OutcomeKind kind = OutcomeKind::Done;
    QString text;        // what the operator is told; empty: nothing to tell, or told already
    QString file;        // the file it concerns (native separators), when one
    QString cause;       // the system's or SQLite's words, for the log
    quint64 bytes = 0;   // NoRoom: the room needed
    QStringList copies;  // UndoneCopiedAside: the copies kept
    QString title;
    OutcomeTone tone = OutcomeTone::Plain;

    // The routine went through: done, or done after what it found was undone
    // or set aside (the copies kept).
    bool done() const { return kind == OutcomeKind::Done || kind == OutcomeKind::UndoneCopiedAside; }
    bool tells() const { return !text.isEmpty(); }
};

inline Outcome done_outcome(const QString& text = QString())
{
    return Outcome{OutcomeKind::Done, text};
}
inline Outcome outcome(OutcomeKind kind, const QString& text, const QString& file = QString())
{
    Outcome o;
    o.kind = kind;
    o.text = text;
    o.file = file;
    return o;
}

// A statement of db failed: what to tell, in place of SQLite's words where the
// computer caused it. The write guard refused: nothing (it has told why).
// Another computer held the database: "数据库正被其他电脑使用，请稍后再试！". A
// full disk: the disk-full message with room_needed; a read-only or damaged
// file: its message; else "  [context] message" with SQLite's error below.
Outcome database_error_outcome(const Connection& db, const QString& context, const QString& message,
                               quint64 room_needed);
// "数据库正被其他电脑使用，请稍后再试！"
QString database_busy_message();

// The disk of db's file has needed bytes free, or NoRoom naming the file and
// that figure. A disk that cannot say counts as having room.
Outcome database_room_outcome(const Connection& db, quint64 needed);

// Long work of the keeping (a copy, an upgrade): the frame shows that the
// program is at work (the wait cursor) while one lives.
class BusyWhile {
public:
    BusyWhile();
    ~BusyWhile();
    BusyWhile(const BusyWhile&) = delete;
    BusyWhile& operator=(const BusyWhile&) = delete;
};
// The frame's sign of work: called with true as the work begins, false as it ends.
void set_busy_sign(std::function<void(bool busy)> sign);
