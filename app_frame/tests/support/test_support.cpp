#include "test_support.h"

#include "app_frame/database.h"
#include "app_frame/instance_lock.h"
#include "app_frame/session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <chrono>

PromptAnswer ScriptedPrompts::ask(const PromptRequest& request, QWidget*)
{
    shown.push_back(request);
    if (request.kind == PromptKind::Message)
        return {true, {}, {}, {}};
    if (answers.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << request.text.toStdString();
        return {};
    }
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
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray read_file(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString shipped_database_path()
{
    const QByteArray env = qgetenv("KORVEL_SHIPPED_DB");
    return env.isEmpty() ? QStringLiteral(KORVEL_SHIPPED_DB_DEFAULT) : QString::fromLocal8Bit(env);
}

bool copy_shipped_database(const QString& to)
{
    QFile::remove(to);
    return QFile::copy(shipped_database_path(), to)
           && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

void KorvelTest::SetUp()
{
    ASSERT_TRUE(home_.isValid());
    qputenv("KORVEL_HOME", QFile::encodeName(home_.path()));
    init_globals();
    g_config_path = home_path(QStringLiteral("sys.ini"));
    prompts = std::make_shared<ScriptedPrompts>();
    set_prompt_backend(prompts);
    ASSERT_TRUE(copy_shipped_database(home_path(QStringLiteral("qz_data.wdb")))) << shipped_database_path().toStdString();
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
}

void KorvelTest::TearDown()
{
    if (g_database.in_transaction())
        g_database.rollback_transaction();
    g_database.close();
    release_database_use_lock();
    EXPECT_TRUE(prompts->answers.empty()) << "answers left unused: " << prompts->answers.size();
    set_prompt_backend(nullptr);
    qunsetenv("KORVEL_HOME");
}

QString query_text(const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params) || !rs.next())
        return QStringLiteral("<none>");
    return rs.text(0);
}

QString KorvelTest::home_path(const QString& relative) const
{
    return relative.isEmpty() ? home_.path() : QDir(home_.path()).filePath(relative);
}

OtherWriter::OtherWriter(const QString& database, const char* statement, int hold_ms, const char* begin)
{
    if (sqlite3_open(QFile::encodeName(database).constData(), &db_) != SQLITE_OK)
        return;
    holding_ = sqlite3_exec(db_, begin, nullptr, nullptr, nullptr) == SQLITE_OK
               && sqlite3_exec(db_, statement, nullptr, nullptr, nullptr) == SQLITE_OK;
    commit_ = std::thread([db = db_, hold_ms] {
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    });
}

OtherWriter::~OtherWriter()
{
    if (commit_.joinable())
        commit_.join();
    sqlite3_close(db_);
}
