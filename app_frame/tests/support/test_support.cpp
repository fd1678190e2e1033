/*
 * Shared fixtures and helpers for the program's tests. KorvelTest gives each test its own home
 * folder containing a fresh copy of the shipped database, sets ScriptedPrompts as the prompt
 * backend, and in TearDown checks that every scripted answer was used. Helpers here prepare the
 * files that tests examine. They write or damage SQLite files through their own connections,
 * including write-ahead logs, half-written transactions, mutated rollback journals and an older
 * schema. Others hold a write lock from another connection or thread. Print previews are captured
 * as PDF and read back with the poppler command-line tools, and tests can switch operator or user.
 */
#include "test_support.h"
#include "list_counts.h"

#include "app_frame/operator_guard.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "storage/instance_lock.h"
#include "storage/sliced_count.h"

#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QFile>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QRandomGenerator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sqlite3.h>
#include <unistd.h>

#include <chrono>

PromptAnswer ScriptedPrompts::ask(const PromptRequest& request, QWidget*)
{
    // Every request is recorded, messages included, so texts() and last_text() see everything that
    // was shown.
    shown.push_back(request);
    // A message is acknowledged without consuming a scripted answer. Only questions take answers
    // from the queue.
    if (request.kind == PromptKind::Message)
        return {true, {}, {}, {}};
    if (answers.empty()) {
        // An unscripted question is reported as a non-fatal failure and gets a default-constructed
        // answer, so the code under test goes on running.
        ADD_FAILURE() << "unexpected prompt: " << request.text.toStdString();
        return {};
    }
    // Answers are used in the order accept and reject queued them.
    PromptAnswer a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedPrompts::accept(const QString& text)
{
    PromptAnswer a;
    a.accepted = true;
    a.text = text;
    answers.push_back(a);
}

void ScriptedPrompts::reject()
{
    // A rejection is simply a default-constructed answer.
    answers.push_back({});
}

QStringList ScriptedPrompts::texts() const
{
    QStringList out;
    for (const PromptRequest& r : shown)
        out << r.text;
    return out;
}

QString ScriptedPrompts::last_text() const
{
    return shown.empty() ? QString() : shown.back().text;
}

void write_file(const QString& path, const QByteArray& bytes)
{
    // Creates any missing parent folders first. If the file cannot be opened, the assertion fails
    // and returns from this function, leaving the file unwritten.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

AsOrdinaryUser::AsOrdinaryUser()
{
    // The effective user is switched only when running as root. Otherwise nothing changes.
    if (::geteuid() == 0)
        switched_ = ::seteuid(65534) == 0;
}

AsOrdinaryUser::~AsOrdinaryUser()
{
    // Root is restored only when the constructor switched away from it.
    if (switched_)
        EXPECT_EQ(::seteuid(0), 0);
}

bool AsOrdinaryUser::ok() const
{
    // True when the code now runs as a non-root user, whether switched here or non-root from the
    // start.
    return switched_ || ::geteuid() != 0;
}

bool print_shown_preview_to_pdf(const QString& path)
{
    // Only the first visible preview dialog that contains a preview widget is printed. Hidden
    // dialogs are skipped.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
        auto* preview = dialog && dialog->isVisible() ? dialog->findChild<QPrintPreviewWidget*>() : nullptr;
        if (!preview)
            continue;
        // Redirects the dialog's own printer to a PDF file at the path before printing, then
        // closes the dialog with accept.
        dialog->printer()->setOutputFormat(QPrinter::PdfFormat);
        dialog->printer()->setOutputFileName(path);
        preview->print();
        dialog->accept();
        return true;
    }
    return false;
}

bool print_preview_after(const std::function<void()>& show, const std::function<void()>& meanwhile,
                         const QString& path)
{
    bool printed = false;
    // Polling starts before show, so the dialog is caught as soon as it appears while the wait
    // below runs the event loop.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QPrintPreviewDialog*>(w);
            if (!dialog || !dialog->isVisible())
                continue;
            // Stopping first makes the rest run once. The wait below also ends when polling has
            // stopped but nothing was printed.
            poll.stop();
            meanwhile();
            // A left-button press at the dialog's point (1, 1) is sent directly to the dialog
            // after meanwhile ran and before printing.
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), dialog->mapToGlobal(QPointF(1, 1)),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(dialog, &press);
            printed = print_shown_preview_to_pdf(path);
            return;
        }
    });
    poll.start();
    show();
    // A document's preview is not modal: it is up once show returned.
    // What the wait came to is `printed` itself.
    (void)QTest::qWaitFor([&] { return printed || !poll.isActive(); }, 20000);
    return printed;
}

std::optional<QString> pdf_text(const QString& path)
{
    // Returns no value only when pdftotext is missing. If the run fails or times out, the result
    // is an empty string.
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(pdftotext, {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    // All whitespace is removed, so tests can match text regardless of how the PDF lays out lines
    // and spaces.
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

std::optional<QStringList> pdf_words(const QString& path)
{
    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        return std::nullopt;
    QProcess p;
    // With -layout the output follows the page layout. It is split on runs of whitespace and empty
    // pieces are dropped.
    p.start(pdftotext, {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

std::optional<QImage> pdf_page_image(const QString& path, int page, int dpi)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        return std::nullopt;
    // With -singlefile, pdftoppm writes the page to the output prefix plus ".png", so page 1 of
    // "a.pdf" goes to "a.pdf-page.png".
    const QString out = path + QStringLiteral("-page");
    const QString number = QString::number(page);
    // Renders only the one page, because -f and -l are both set to it. A nonzero exit, a missing
    // tool or an unreadable image all give no value.
    if (QProcess::execute(pdftoppm, {QStringLiteral("-png"), QStringLiteral("-gray"), QStringLiteral("-r"),
                                     QString::number(dpi), QStringLiteral("-f"), number, QStringLiteral("-l"), number,
                                     QStringLiteral("-singlefile"), path, out})
        != 0)
        return std::nullopt;
    QImage image(out + QStringLiteral(".png"));
    if (image.isNull())
        return std::nullopt;
    // Converted to 8-bit grayscale so callers can read each pixel as one byte.
    return image.convertToFormat(QImage::Format_Grayscale8);
}

QString radicals_in(const QString& text)
{
    QString found;
    // Keeps, in text order, every character inside the inclusive code range tested. The result is
    // empty when there are none.
    for (const QChar c : text)
        if (c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF)
            found += c;
    return found;
}

QString shipped_database_path()
{
    const QByteArray env = qgetenv("KORVEL_SHIPPED_DB");
    // The environment variable overrides the path built in at compile time.
    return env.isEmpty() ? QStringLiteral(KORVEL_SHIPPED_DB_DEFAULT) : QString::fromLocal8Bit(env);
}

bool copy_shipped_database(const QString& to)
{
    // The old file is removed first because QFile::copy does not overwrite an existing file. The
    // copy is then made readable and writable by its owner only.
    QFile::remove(to);
    return QFile::copy(shipped_database_path(), to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

bool run_sql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    // Opens the file, creating it if needed, and runs all statements in sql. Closing a null handle
    // is harmless, so the close below also runs when the open fails.
    const bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

bool execute_on_own_connection(const QString& path, const QString& sql, const QVariantList& params)
{
    Connection other;
    // Uses a separate Connection rather than g_database, so the change comes from another
    // connection to the same file.
    return other.open(path) && other.execute(sql, params);
}

QString add_operator(const QString& name, const QString& stored_password, const QString& czy, const QString& xs,
                     const QString& xt, const QString& qx)
{
    // A failed insert is a non-fatal test failure that shows the database error. The id is still
    // read from last_insert_id afterwards.
    EXPECT_TRUE(g_database.execute(QStringLiteral("insert into ygsj (MC, MM, CZY, XS, XT, QX) values (?,?,?,?,?,?)"),
                                   {name, stored_password, czy, xs, xt, qx}))
        << g_database.last_error().toStdString();
    return QString::number(g_database.last_insert_id());
}

QString full_rights_without(const QStringList& codes)
{
    QString rights = full_rights_text();
    for (const QString& code : codes) {
        // The rights text holds entries like "#code=1#". With rights "#A=1#B=1#", codes {"A"} give
        // "#A=0#B=1#", and {"C"} appends "C=0#" to give "#A=1#B=1#C=0#".
        const QString on = QLatin1Char('#') + code + QStringLiteral("=1#");
        if (rights.contains(on))
            rights.replace(on, QLatin1Char('#') + code + QStringLiteral("=0#"));
        else
            rights += code + QStringLiteral("=0#");
    }
    return rights;
}

void log_in_as(const QString& id, const QString& name, const QString& rights)
{
    // The guard is stopped before the operator globals change and started again after, so it runs
    // only with the new operator.
    stop_operator_guard();
    g_operator_id = id;
    g_operator_name = name;
    g_operator_rights = rights;
    start_operator_guard();
}

QString log_in_new_operator(const QString& name, const QString& rights)
{
    // Adds the operator with stored password "a" and the given rights, then logs in as them.
    const QString id = add_operator(name, QStringLiteral("a"), QStringLiteral("真"), QStringLiteral("假"), QString(), rights);
    log_in_as(id, name, rights);
    return id;
}

bool commit_into_write_ahead_log(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    int off = 0;
    // Turning off the checkpoint on close and the automatic checkpoint keeps the committed change
    // in the -wal file instead of copying it into the main file. True only when the statements ran
    // and that file is not empty.
    const bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
                    && sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, &off) == SQLITE_OK
                    && sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0", nullptr, nullptr,
                                    nullptr) == SQLITE_OK
                    && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok && QFileInfo(path + QStringLiteral("-wal")).size() > 0;
}

bool copy_in_the_middle_of_a_transaction(const QString& path, const char* sql, const QString& file_copy)
{
    sqlite3* db = nullptr;
    // The rollback-journal mode and a cache of only 2 pages make SQLite write uncommitted pages
    // into the main file before the commit. The journal then holds the original pages, so copying
    // both captures a half-written transaction.
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA cache_size=2; BEGIN", nullptr, nullptr,
                              nullptr) == SQLITE_OK
              && sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    const QString journal = path + QStringLiteral("-journal");
    QFile::remove(file_copy);
    QFile::remove(file_copy + QStringLiteral("-journal"));
    // The copy is made only while the transaction is open and the journal is not empty. The
    // ROLLBACK below then leaves the original database as it was.
    ok = ok && QFileInfo(journal).size() > 0 && QFile::copy(path, file_copy)
         && QFile::copy(journal, file_copy + QStringLiteral("-journal"));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return ok;
}

namespace {

// Reads four bytes starting at `at` as a big-endian unsigned number; for example, 00 00 10 00
// gives 4096. The caller must ensure that at + 4 does not exceed the size.
quint32 big_endian_at(const QByteArray& bytes, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

} // namespace

std::vector<JournalVariant> damaged_journal_variants(const QByteArray& journal, int count, quint32 seed)
{
    // Where the segment headers and the records of the journal lie.
    if (journal.size() < 28)
        return {};
    // In a SQLite rollback journal header, offset 20 holds the sector size and offset 24 the page
    // size. Each record is the page plus a 4-byte page number before it and a 4-byte checksum
    // after it, so a page size of 4096 gives 4104-byte records.
    const qint64 sector = big_endian_at(journal, 20);
    const qint64 record = qint64(big_endian_at(journal, 24)) + 8;
    const QByteArray magic = journal.left(8);
    QList<qint64> headers, records;
    // Each segment starts with a header repeating the first 8 bytes, followed one sector later by
    // the record count read from header offset 8. The next segment begins at the following sector
    // boundary. With a sector of 512 and two 4104-byte records, position 8720 rounds up to 9216.
    for (qint64 at = 0; sector > 0 && at + 28 <= journal.size() && journal.mid(at, 8) == magic;) {
        headers << at;
        at += sector;
        for (quint32 r = 0; r < big_endian_at(journal, headers.last() + 8) && at + record <= journal.size(); ++r, at += record)
            records << at;
        at = (at + sector - 1) / sector * sector;
    }
    // Too small a journal, or fewer than two segments or records, yields no variants.
    if (headers.size() < 2 || records.size() < 2)
        return {};
    // A fixed seed gives the same variants on every run.
    QRandomGenerator random(seed);
    std::vector<JournalVariant> variants;
    for (int v = 0; v < count; ++v) {
        // Kinds are taken in turn, so each damage kind appears about count / Kinds times.
        const auto kind = JournalVariant::Kind(v % JournalVariant::Kinds);
        QByteArray bytes = journal;
        // Flips exactly one randomly chosen bit of the byte at the given offset.
        const auto flip = [&](qint64 at) { bytes[at] = char(bytes[at] ^ (1 << random.bounded(8))); };
        const qint64 nth = records[random.bounded(int(records.size()))];
        switch (kind) {
        case JournalVariant::Header: flip(headers[random.bounded(int(headers.size()))] + random.bounded(28)); break;
        case JournalVariant::PageNumber: flip(nth + random.bounded(4)); break;
        // Hits one of the last four bytes of a record, which hold its checksum.
        case JournalVariant::Checksum: flip(nth + record - 4 + random.bounded(4)); break;
        case JournalVariant::Anywhere: flip(random.bounded(bytes.size())); break;
        // Truncates to a random length from 0 up to one byte less than the size.
        case JournalVariant::Cut: bytes.truncate(random.bounded(bytes.size())); break;
        case JournalVariant::Longer: {
            // Appends between 1 and 4999 random bytes.
            QByteArray tail(random.bounded(1, 5000), Qt::Uninitialized);
            for (char& b : tail)
                b = char(random.bounded(256));
            bytes += tail;
            break;
        }
        case JournalVariant::Kinds: break;
        }
        variants.push_back({kind, bytes});
    }
    return variants;
}

bool make_older_database(const QString& path, const QStringList& without_tables)
{
    if (!copy_shipped_database(path))
        return false;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    QStringList statements;
    {
        sqlite3_stmt* stmt = nullptr;
        // Only indexes with SQL text are dropped. Indexes SQLite creates automatically have none
        // and cannot be dropped.
        sqlite3_prepare_v2(db, "select name from sqlite_master where type='index' and sql is not null", -1, &stmt,
                           nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            statements << QStringLiteral("DROP INDEX \"%1\"")
                              .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
    }
    // The change-stamp triggers (the lines' too) came with the stamp column.
    {
        sqlite3_stmt* stmt = nullptr;
        // Indexes and triggers are dropped before the columns, because SQLite refuses to drop a
        // column that an index or trigger still refers to.
        sqlite3_prepare_v2(db, "select name from sqlite_master where type='trigger' and (name glob 'wxsj_xgbj*' "
                               "or name glob 'ts_xgbj*' or name glob '*_djxgbj_*')", -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            statements << QStringLiteral("DROP TRIGGER \"%1\"")
                              .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
        sqlite3_finalize(stmt);
    }
    // Nor did the older program record a schema generation.
    statements << QStringLiteral("DROP TABLE sjjg");
    for (const auto& column : kColumnsAddedByThisProgram)
        statements << QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(column[0]), QLatin1String(column[1]));
    for (const QString& table : without_tables)
        statements << QStringLiteral("DROP TABLE %1").arg(table);
    // VACUUM rebuilds the file without the dropped objects.
    statements << QStringLiteral("UPDATE xt SET XTBB='9.6'") << QStringLiteral("VACUUM");
    bool ok = true;
    // Statements run in order and stop at the first failure, which is reported with SQLite's error
    // message.
    for (const QString& sql : statements)
        ok = ok && sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        ADD_FAILURE() << sqlite3_errmsg(db);
    sqlite3_close(db);
    return ok;
}

void KorvelTest::SetUp()
{
    ASSERT_TRUE(home_.isValid());
    qputenv("KORVEL_HOME", QFile::encodeName(home_.path()));
    // The user's own settings (the last operator of this computer) live in the
    // test's folder too, never in the account running the tests.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_.path() + QStringLiteral("/user-config")));
    init_globals();
    g_config_path = home_path(QStringLiteral("sys.ini"));
    prompts = std::make_shared<ScriptedPrompts>();
    set_prompt_backend(prompts);
    // Each test starts from its own copy of the shipped database. A failed copy or open stops
    // SetUp.
    ASSERT_TRUE(copy_shipped_database(home_path(QStringLiteral("qz_data.wdb")))) << shipped_database_path().toStdString();
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
}

void KorvelTest::TearDown()
{
    // An open transaction left by a failing test is rolled back before the database is closed.
    if (g_database.in_transaction())
        g_database.rollback_transaction();
    g_database.close();
    release_database_use_lock();
    // Fails the test when scripted answers were left unused. This check comes after the database
    // is closed and before the backend is cleared.
    EXPECT_TRUE(prompts->answers.empty()) << "answers left unused: " << prompts->answers.size();
    set_prompt_backend(nullptr);
    qunsetenv("KORVEL_HOME");
    qunsetenv("XDG_CONFIG_HOME");
}

QString query_text(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params) || !rs.next())
        return QStringLiteral("<none>");
    return rs.text(0);
}

QStringList query_rows(const QString& sql, const QVariantList& params)
{
    QStringList rows;
    RecordSet rs;
    EXPECT_TRUE(rs.open(sql, params)) << sql.toStdString();
    while (rs.next()) {
        QStringList cells;
        for (int c = 0; c < rs.column_count(); ++c)
            cells << rs.text(c);
        // A row with the values 1 and K1 becomes "1|K1".
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QString KorvelTest::home_path(const QString& relative) const
{
    // An empty relative path gives the home folder itself.
    return relative.isEmpty() ? home_.path() : QDir(home_.path()).filePath(relative);
}

OtherWriter::OtherWriter(const QString& database, const char* statement, int hold_ms, const char* begin)
{
    // If the open fails, no transaction is started and no thread runs. holding_ then stays false.
    if (sqlite3_open(QFile::encodeName(database).constData(), &db_) != SQLITE_OK)
        return;
    // The begin statement and then the given statement run on this separate connection, which
    // keeps its transaction open until the thread commits.
    holding_ = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) == SQLITE_OK
               && sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    // The thread commits after hold_ms, or, when hold_ms is until_released, only once the
    // destructor releases it. The commit runs even when the statement failed.
    commit_ = std::thread([db = db_, hold_ms, released = release_.get_future()] {
        if (hold_ms == until_released)
            released.wait();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
}

OtherWriter::~OtherWriter()
{
    // Releasing before the join lets an until_released writer commit, so the join cannot wait
    // forever.
    release_.set_value();
    if (commit_.joinable())
        commit_.join();
    sqlite3_close(db_);
}

bool can_start_as_other_user()
{
    // True only when running as root and setpriv runs and exits with 0 within ten seconds.
    if (::geteuid() != 0)
        return false;
    QProcess setpriv;
    setpriv.start(QStringLiteral("setpriv"), {QStringLiteral("--version")});
    return setpriv.waitForFinished(10000) && setpriv.exitStatus() == QProcess::NormalExit && setpriv.exitCode() == 0;
}

std::pair<QString, QStringList> as_other_user(const QString& program, const QStringList& arguments)
{
    // Returns setpriv as the program, followed by its user, group and cleared-groups options, then
    // the original program and its arguments.
    return {QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                   QStringLiteral("--clear-groups"), program}
                                           + arguments};
}

void open_folder_to_other_users(const QString& folder)
{
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                     | QFile::WriteOther;
    // The folder gets read, write and search permission for everyone. Files directly in it get
    // read and write, and subfolders are left unchanged.
    QFile::setPermissions(folder, all | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    for (const QString& name : QDir(folder).entryList(QDir::Files))
        QFile::setPermissions(QDir(folder).filePath(name), all);
}

CountingInSlices::CountingInSlices()
{
    // While this object lives, pages hold 40 rows and counts run in slices of 97 rows, with a page
    // read time of 0.
    g_page_size = 40;
    SlicedCount::set_slice_width(97);
    SlicedCount::set_page_read_ms(0);
    // Once the count holds a page's rows, the page reads them whole in its
    // turn however long they take: a loaded machine shows the same page.
    SlicedCount::set_page_cut_ms(kWholePage);
}

CountingInSlices::~CountingInSlices()
{
    // Settings are reset in the reverse order they were set, to -1, -1 and 0. g_page_size is left
    // as the constructor set it.
    SlicedCount::set_page_cut_ms(-1);
    SlicedCount::set_page_read_ms(-1);
    SlicedCount::set_slice_width(0);
}
