/*
 * A modal dialog that lists the fixed dictionary categories on the left and, on the right, the
 * jcxx rows whose LBBM is the chosen category's code. The constructor builds both grids and fills
 * the categories, which also lists the first category's entries. Only then does it connect the
 * category grid's row change, so later moves re-list the entries. Toolbar actions and a double
 * click on an entry go through run_dictionary_toolbar or rename_entry, which write to the database
 * and then reload or edit the entry grid. Row 0 of both grids is the title row, so data rows start
 * at 1.
 */
#include "admin/dictionary_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/dictionary_entry.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>


namespace {

// Fixed width of the category grid; load_dictionary_categories makes its first column 4 narrower
// than this.
constexpr int kCategoryWidth = 150;
// Smallest width of the entry grid, and the floor for its first column's width while the grid is
// still narrower.
constexpr int kEntryWidth = 300;

} // namespace

DictionaryWindow::DictionaryWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("DictionaryWindow"));
    setWindowTitle(QStringLiteral("枚举设置"));
    setModal(true);

    auto* toolbar = new QToolBar(this);
    toolbar->setObjectName(QStringLiteral("工具条1"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each caption is both the action's object name and the key run_dictionary_toolbar dispatches
    // on; the lambda copies the text so it outlives the loop.
    for (const char16_t* caption : {u"新增", u"修改", u"删除", u"导出", u"打印", u"关闭"}) {
        const QString text = QString::fromUtf16(caption);
        QAction* action = toolbar->addAction(text, this, [this, text] { run_dictionary_toolbar(text); });
        action->setObjectName(text);
    }

    categories_ = new DataGrid(this);
    categories_->setObjectName(QStringLiteral("分类列表"));
    categories_->setFixedWidth(kCategoryWidth);
    entries_ = new DataGrid(this);
    entries_->setObjectName(QStringLiteral("项目列表"));
    entries_->setMinimumWidth(kEntryWidth);
    for (DataGrid* grid : {categories_, entries_}) {
        grid->verticalHeader()->hide();
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    // A double click renames the current entry, the same as the 修改 button.
    connect(entries_, &DataGrid::double_clicked, this, [this] { rename_entry(); });

    auto* lists = new QHBoxLayout;
    lists->addWidget(categories_);
    lists->addWidget(entries_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(lists, 1);
    resize(500, 480);

    load_dictionary_categories();
    // Connected after the first load, so the setCurrentCell inside it does not list the entries a
    // second time.
    connect(categories_, &QTableWidget::currentCellChanged, this, [this] { list_dictionary_items(); });
}

void DictionaryWindow::load_dictionary_categories()
{
    // The second column holds the category code at width 0; current_code reads it from there.
    set_up_grid(categories_, 22, 1, {kCategoryWidth - 4, 0}, {QStringLiteral(" ★数据字典分类★"), QString()});
    // Row 1, the first category, unless the tag matches a code; an empty tag, or one that matches
    // no category, leaves row 1.
    int chosen = 1;
    for (const DictionaryCategory& c : kDictionaryCategories) {
        const int row = categories_->append_row();
        const QString code = QString::fromLatin1(c.code);
        categories_->set_row_texts(row, {QStringLiteral("  ") + QString::fromUtf16(c.name), code});
        if (!tag_.isEmpty() && code == tag_)
            chosen = row;
    }
    categories_->set_read_only(1, 0, categories_->last_row(), 1);
    categories_->setCurrentCell(chosen, 0);
    list_dictionary_items();
}

QString DictionaryWindow::current_code() const
{
    const int row = categories_->currentRow();
    // Rows below 1 give an empty code, which every action treats as nothing to do: the title row,
    // or -1 when no row is current.
    return row < 1 ? QString() : categories_->cell_text(row, 1);
}

void DictionaryWindow::list_dictionary_items()
{
    const QString code = current_code();
    if (code.isEmpty())
        return;
    // The first column's header shows the category's name and stretches; the ID column has width 0
    // but rename and delete read it.
    set_up_grid(entries_, 22, 1, {qMax(entries_->width(), kEntryWidth) - 4, 0},
                {categories_->cell_text(categories_->currentRow(), 0), QStringLiteral("ID")});
    entries_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    RecordSet rs;
    // The code is bound as a parameter; a failed query shows the error box and adds no rows.
    if (!rs.open(QStringLiteral("select * from jcxx where LBBM=? order by ID"), {code})) {
        show_db_error(QStringLiteral("jcxx"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    while (rs.next()) {
        const int row = entries_->append_row();
        entries_->set_row_texts(row, {rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("ID"))});
    }
    entries_->set_read_only(1, 0, entries_->last_row(), 1);
}

void DictionaryWindow::run_dictionary_toolbar(const QString& button)
{
    if (button == QStringLiteral("新增"))
        add_entry();
    else if (button == QStringLiteral("修改"))
        rename_entry();
    else if (button == QStringLiteral("删除"))
        delete_entry();
    else if (button == QStringLiteral("导出"))
        export_grid_to_excel(entries_, this);
    else if (button == QStringLiteral("打印")) {
        // The preview title is the category's name without the two leading blanks that
        // load_dictionary_categories adds.
        show_grid_print_preview(entries_, categories_->cell_text(categories_->currentRow(), 0).trimmed(), this);
    } else if (button == QStringLiteral("关闭"))
        close();
}

void DictionaryWindow::add_entry()
{
    const QString code = current_code();
    // The list is reloaded only when add_dictionary_entry reports an added entry.
    if (!code.isEmpty() && add_dictionary_entry(code, this))
        list_dictionary_items();
}

void DictionaryWindow::rename_entry()
{
    const int row = entries_->currentRow();
    if (current_code().isEmpty() || row < 1)
        return;
    const QString id = entries_->cell_text(row, 1);
    // The name offered for editing is read from the database by the row's ID, not taken from the
    // grid cell.
    const QString current = read_field_by_key(QStringLiteral("jcxx"), QStringLiteral("MC"), id);
    const std::optional<QString> name =
        ask_input(QStringLiteral("请输入条目的新名称："), QStringLiteral("修改条目"), current, false, this);
    // No value means the prompt was cancelled: nothing is saved and no message is shown.
    if (!name)
        return;
    // A name of blanks only is refused; a name with leading or trailing blanks is saved as typed.
    if (name->trimmed().isEmpty()) {
        show_message(QStringLiteral("保存失败！"));
        return;
    }
    if (!update_stored_record(QStringLiteral("update jcxx set MC=? where ID=?"), {*name, id}, QString(), QString()))
        return;
    list_dictionary_items();
    // The same row is selected again after the reload, or the last row if the list got shorter:
    // row 5 in a reloaded list of 3 rows selects row 3.
    entries_->setCurrentCell(std::min(row, entries_->last_row()), 0);
}

void DictionaryWindow::delete_entry()
{
    const int row = entries_->currentRow();
    if (current_code().isEmpty() || row < 1)
        return;
    if (!ask_question(QStringLiteral("是否确认删除数据？"), QString(), QuestionButtons::YesNo, this))
        return;
    // The row leaves the grid only when the delete succeeds; the grid is not reloaded, so the
    // other rows keep their places.
    if (g_database.execute(QStringLiteral("delete from jcxx where ID=?"), {entries_->cell_text(row, 1)}))
        entries_->removeRow(row);
}

void register_dictionary_window()
{
    // The window gets no parent; the request's tag preselects a category.
    register_window(QStringLiteral("DictionaryWindow"),
                    [](const WindowRequest& request) { return new DictionaryWindow(request.tag); });
}
