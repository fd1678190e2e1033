#pragma once
// The modes of the crash worker that replace files rather than write records:
// the upgrade (系统升级) and the restore of a backup, each run in an endless
// loop over the files given, in turn, until the test kills it. Before each run
// the worker writes "B <mode> <file name>" to stdout, after it succeeded
// "D <mode> <file name>"; a run that fails writes "F <mode> <file name>" and the
// worker stops.
//
//   korvel_crash_worker PROGRAM_FOLDER SEED RUN upgrade PACKAGE...
//   korvel_crash_worker PROGRAM_FOLDER SEED RUN restore BACKUP...

#include <QString>
#include <QStringList>

// One line to the test, written at once (the worker may die the next moment).
void report_line(const QString& line);

// The program folder is set (KORVEL_HOME) and the globals are initialised.
int run_file_worker(const QString& mode, const QStringList& files);
