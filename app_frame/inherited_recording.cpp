#include "app_frame/inherited_recording.h"

#include "app_frame/outcome_box.h"
#include "app_frame/work_window.h"
#include "storage/database.h"
#include "storage/schema_upgrade.h"

#include <QApplication>
#include <QPointer>
#include <QProcess>

#include <cstdio>
#include <utility>

namespace {

QString g_program;

// The check under way beside the program: its process, the window's parent,
// and the listener that ends it when the database closes.
struct Recording {
    QProcess* process = nullptr;
    QPointer<QWidget> parent;
    int listener = -1;
};
Recording g_recording;

const QString kWindowName = QStringLiteral("数据库检查");

// Lets the program write again; the process is let go of.
void release_recording()
{
    g_database.set_write_wait({});
    if (g_recording.listener >= 0)
        g_database.remove_state_listener(std::exchange(g_recording.listener, -1));
    if (QProcess* process = std::exchange(g_recording.process, nullptr))
        process->deleteLater();
}

// The process ended: when it did not record, the program records itself.
void recording_ended(bool recorded)
{
    const QPointer<QWidget> parent = g_recording.parent;
    release_recording();
    if (recorded && !inherited_recording_needed())
        return;
    WorkWindow window(parent, kWindowName);
    show_outcome(record_inherited_once([&window](const QString& step) { window.show(step); }));
}

} // namespace

void set_inherited_recording_program(const QString& program)
{
    g_program = program;
}

QString inherited_recording_program()
{
    return g_program;
}

void start_inherited_recording(QWidget* parent)
{
    if (g_recording.process || g_program.isEmpty() || !inherited_recording_needed())
        return;
    auto* process = new QProcess(qApp);
    g_recording.process = process;
    g_recording.parent = parent;
    QObject::connect(process, &QProcess::finished, process, [process](int code, QProcess::ExitStatus status) {
        if (g_recording.process == process)
            recording_ended(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && g_recording.process == process)
            recording_ended(false);
    });
    // The database closing (the exit, a restore, a log-off) ends the check
    // unfinished: nothing of it is written, and the next start records again.
    g_recording.listener = g_database.add_state_listener([](bool open) {
        if (open || !g_recording.process)
            return;
        // Let go of first: its end then records nothing.
        QProcess* process = g_recording.process;
        release_recording();
        process->kill();
        process->waitForFinished(5000);
    });
    g_database.set_write_wait(&wait_for_inherited_recording);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(g_program, {QString::fromLatin1(kRecordInheritedArgument), g_database.path()});
}

bool inherited_recording_running()
{
    return g_recording.process != nullptr;
}

void wait_for_inherited_recording()
{
    if (!g_recording.process)
        return;
    WorkWindow window(g_recording.parent ? g_recording.parent.data() : QApplication::activeWindow(), kWindowName);
    // Its end (finished, or a failure to start) is told through the process's
    // signals, which end the recording.
    while (QProcess* process = g_recording.process) {
        window.show(QStringLiteral("正在检查数据库，请稍候……"));
        if (process->state() != QProcess::NotRunning)
            process->waitForFinished(50);
    }
}

int record_inherited_beside(const QString& database)
{
    if (!g_database.open(database)) {
        std::fprintf(stderr, "%s\n", qPrintable(g_database.last_error()));
        return 2;
    }
    const Outcome outcome = record_inherited_once();
    if (!outcome.done())
        std::fprintf(stderr, "%s\n", qPrintable(outcome.cause));
    g_database.close();
    return outcome.done() ? 0 : 1;
}
