#include "documents/document_commands.h"

#include "app_frame/ini_file.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "documents/print_engine.h"
#include "documents/print_template_window.h"
#include "documents/template_table.h"

#include <QAction>
#include <QComboBox>
#include <QWidget>

namespace {

const QString kTrue = QStringLiteral("真");
const QString kFalse = QStringLiteral("假");

} // namespace

QString DocumentCommands::right_code(const char* action) const
{
    return QStringLiteral("913") + config_.kind_id() + QLatin1String(action);
}

QString DocumentCommands::habit_key() const
{
    return config_.kind_id() + QStringLiteral(":保存新增");
}

QString DocumentCommands::chosen_template_id() const
{
    QComboBox* combo = config_.template_combo;
    if (!combo || combo->currentIndex() < 0)
        return {};
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : QString();
}

bool DocumentCommands::preview_document_print()
{
    if (!check_right(right_code("06"), true))
        return false;
    const QString template_id = chosen_template_id();
    if (template_id.isEmpty()) {
        show_message(QStringLiteral("选择报表名称！"));
        return false;
    }
    if (config_.tag() == QStringLiteral("新增")) {
        show_message(QStringLiteral("请先保存数据！"));
        return false;
    }
    // The preview keeps the table it shows.
    static TemplateTable table;
    return print_with_right(right_code("06"), template_id, config_.template_combo->currentText(),
                            config_.document_id(), config_.document_number ? config_.document_number() : QString(),
                            table);
}

bool DocumentCommands::open_template_designer()
{
    return open_print_template_designer(right_code("07"), chosen_template_id());
}

void DocumentCommands::toggle_save_then_new()
{
    if (!config_.habit_action)
        return;
    config_.habit_action->setChecked(!config_.habit_action->isChecked());
    write_ini(g_config_path, config_.ini_section, habit_key(), config_.habit_action->isChecked() ? kTrue : kFalse);
}

void DocumentCommands::read_save_then_new()
{
    if (config_.habit_action)
        config_.habit_action->setChecked(read_ini(g_config_path, config_.ini_section, habit_key()) == kTrue);
}

bool DocumentCommands::save_then_new() const
{
    return config_.habit_action && config_.habit_action->isChecked();
}

void DocumentCommands::start_new_document()
{
    if (config_.reset_for_new)
        config_.reset_for_new();
}

bool DocumentCommands::save_and_start_new()
{
    const bool saved = config_.save && config_.save();
    if (saved && config_.press_new_button)
        config_.press_new_button();
    if (config_.cover)
        config_.cover->hide();
    return saved;
}
