#include "app_frame/combo_helpers.h"
#include "app_frame/document_accounts.h"

#include "app_frame/rights.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>

namespace {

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

// ---------------------------------------------------------------- ComboRowsModel

int ComboRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

QVariant ComboRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= texts_.size() || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return texts_[index.row()];
    if (role == Qt::UserRole)
        return ids_[index.row()];
    return {};
}

bool ComboRowsModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() >= texts_.size() || index.column() != 0)
        return false;
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        texts_[index.row()] = value.toString();
    else if (role == Qt::UserRole)
        ids_[index.row()] = value;
    else
        return false;
    emit dataChanged(index, index, {role});
    return true;
}

Qt::ItemFlags ComboRowsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool ComboRowsModel::insertRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || row > texts_.size() || count < 1)
        return false;
    beginInsertRows(parent, row, row + count - 1);
    texts_.insert(row, count, QString());
    ids_.insert(row, count, QVariant());
    endInsertRows();
    return true;
}

bool ComboRowsModel::removeRows(int row, int count, const QModelIndex& parent)
{
    if (parent.isValid() || row < 0 || count < 1 || row + count > texts_.size())
        return false;
    beginRemoveRows(parent, row, row + count - 1);
    texts_.remove(row, count);
    ids_.remove(row, count);
    endRemoveRows();
    return true;
}

void ComboRowsModel::append(const QList<QString>& texts, const QList<qint64>& ids)
{
    if (texts.isEmpty())
        return;
    const int first = static_cast<int>(texts_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(texts.size()) - 1);
    texts_.append(texts);
    for (qint64 id : ids)
        ids_.append(QVariant(id));
    endInsertRows();
}

void ComboRowsModel::reserve(qsizetype rows)
{
    texts_.reserve(rows);
    ids_.reserve(rows);
}

// ---------------------------------------------------------------- filling in slices

namespace {

// How long the reading of a combo's rows may hold a turn, and the IDs a
// statement reads at a time.
constexpr qint64 kComboSliceMs = 12;
constexpr qint64 kComboSliceIds = 2048;
// The rows a slice's lists take room for at once (a slice reads several
// stretches of IDs).
constexpr qsizetype kComboSliceRows = 4 * kComboSliceIds;
// The most rows a combo filled in slices takes room for at once.
constexpr qint64 kComboRowsReserved = 1 << 18;

// The reading of a combo's rows still under way: a child of the combo, gone
// when it ends.
class ComboFilling : public QObject {
public:
    // Reads the rows whose IDs lie from first_id to max_id, both included.
    ComboFilling(QComboBox* combo, ComboRowsModel* model, QString table, QString select, qint64 first_id,
                 qint64 max_id, bool select_single)
        : QObject(combo), combo_(combo), model_(model), table_(std::move(table)), select_(std::move(select)),
          next_from_(first_id), max_id_(max_id), left_(first_id <= max_id), select_single_(select_single)
    {
        next_id_ = QStringLiteral("select min(ID) from ") + table_ + QStringLiteral(" where ID > ?1");
        setObjectName(QStringLiteral("combo_filling"));
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { read(kComboSliceMs); });
        // A clear() of the combo ends the reading.
        connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] {
            if (model_->rowCount() == 0)
                end(false);
        });
        listener_ = g_database.add_state_listener([this](bool open) {
            if (!open)
                end(false);
        });
    }
    ~ComboFilling() override { g_database.remove_state_listener(listener_); }

    static ComboFilling* of(const QComboBox* combo)
    {
        return combo->findChild<ComboFilling*>(QStringLiteral("combo_filling"), Qt::FindDirectChildrenOnly);
    }

    // Reads for about `ms` (a slice of IDs at least; all with ms < 0). False
    // after the database error box when a query failed. Goes on between
    // events while rows are left.
    bool read(qint64 ms)
    {
        if (ended_)
            return true;
        QElapsedTimer took;
        took.start();
        // Room for the slice's rows at once, not grown as they come.
        QList<QString> texts;
        QList<qint64> ids;
        const qsizetype room = left_ ? static_cast<qsizetype>(std::clamp<qint64>(id_span(next_from_, max_id_), 0,
                                                                                    kComboSliceRows))
                                     : 0;
        texts.reserve(room);
        ids.reserve(room);
        bool ok = true;
        // The IDs are held to their 64-bit range: a stretch ends at the
        // largest ID read, never past it.
        while (left_) {
            const qint64 to = std::min(id_add(next_from_, kComboSliceIds - 1), max_id_);
            RecordSet rs;
            if (!rs.open(select_, {next_from_, to})) {
                ok = false;
                break;
            }
            const qsizetype before = ids.size();
            while (rs.next()) {
                ids << rs.integer(0);
                texts << rs.text(1);
            }
            rs.close();
            left_ = to < max_id_;
            next_from_ = left_ ? to + 1 : to;
            // Past a stretch of IDs no row holds, on from the next row.
            if (ids.size() == before && left_) {
                if (!rs.open(next_id_, {to}) || !rs.next()) {
                    ok = false;
                    break;
                }
                if (rs.text(0).isEmpty())  // none: NULL
                    left_ = false;
                else
                    next_from_ = std::max(next_from_, rs.integer(0));
                rs.close();
            }
            if (ms >= 0 && took.hasExpired(ms))
                break;
        }
        const bool left = left_;
        if (model_->rowCount() == 0 && !texts.isEmpty()) {
            // A combo takes the first item of an empty list as its choice;
            // the filling chooses nothing.
            const QSignalBlocker quiet(combo_);
            model_->append(texts, ids);
            combo_->setCurrentIndex(-1);
        } else {
            model_->append(texts, ids);
        }
        if (!ok) {
            end(false);
            show_db_error(table_, QStringLiteral("数据查询失败！"));
            return false;
        }
        if (left)
            timer_.start();
        else
            end(true);
        return true;
    }

private:
    void end(bool whole)
    {
        if (ended_)
            return;
        ended_ = true;
        timer_.stop();
        if (whole && select_single_ && combo_->count() == 1 && combo_->currentIndex() < 0)
            combo_->setCurrentIndex(0);
        deleteLater();
        setObjectName(QString());  // no longer found as the combo's filling
    }

    QComboBox* combo_;
    ComboRowsModel* model_;
    QString table_;
    QString select_;
    QString next_id_;  // the first ID after one given
    qint64 next_from_;  // the first ID not read yet
    qint64 max_id_;     // the highest ID the table held when the reading began
    bool left_;         // IDs are left to read
    bool select_single_;
    bool ended_ = false;
    int listener_ = 0;
    QTimer timer_;
};

} // namespace

bool fill_combo_in_slices(const QString& table, QComboBox* combo, const QString& field, const QString& condition,
                          bool select_single_item)
{
    if (ComboFilling* before = ComboFilling::of(combo))
        delete before;
    QString where = condition;
    normalize_condition(where);
    const QString unordered = condition_without_order(where);
    if (unordered.size() != where.size() || last_top_level_word(where, QLatin1String("group")) >= 0
        || last_top_level_word(where, QLatin1String("limit")) >= 0)
        return fill_combo(table, combo, field, condition, std::nullopt);

    auto* model = qobject_cast<ComboRowsModel*>(combo->model());
    if (!model) {
        model = new ComboRowsModel(combo);
        combo->setModel(model);
    }
    combo->clear();
    RecordSet rs;
    if (!g_database.table_has_column(table, field) || !g_database.table_has_column(table, QStringLiteral("ID"))
        // Each end apart: a min() and a max() in one select scan the whole table.
        || !rs.open(QStringLiteral("select (select min(ID) from %1), (select max(ID) from %1)").arg(table))
        || !rs.next()) {
        show_db_error(table, QStringLiteral("数据查询失败！"));
        return false;
    }
    const qint64 first = rs.integer(0);
    const qint64 last = rs.integer(1);
    rs.close();
    const QString test = where_test(unordered);
    const QString select = QStringLiteral("select ID, ") + field + QStringLiteral(" from ") + table
                           + QStringLiteral(" where ID >= ?1 and ID <= ?2")
                           + (test.isEmpty() ? QString() : QStringLiteral(" and (") + test + QLatin1Char(')'))
                           + QStringLiteral(" order by ID");
    // Room for every row the IDs can hold (a table with IDs spread wide: a
    // good part of them), so that the lists are not copied to a larger place
    // at each slice; memory a row does not take is never touched.
    model->reserve(static_cast<qsizetype>(std::clamp<qint64>(id_add(id_span(first, last), 1), 0, kComboRowsReserved)));
    auto* filling = new ComboFilling(combo, model, table, select, first, last, select_single_item);
    // The first slice at once: a small table is read whole.
    return filling->read(kComboSliceMs);
}

bool finish_combo_filling(QComboBox* combo)
{
    ComboFilling* filling = ComboFilling::of(combo);
    return !filling || filling->read(-1);
}

bool combo_filling(const QComboBox* combo)
{
    return ComboFilling::of(combo) != nullptr;
}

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
        combo->addItem(rs.text(1), id_value(rs.text(0)));
    select_item(combo, id_to_select);
    return true;
}

bool fill_combo(const QString& table, QComboBox* combo, const QString& field, const QString& condition,
                std::optional<qint64> id_to_select)
{
    QString c = condition;
    return fill_combo(table, combo, field, c, id_to_select);
}

std::optional<QList<ChoosableRecord>> rights_filtered_records(const QString& table, const QString& condition)
{
    const QString prefix = rights_prefix(table);
    QString where = condition;
    normalize_condition(where);
    RecordSet rs;
    if (prefix.isEmpty()
        || !rs.open(QStringLiteral("select * from ") + table + QLatin1Char(' ') + where + QStringLiteral(" ORDER BY ID"))) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    QList<ChoosableRecord> records;
    while (rs.next()) {
        const QString id = rs.text(QStringLiteral("ID"));
        const QString code = rs.text(QStringLiteral("BH"));
        // A row without a code has no child codes (every code begins with "").
        if (!check_right(prefix + id) || (!code.isEmpty() && has_child_codes(table, code)))
            continue;
        records.append({id, code, rs.text(QStringLiteral("MC"))});
    }
    return records;
}

QString document_account_condition()
{
    return QStringLiteral("(BH like '1001%' or BH like '1002%') and XS <> '真'");
}

bool fill_document_account_combo(QComboBox* combo, const QString& first_item, std::optional<qint64> id_to_select)
{
    return fill_rights_filtered_combo(QStringLiteral("kjkm"), combo, document_account_condition(), first_item,
                                      id_to_select);
}

bool fill_rights_filtered_combo(const QString& table, QComboBox* combo, const QString& condition,
                                const QString& first_item, std::optional<qint64> id_to_select)
{
    combo->clear();
    const auto records = rights_filtered_records(table, condition);
    if (!records)
        return false;
    for (const ChoosableRecord& r : *records)
        combo->addItem(r.name, id_value(r.id));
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
    // Every item is there before they are searched.
    finish_combo_filling(combo);
    const qint64 wanted = id_value(id);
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
