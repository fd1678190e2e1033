/*
 * Keeps the program's single calling-number source, which is the handed source unless one is set,
 * and brings each checked number to the caller display window. That window is either refreshed or
 * opened through the module registry.
 */
#include "repair_service/caller_number_source.h"

#include "app_frame/module_registry.h"
#include "repair_service/caller_display_window.h"
#include "repair_service/caller_number.h"

namespace {

std::unique_ptr<CallerNumberSource>& current_source()
{
    // The function-local static creates the shipped source on first use, and any replacement is
    // stored in this same pointer.
    static std::unique_ptr<CallerNumberSource> source = std::make_unique<HandedCallerNumberSource>();
    return source;
}

} // namespace

void HandedCallerNumberSource::incoming_call(const QString& number)
{
    const std::optional<QString> checked = checked_caller_number(number);
    if (!checked)
        return;
    // An open window logs and lists the call itself via list_calls and is brought to the front, so
    // no second window opens.
    if (CallerDisplayWindow* open = CallerDisplayWindow::open_window_instance()) {
        g_caller_number = *checked;
        open->list_calls(*checked);
        open->raise();
        open->activateWindow();
        return;
    }
    // Set before open_window because the window reads g_caller_number as it opens.
    g_caller_number = *checked;
    open_window(QStringLiteral("CallerDisplayWindow"), WindowMode::ModelessOwned);
}

CallerNumberSource& caller_number_source()
{
    return *current_source();
}

void set_caller_number_source(std::unique_ptr<CallerNumberSource> source)
{
    // A null source restores the shipped one, so caller_number_source never dereferences null.
    current_source() = source ? std::move(source) : std::make_unique<HandedCallerNumberSource>();
}
