#include "admin/system_rebuild.h"

#include "app_frame/backup_commands.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "storage/backup.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"

namespace {

const QString kRebuildContext = QStringLiteral("系统重建");
const QString kAdministratorName = QStringLiteral("系统管理员");

struct GroupInfo {
    const char16_t* caption;
    std::initializer_list<const char*> tables;
};

// The captions and the tables, in the order of RebuildGroup. The opening
// entries (qc) go with the documents too: with the stock and every balance at
// 0 an opening entry left behind would contradict them.
const GroupInfo kGroups[kRebuildGroupCount] = {
    {u"客户资料", {"khsj", "khlbsj"}},
    {u"员工资料", {"ygsj", "tcgs"}},
    {u"配件资料", {"pjsj", "pjlbsj", "qc"}},
    {u"考勤信息", {"kqdk", "kqsz"}},
    {u"电器分类", {"dqxh", "dqpp", "dqlb"}},
    {u"数据字典", {"jcxx"}},
    {u"库房信息", {"kfsj"}},
    {u"电器项目库", {"wxxm"}},
    {u"维修资料", {"wxzl"}},
    {u"消息信息", {}},
    {u"门店信息", {}},
    {u"操作记录", {"czjl"}},
    {u"删除单据",
     {"ygpjkc", "ts", "wxsj", "wxmx", "khlx", "gzmx", "pjkc", "sfkmx", "kctz", "kctzmx", "djfygl", "jggl", "wxyg",
      "cg_djfygl", "cg_sfkmx", "ldrz", "qc"}},
};

// Every running balance goes to 0 with the documents: partners, accounts, and
// the staff and brands that documents carry balances for.
const char* const kBalanceTables[] = {"khsj", "kjkm", "ygsj", "dqpp"};

const GroupInfo& info(RebuildGroup group)
{
    return kGroups[static_cast<int>(group)];
}

bool run(const QString& sql, const QString& context, const QString& message, const QVariantList& params = {})
{
    return g_database.execute(sql, params) || show_db_error(context, message);
}

bool empty_table(const QString& table)
{
    return run(QStringLiteral("DELETE FROM ") + table, table, QStringLiteral("数据删除出错啦！"));
}

// The administrator the login accepts after the rebuild: the system person with
// ID 1, the operator flag and an empty password; as a system person the login
// gives it the full rights.
bool write_administrator()
{
    const QString empty;
    FieldValues values{
        {QStringLiteral("ID"), 1},
        {QStringLiteral("BH"), QStringLiteral("000")},
        {QStringLiteral("MC"), kAdministratorName},
        {QStringLiteral("PYBM"), QStringLiteral("XTGLY")},
        {QStringLiteral("CZY"), QStringLiteral("真")},
        {QStringLiteral("XT"), QStringLiteral("1")},
        {QStringLiteral("YWY"), QStringLiteral("假")},
        {QStringLiteral("XS"), QStringLiteral("假")},
        {QStringLiteral("MM"), empty},
    };
    for (const char* column : {"LB", "ZW", "DH", "SJ", "DZ", "EMAIL", "XL", "BZ", "JBGZ", "DZRQ", "CSRQ", "BMid",
                               "BMMC", "TCID"})
        values << FieldValue{QString::fromLatin1(column), empty};
    return save_record(QStringLiteral("ygsj"), values, QString());
}

bool write_main_warehouse()
{
    return save_record(QStringLiteral("kfsj"),
                       {{QStringLiteral("BH"), QStringLiteral("00001")},
                        {QStringLiteral("MC"), QStringLiteral("总仓库")},
                        {QStringLiteral("XS"), QStringLiteral("假")}},
                       QString());
}

bool reset_counters_and_balances()
{
    if (!run(QStringLiteral("update klb set NO='0'"), QStringLiteral("klb"), QStringLiteral("数据更新出错啦！")))
        return false;
    for (const char* table : kBalanceTables) {
        const QString name = QString::fromLatin1(table);
        if (!run(QStringLiteral("update ") + name + QStringLiteral(" set YE=0"), name,
                 QStringLiteral("数据更新出错啦！")))
            return false;
    }
    return true;
}

bool clear_group(RebuildGroup group)
{
    for (const char* table : info(group).tables) {
        const QString name = QString::fromLatin1(table);
        if (!empty_table(name))
            return false;
        // The administrator comes back right after the staff are gone, before
        // the commission schemes.
        if (group == RebuildGroup::Staff && name == QLatin1String("ygsj") && !write_administrator())
            return false;
    }
    switch (group) {
    case RebuildGroup::Warehouses: return write_main_warehouse();
    // The quick search's index goes with the orders at once, rather than key by
    // key through the orders noted as deleted; so do the business summary's day
    // sums, left with nothing but the dust of taking every order away.
    case RebuildGroup::Documents:
        return empty_table(QString::fromLatin1(kQuickSearchIndexTable))
               && empty_table(QString::fromLatin1(kQuickSearchPendingTable))
               && empty_table(QString::fromLatin1(kBusinessDaySumsTable))
               && empty_table(QString::fromLatin1(kBusinessDaySumsFillingTable)) && reset_counters_and_balances();
    default: return true;
    }
}

} // namespace

QList<RebuildGroup> all_rebuild_groups()
{
    QList<RebuildGroup> groups;
    for (int i = 0; i < kRebuildGroupCount; ++i)
        groups << static_cast<RebuildGroup>(i);
    return groups;
}

QString rebuild_group_caption(RebuildGroup group)
{
    return QString::fromUtf16(info(group).caption);
}

QStringList rebuild_group_tables(RebuildGroup group)
{
    QStringList tables;
    for (const char* table : info(group).tables)
        tables << QString::fromLatin1(table);
    return tables;
}

QString rebuild_backup_path(const QDateTime& when)
{
    return dated_backup_path(QStringLiteral("系统重建前"), when);
}

QString rebuild_log_text(const QList<RebuildGroup>& groups)
{
    QString text = QStringLiteral("系统重建：");
    for (RebuildGroup group : all_rebuild_groups())
        if (groups.contains(group) && group != RebuildGroup::Messages && group != RebuildGroup::Stores)
            text += QLatin1Char('<') + rebuild_group_caption(group) + QLatin1Char('>');
    return text;
}

bool clear_rebuild_groups(const QList<RebuildGroup>& groups)
{
    return run_checked_transaction(kRebuildContext, QStringLiteral("数据更新出错啦！"), [&groups] {
        for (RebuildGroup group : all_rebuild_groups())
            if (groups.contains(group) && !clear_group(group))
                return false;
        return true;
    });
}

bool rebuild_system(const QList<RebuildGroup>& groups, const QDateTime& when)
{
    PromptRequest confirm;
    confirm.kind = PromptKind::Question;
    confirm.text = QStringLiteral(
        "你确定进行系统初始化？\r\n初始化后所有曾录入的信息及单据的数据全部被清除。\r\n请小心操作!!");
    confirm.title = QStringLiteral("小心从事");
    confirm.icon = PromptIcon::Warning;
    confirm.buttons = QuestionButtons::OkCancel;
    if (!prompt_backend()->ask(confirm, nullptr).accepted)
        return false;

    const std::optional<QString> typed =
        ask_input(QStringLiteral("请输入恢复密码"), kRebuildContext, QString(), true);
    if (!typed)
        return false;
    if (!restore_password_matches(*typed)) {
        show_message(QStringLiteral("密码错误！"), kRebuildContext, PromptIcon::Warning);
        return false;
    }

    const FileGate gate(QStringLiteral("1131"));
    if (!gate.passed())
        return false;
    if (!copy_database_file(database_file_path(), rebuild_backup_path(when))) {
        show_message(QStringLiteral("数据库备份失败，系统重建没有进行！"), kRebuildContext, PromptIcon::Warning);
        return false;
    }

    if (!clear_rebuild_groups(groups))
        return false;
    write_operation_log(rebuild_log_text(groups));
    return true;
}
