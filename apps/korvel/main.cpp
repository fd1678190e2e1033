/*
 * Sets the Chinese locale, queues Qt's Chinese catalogue for when the application object exists,
 * registers the windows, then runs the program.
 */
#include "app_frame/startup.h"
#include "apps/korvel/register_windows.h"
#include "apps/qt_translation.h"
#include "repair_intake/ready_order_form.h"

int main(int argc, char** argv)
{
    use_chinese_locale();
    qAddPreRoutine(install_qt_chinese_translation_routine);
    register_korvel_windows();
    keep_an_order_form_ready();
    return run_program(argc, argv);
}
