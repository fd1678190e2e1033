#include "app_frame/combo_helpers.h"

#include "app_frame/rights.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPointer>

namespace {

qint64 id_of(const QString& text)
{
    return static_cast<qint64>(text_to_number(text));
}

// The rights family of the rows a table lists; empty for other tables.
QString rights_prefix(const QString& table)
{
    if (table == QLatin1String("kfsj"))
        return QStringLiteral("911");
    if (table == QLatin1String("kjkm"))
        return QStringLiteral("912");
    if (table == QLatin1String("sysinfo"))
        return QStringLiteral("914");
    return {};
}

// Selects the single item when no ID was asked for, else the item of that ID
// (from index `from` on: an added first item never counts).
void select_item(QComboBox* combo, std::optional<qint64> id, int from = 0)
{
    combo->setCurrentIndex(-1);
    if (!id) {
        if (combo->count() == 1)
            combo->setCurrentIndex(0);
        return;
    }
    for (int i = from; i < combo->count(); ++i) {
        if (combo->itemData(i).toLongLong() == *id) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

bool fill_combo(const QString& table, QComboBox* combo, const QString& field, QString& condition,
                std::optional<qint64> id_to_select)
{
    combo->clear();
    normalize_condition(condition);
    RecordSet rs;
    // The two columns the items take, not every column of the row: a combo of
    // every partner reads thousands of rows.
    if (!g_database.table_has_column(table, field) || !g_database.table_has_column(table, QStringLiteral("ID"))
        || !rs.open(QStringLiteral("select ID, ") + field + QStringLiteral(" from ") + table + QLatin1Char(' ')
                    + condition)) {
        show_db_error(table, QStringLiteral("数据查询失败！"));
        return false;
    }
    while (rs.next())
        combo->addItem(rs.text(1), id_of(rs.text(0)));
    select_item(combo, id_to_select);
    return true;
}

bool fill_combo(const QString& table, QComboBox* combo, const QString& field, const QString& condition,
                std::optional<qint64> id_to_select)
{
    QString c = condition;
    return fill_combo(table, combo, field, c, id_to_select);
}

bool fill_rights_filtered_combo(const QString& table, QComboBox* combo, const QString& condition,
                                const QString& first_item, std::optional<qint64> id_to_select)
{
    combo->clear();
    const QString prefix = rights_prefix(table);
    QString where = condition;
    normalize_condition(where);
    RecordSet rs;
    if (prefix.isEmpty()
        || !rs.open(QStringLiteral("select * from ") + table + QLatin1Char(' ') + where + QStringLiteral(" ORDER BY ID"))) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    while (rs.next()) {
        const QString id = rs.text(QStringLiteral("ID"));
        const QString code = rs.text(QStringLiteral("BH"));
        // A row without a code has no child codes (every code begins with "").
        if (!check_right(prefix + id) || (!code.isEmpty() && has_child_codes(table, code)))
            continue;
        combo->addItem(rs.text(QStringLiteral("MC")), id_of(id));
    }
    const bool added = !first_item.isEmpty();
    if (added)
        combo->insertItem(0, first_item, qint64(0));
    select_item(combo, id_to_select, added ? 1 : 0);
    return true;
}

bool show_record_in_combo(const QString& table, QComboBox* combo, const QString& id)
{
    // The error box names the table that was asked, whichever it is.
    RecordSet rs;
    if (!g_database.table_has_column(table, QStringLiteral("MC"))
        || !rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" where ID= ?"), {id})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    if (!rs.next()) {
        combo->setCurrentIndex(-1);
        return true;
    }
    const qint64 wanted = id_of(id);
    int found = -1;
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toLongLong() == wanted)
            found = i;  // with duplicates the last one stays selected
    if (found < 0) {
        combo->addItem(rs.text(QStringLiteral("MC")), wanted);
        found = combo->count() - 1;
    }
    combo->setCurrentIndex(found);
    return true;
}

QString chosen_record_id(const QComboBox* combo)
{
    if (combo->currentIndex() < 0)
        return QStringLiteral("-1");
    const QVariant data = combo->currentData();
    return data.isValid() ? data.toString() : QStringLiteral("-1");
}

namespace {

class ComboEscapeFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier)
            return false;
        // The combo itself, or the line edit of an editable one.
        auto* widget = qobject_cast<QWidget*>(watched);
        QComboBox* combo = qobject_cast<QComboBox*>(widget);
        if (!combo && widget)
            combo = qobject_cast<QComboBox*>(widget->parentWidget());
        if (!combo || QApplication::activePopupWidget())
            return false;
        // A cell's editor: Escape gives up the cell, as in every grid.
        for (QWidget* up = combo->parentWidget(); up; up = up->parentWidget())
            if (qobject_cast<QAbstractItemView*>(up))
                return false;
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();  // no Escape shortcut of the window either
            return false;
        }
        return true;
    }
};

} // namespace

void keep_escape_in_combos()
{
    static QPointer<ComboEscapeFilter> filter;
    if (!filter && qApp) {
        filter = new ComboEscapeFilter(qApp);
        qApp->installEventFilter(filter);
    }
}
