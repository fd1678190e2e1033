/*
 * Converts the shop settings between the form the window shows and the stored form, and answers
 * whether a state is locked and which option keys hold text. store_settings checks the values for
 * the separator, encodes the quotes, and builds the settings text. It then runs write_all inside
 * one checked transaction; write_all stops at the first failed statement. g_settings changes only
 * after the transaction succeeds.
 */
#include "admin/settings_store.h"

#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

namespace {

const QString kQuote = QStringLiteral("'");
const QString kQuoteMark = QStringLiteral("⊙");

// Takes the settings by value and returns the changed copy. Positions count from 1, so position 12
// is index 11.
Settings replace_in_quoted_positions(Settings s, const QString& from, const QString& to)
{
    for (int position : {kTermsPosition, kLineTypePosition})
        s[static_cast<size_t>(position - 1)].replace(from, to);
    return s;
}

// Runs one statement of the save; on failure shows the error box of its table.
bool run(const QString& table, const QString& sql, const QVariantList& params)
{
    if (g_database.execute(sql, params))
        return true;
    // Returns show_db_error's result as the outcome of the statement, and write_all stops on it.
    return show_db_error(table, QStringLiteral("数据更新出错啦！"));
}

bool write_all(const SettingsChange& change, const QString& text)
{
    const QString sysinfo = QStringLiteral("sysinfo");
    // Row ID '1' holds all the shop settings as a single text.
    if (!run(sysinfo, QStringLiteral("update sysinfo set SZ=? where ID='1'"), {text}))
        return false;
    for (const StateChange& s : change.states)
        if (!run(QStringLiteral("ztk"), QStringLiteral("update ztk set MC=?,YS=?,BZ=?,BJSJ=?,ZHSJ=? where ID=?"),
                 {s.name, s.colour, s.description, s.alarm_days, s.switch_date, s.id}))
            return false;
    // PX follows list order: for kind_ids {"7", "3"}, ID 7 gets PX 1 and ID 3 gets PX 2.
    for (int i = 0; i < change.kind_ids.size(); ++i)
        if (!run(QStringLiteral("klb"), QStringLiteral("update klb set PX=? where ID=?"), {i + 1, change.kind_ids[i]}))
            return false;
    for (const OptionChange& o : change.options)
        if (!run(sysinfo, QStringLiteral("update sysinfo set SZ=? where ID=?"), {o.value, o.id}))
            return false;
    return true;
}

} // namespace

Settings settings_for_display(const Settings& stored)
{
    return replace_in_quoted_positions(stored, kQuoteMark, kQuote);
}

Settings settings_for_storage(const Settings& typed)
{
    return replace_in_quoted_positions(typed, kQuote, kQuoteMark);
}

bool state_is_locked(const QString& builtin_flag, const QString& name)
{
    // A built-in state is locked without querying the database.
    if (builtin_flag == QStringLiteral("真"))
        return true;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID from wxsj where HHZT=? limit 1"), {name}))
        return true;
    // One repair order using the name is enough to lock it.
    return rs.next();
}

bool is_text_setting_key(const QString& key)
{
    static const QStringList keys{QStringLiteral("9997_90"), QStringLiteral("9997_91"), QStringLiteral("9997_92"),
                                  QStringLiteral("9997_93")};
    return keys.contains(key);
}

bool is_secret_setting_key(const QString& key)
{
    // Three of the four text keys are masked; 9997_92 is shown as plain text.
    return key == QStringLiteral("9997_90") || key == QStringLiteral("9997_91") || key == QStringLiteral("9997_93");
}

bool store_settings(const SettingsChange& change)
{
    // Every value is checked before anything is written, so one bad value means no statement runs
    // at all.
    const QString separator = QString::fromUtf16(kSettingSeparator);
    for (const QString& v : change.values)
        if (v.contains(separator)) {
            show_message(QStringLiteral("设置内容不能包含“┞”！"));
            return false;
        }
    // The text is built from the encoded values, so the quotes in positions 12 and 19 are written
    // as "⊙".
    const Settings stored = settings_for_storage(change.values);
    const QString text = settings_text(stored);

    // The lambda captures change and text by reference; these stay alive because the transaction
    // runs within this call.
    if (!run_checked_transaction(QStringLiteral("sysinfo"), QStringLiteral("数据更新出错啦！"),
                                 [&] { return write_all(change, text); }))
        return false;
    // g_settings keeps the stored form, with the quotes encoded. load_settings decodes it again
    // through settings_for_display.
    g_settings = stored;
    return true;
}
