#pragma once
// The step of an upgrade that puts the new program files in place, and its end
// at the next start when the process was ended in the middle of it.
//
// Every new file is first written beside its target (target + ".upgrade-new").
// Once all of them are there and on the disk, the journal "upgrade.journal" in
// the program folder lists their targets; only then are they renamed over the
// targets, in the journal's order. A journal therefore means: the staged files
// are complete, and those no longer beside their targets are in place. A start
// that finds one renames what is still staged.

#include <QString>
#include <QStringList>

#include "storage/outcome.h"

// The hand-over note in the program folder: section 升级, key sybz, value 1.
inline constexpr const char16_t* kUpgradeNoteName = u"UpdateMsg.ini";
// What a new file is called while it waits beside its target.
inline constexpr const char16_t* kStagedUpgradeSuffix = u".upgrade-new";

QString upgrade_journal_path();
// True for a name (relative to the program folder) that only the upgrade
// itself may write: the journal (and its partial) and staged files, whatever
// the case.
bool is_upgrade_work_name(const QString& name);

// Files of the program folder that an upgrade may never replace: the
// database (with its journal files) and the per-PC settings.
bool is_shop_data_name(const QString& name);
// Files the running program holds or writes itself: renamed over, a lock
// file's new inode would let the copies holding the old one be joined by a
// restore or a second copy.
bool is_program_run_name(const QString& name);
// A file an upgrade never places (the database and its logs, sys.ini, the
// program's locks, the upgrade's own files): name relative to the program
// folder, whatever the case.
bool never_upgraded_name(const QString& name);

// The file that name (relative to the program folder) lands on, as the file
// system resolves it (the links on its way and at its end followed), is the
// database or one of its logs or sys.ini (shop data), or a lock file of the
// program (a lock), by whatever name or link it is reached: the database
// itself may be a link to a file inside the program folder.
bool lands_on_shop_data(const QString& name);
bool lands_on_program_lock(const QString& name);

// Writes the journal of the targets (relative to the program folder), whose
// staged files are all written: those and then the journal reach the disk
// before it counts.
bool write_upgrade_journal(const QStringList& targets);
// Renames every staged file the journal lists over its target, writes the
// hand-over note and removes the journal. False when a file cannot be put in
// place (named in *failed: its target, relative to the program folder); the
// journal then stays, and so do the staged files left.
bool complete_journaled_upgrade(QString* failed = nullptr);
// Before an upgrade writes its first staged file: the targets it is about to
// stage, in a list of the program's own beside the journal, so that a later
// upgrade knows which staged files a kill left are its own.
bool note_staged_upgrade_targets(const QStringList& targets);
// Removes that list once its staged files are gone (an upgrade that failed
// before its journal removes those it wrote itself).
void forget_staged_upgrade_targets();
// Removes the journal, the list of staged targets, and the staged files of
// the targets they name (an upgrade about to start again); no other file,
// whatever its name.
void remove_upgrade_work_files();

// At the start, before the database is opened: an upgrade that was ended while
// it put its files in place is finished from its staged files, or the operator
// must be told that it must be installed again (Failed). Done with a text: the
// upgrade is complete and the program must start again; done without one:
// no upgrade was left unfinished. A journal the program did not write (not in
// its form, or naming a file an upgrade never places) is renamed aside
// unacted on (UndoneCopiedAside, with its text), or Refused when it cannot be.
Outcome complete_interrupted_upgrade();
