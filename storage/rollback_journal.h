#pragma once
// A rollback journal ("-journal") beside a database file, read as SQLite
// writes it: a header (magic, record count, checksum nonce, the database's
// size in pages before the transaction, sector size, page size), then records
// of page number, the page as it was, and a checksum.
//
// SQLite takes such a journal for the file's own at the file's first read
// after a crash, whatever database wrote it: it cuts the file to the size the
// header names and writes the journal's pages into it. A journal copied with a
// folder, or left by another tool, thus cuts and overwrites the shop's file.

#include <QString>

enum class JournalFit {
    // SQLite would write nothing from it (empty, or no journal header): it
    // deletes such a journal at the file's first read.
    Inert,
    // It may be the file's own: its page size, the size it gives the file and
    // the pages it holds agree with the file.
    Fits,
    // It cannot be the file's own: another page size, a size the file cannot
    // have had (no pages, or more pages than the file and the journal hold
    // together), pages beyond that size, or a first page whose change counter
    // is not the file's.
    Foreign,
    // SQLite would write back only part of it and take it for done: a record
    // the header promises is cut short, has no page number, fails its
    // checksum or names a page already written back, or bytes that are no
    // journal header follow a segment the journal finished. The file would
    // be left between the two states.
    Damaged,
};

// What the journal at journal would do to the database file at database.
JournalFit journal_fit(const QString& database, const QString& journal);

// Another process holds one of SQLite's locks on the database: its write
// lock (a -journal beside the file is that writer's) or a read lock (which a
// connection in write-ahead-log mode holds as long as it is open: a -wal
// beside the file is that connection's). Either is in use and no one else's
// to touch.
bool journal_in_use(const QString& database);
