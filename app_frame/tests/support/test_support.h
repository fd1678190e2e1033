#pragma once
// Shared by every Korvel test: a scripted prompt answerer and a fixture that gives
// each test its own program folder with a fresh copy of the shipped database.

#include "app_frame/prompt.h"

#include <QImage>
#include <QStringList>
#include <QVariant>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

struct sqlite3;

// Records every prompt shown and answers questions, inputs and dialogs from a
// queue. A prompt that needs an answer when the queue is empty fails the test.
class ScriptedPrompts : public PromptBackend {
public:
    PromptAnswer ask(const PromptRequest& request, QWidget* parent) override;

    // Queue answers, in the order the prompts will come.
    void accept(const QString& text = QString());  // Yes / OK / a chosen path or typed text
    void reject();                                 // No / Cancel

    std::vector<PromptRequest> shown;
    QStringList texts() const;  // the text of every prompt shown, in order
    QString last_text() const;
    std::deque<PromptAnswer> answers;
};

class KorvelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A path inside this test's program folder.
    QString home_path(const QString& relative = QString()) const;

    std::shared_ptr<ScriptedPrompts> prompts;

private:
    QTemporaryDir home_;
};

// Copies of the program started as another user of the computer ("nobody"),
// who may not write what this process made: possible where this process may
// change to any user (root) and setpriv is there.
bool can_start_as_other_user();
// The program and arguments that start program with arguments as that user.
std::pair<QString, QStringList> as_other_user(const QString& program, const QStringList& arguments);
// The folder and every file directly in it writable by that user too.
void open_folder_to_other_users(const QString& folder);

// Prints the shown print preview (打印预览) to the PDF file at path, as the
// operator who chose to print to a file there, and closes it. False when no
// preview is shown.
bool print_shown_preview_to_pdf(const QString& path);

// The operator prints a preview after a while: show brings the preview up (a
// list's preview is modal, and what follows runs inside its loop); once it is
// shown, meanwhile runs (another computer's change), then the operator presses
// inside the preview, which starts a command of his there, and prints it to the
// PDF file at path (print_shown_preview_to_pdf). False when no preview was
// shown within a generous deadline.
bool print_preview_after(const std::function<void()>& show, const std::function<void()>& meanwhile,
                         const QString& path);

// The first column of the first row of a query on the test's database, or "<none>".
QString query_text(const QString& sql, const QVariantList& params = {});
// Every row the query gives, its cells joined by '|'; a query that cannot run
// fails the test.
QStringList query_rows(const QString& sql, const QVariantList& params = {});

// As root every file may be written whatever its mode: a test of a read-only
// file or folder runs as an ordinary user for the scope of one of these.
// Pages of 40 rows counted in slices of 97 IDs, each page read in a later
// turn than its count's, for as long as it lives: a list's count of a few
// thousand rows then goes on between events as a large shop's does.
class CountingInSlices {
public:
    CountingInSlices();
    ~CountingInSlices();
    CountingInSlices(const CountingInSlices&) = delete;
    CountingInSlices& operator=(const CountingInSlices&) = delete;
};

class AsOrdinaryUser {
public:
    AsOrdinaryUser();
    ~AsOrdinaryUser();
    bool ok() const;

private:
    bool switched_ = false;
};

// Whole-file helpers for tests: write creates the folders on the way.
void write_file(const QString& path, const QByteArray& bytes);
QByteArray read_file(const QString& path);

// The text of a PDF file as poppler's pdftotext extracts it, without white
// space (the layout's, not the document's); nullopt when pdftotext is missing.
std::optional<QString> pdf_text(const QString& path);
// The words of a PDF file's text as pdftotext lays it out, split at white
// space; nullopt when pdftotext is missing.
std::optional<QStringList> pdf_words(const QString& path);
// Page page (from 1) of a PDF file as poppler's pdftoppm draws it at dpi, in
// grey; nullopt when pdftoppm is missing or the page cannot be drawn.
std::optional<QImage> pdf_page_image(const QString& path, int page, int dpi);
// The characters of a text in the Kangxi and CJK radical blocks: what a PDF
// text layer holds where its ideographs were named wrongly.
QString radicals_in(const QString& text);

// The shipped database built with the program.
QString shipped_database_path();
// Copies the shipped database to the given path (replacing any file there).
bool copy_shipped_database(const QString& to);

// Runs sql on the database file at path (made when missing) on a connection
// of its own.
bool run_sql(const QString& path, const char* sql);

// Another computer's write: a connection of its own on the database file at
// path runs sql with params while the test's own connection stays open. False
// when the file cannot be opened or the statement fails.
bool execute_on_own_connection(const QString& path, const QString& sql, const QVariantList& params = {});

// Adds a staff row to the test's database as the staff editor leaves it
// (name, stored password, 操作员 czy, 离职 xs, 系统 xt, rights qx); returns its ID.
QString add_operator(const QString& name, const QString& stored_password, const QString& czy = QStringLiteral("真"),
                     const QString& xs = QStringLiteral("假"), const QString& xt = QString(),
                     const QString& qx = QString());
// The rights text of every right (full_rights_text) with the codes set off
// ("code=0").
QString full_rights_without(const QStringList& codes);
// The session the login leaves for the operator: his ID, name and rights text,
// with his writes checked against his staff row as after a login (a guard
// already running is started afresh).
void log_in_as(const QString& id, const QString& name, const QString& rights);
// A staff member who may log in, added with the rights text and logged in
// (log_in_as); returns his ID.
QString log_in_new_operator(const QString& name, const QString& rights);

// Puts the database at path in write-ahead-log mode, runs sql on it and closes
// it without the checkpoint: what sql committed is in path + "-wal" only, as in
// a copy of a database another tool has open. False when a step fails or no
// -wal is left.
bool commit_into_write_ahead_log(const QString& path, const char* sql);

// A real hot journal: a connection of its own on the database at path (rollback
// mode, a cache of a few pages, so that changed pages reach the file before
// the commit) runs sql inside a transaction; while it is open, the file and its
// -journal are copied into file_copy and file_copy + "-journal", as a crash
// just then would leave them. The transaction is then rolled back. False when
// a step fails.
bool copy_in_the_middle_of_a_transaction(const QString& path, const char* sql, const QString& file_copy);

// Damaged copies of a hot journal: bits flipped in a segment header, a
// record's page number, its checksum or anywhere, the journal cut short, or
// random bytes after it. The kinds take turns; seed makes the same variants.
struct JournalVariant {
    enum Kind { Header, PageNumber, Checksum, Anywhere, Cut, Longer, Kinds };
    Kind kind;
    QByteArray bytes;
};
// Empty when the journal has fewer than two segments or records.
std::vector<JournalVariant> damaged_journal_variants(const QByteArray& journal, int count, quint32 seed);

// A database as the older program wrote it: the shipped database without the
// columns and indexes this program added (every index goes) and with an older
// version text in xt. Tables named in without_tables are left out too.
inline const char* const kColumnsAddedByThisProgram[][2] = {
    {"wxsj", "YHJE"}, {"dqpp", "YE"}, {"dqpp", "XS"}, {"ygsj", "YE"}, {"wxsj", "XGBJ"}, {"ts", "XGBJ"}};
bool make_older_database(const QString& path, const QStringList& without_tables = {});

// Another process writing: a connection of its own takes the database file
// exclusively, runs the statement, and commits after hold_ms on a thread of
// its own. The destructor waits for the commit.
class OtherWriter {
public:
    // As hold_ms: the file is held until the writer is destroyed, however long
    // the code under test takes to try it.
    static constexpr int until_released = -1;
    // begin: "BEGIN EXCLUSIVE" keeps readers out too; "BEGIN IMMEDIATE" is a
    // save of another copy, which readers pass.
    OtherWriter(const QString& database, const char* statement, int hold_ms, const char* begin = "BEGIN EXCLUSIVE");
    ~OtherWriter();
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;
    // True when the file was taken and the statement ran.
    bool holding() const { return holding_; }

private:
    sqlite3* db_ = nullptr;
    bool holding_ = false;
    std::promise<void> release_;
    std::thread commit_;
};
