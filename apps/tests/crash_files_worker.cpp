/*
 * Drives the crash test's file worker. Each pass points the yes-answering prompt backend at the
 * next package or backup, reports the start line, and runs the upgrade or the restore. It then
 * reports the finish line, or on failure the prompt texts, and exits with 4. Every line goes
 * straight to the stdout descriptor, so a kill loses none already written.
 */
#include "crash_files_worker.h"

#include "admin/upgrade_package.h"
#include "app_frame/backup_commands.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/shop/test_shop.h"
#include "storage/backup.h"
#include "storage/database.h"

#include <QFileInfo>

#include <unistd.h>

#include <cstdio>
#include <memory>

namespace {

// Every question is answered yes, every file dialog with the file of the run.
class FilePrompts : public test_shop::YesPrompts {
public:
    FilePrompts() : YesPrompts(true) {}
    PromptAnswer ask(const PromptRequest& request, QWidget* parent) override
    {
        PromptAnswer answer = YesPrompts::ask(request, parent);
        // Open-file requests get the run's file, so the restore reads this run's backup without a
        // dialog.
        if (request.kind == PromptKind::OpenFile)
            answer.text = file;
        return answer;
    }
    QString file;
};

bool restore_one(FilePrompts& prompts)
{
    // Opens the system database when it is closed; a failed open fails the run just like a failed
    // restore.
    if (!g_database.is_open() && !open_system_database())
        return false;
    // A backup whose log was taken in says so after the word of success.
    return restore_database_file() && prompts.texts.value(prompts.texts.size() - 1).startsWith(QStringLiteral("恢复成功！"));
}

} // namespace

void report_line(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    // A short write ends the process at once with 3, skipping exit handlers and buffered flushes.
    if (::write(STDOUT_FILENO, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        std::_Exit(3);
}

int run_file_worker(const QString& mode, const QStringList& files)
{
    auto prompts = std::make_shared<FilePrompts>();
    set_prompt_backend(prompts);
    if (files.isEmpty() || (mode != QLatin1String("upgrade") && mode != QLatin1String("restore"))) {
        std::fprintf(stderr, "usage: upgrade PACKAGE... | restore BACKUP...\n");
        return 2;
    }
    report_line(QStringLiteral("R"));
    // The loop ends only through _Exit(4) or the test's kill; run % size cycles the files, so with
    // two files the runs use 0, 1, 0, 1.
    for (qsizetype run = 0;; ++run) {
        const QString file = files[run % files.size()];
        const QString line = mode + QLatin1Char(' ') + QFileInfo(file).fileName();
        prompts->file = file;
        // Cleared each run, so the F line and restore_one's last-text check see only this run's
        // prompts.
        prompts->texts.clear();
        report_line(QStringLiteral("B ") + line);
        const bool done = mode == QLatin1String("upgrade") ? run_upgrade(file) : restore_one(*prompts);
        if (!done) {
            report_line(QStringLiteral("F ") + line + QLatin1Char(' ') + prompts->texts.join(QLatin1Char('|')));
            std::_Exit(4);
        }
        report_line(QStringLiteral("D ") + line);
    }
}
