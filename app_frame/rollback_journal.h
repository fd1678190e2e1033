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
    // SQLite would write nothing from it (empty, or no journal header).
    Inert,
    // It may be the file's own: its page size, the size it gives the file and
    // the pages it holds agree with the file.
    Fits,
    // It cannot be the file's own: another page size, a size the file cannot
    // have had (no pages, or more pages than the file and the journal hold
    // together), pages beyond that size, or a first page whose change counter
    // is not the file's.
    Foreign,
};

// What the journal at journal would do to the database file at database.
JournalFit journal_fit(const QString& database, const QString& journal);

// Another process holds the database's write lock (SQLite's reserved lock):
// a journal beside it is that writer's, in use, and no one else's to touch.
bool journal_in_use(const QString& database);
