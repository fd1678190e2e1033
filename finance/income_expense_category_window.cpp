/*
 * A modal dialog with two grids. The left class grid offers the income class 6051 and the expense
 * class 6402. Choosing a class lists, in the right grid, every kjkm row whose code starts with
 * that class code, apart from the class row itself. Toolbar clicks and a double-click on a subject
 * go through run_category_toolbar. It adds a subject under the class, edits or deletes by the
 * hidden ID column, or hands export, print and close to the shared handler. The last constructed
 * window is kept in a guarded pointer so that refresh_open_category_window can relist it.
 */
#include "finance/income_expense_category_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "finance/finance_ui.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// QPointer clears itself when the dialog is destroyed, so refresh_open_category_window then finds
// no window instead of a dangling one.
QPointer<IncomeExpenseCategoryWindow>& open_window_pointer()
{
    static QPointer<IncomeExpenseCategoryWindow> window;
    return window;
}

constexpr int kClassWidth = 120;

} // namespace

IncomeExpenseCategoryWindow::IncomeExpenseCategoryWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("IncomeExpenseCategoryWindow"));
    setWindowTitle(QStringLiteral("收支类别"));
    setModal(true);
    open_window_pointer() = this;

    toolbar_ = make_master_list_toolbar(this, QStringLiteral(" 编辑 "),
                                        [this](int index) { run_category_toolbar(index); });
    classes_ = make_list_grid(this, QStringLiteral("高级表格_导航"));
    classes_->setFixedWidth(kClassWidth);
    subjects_ = make_list_grid(this, QStringLiteral("高级表格2"));
    connect(subjects_, &DataGrid::double_clicked, this, [this] { run_category_toolbar(2); });

    auto* lists = new QHBoxLayout;
    lists->addWidget(classes_);
    lists->addWidget(subjects_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar_);
    layout->addLayout(lists, 1);
    resize(540, 420);

    // The grids are filled before currentCellChanged is connected, so the setCurrentCell inside
    // init lists the subjects once, not twice.
    init_income_expense_categories();
    connect(classes_, &QTableWidget::currentCellChanged, this, [this] { show_category_subjects(); });
}

IncomeExpenseCategoryWindow::~IncomeExpenseCategoryWindow() = default;

void IncomeExpenseCategoryWindow::init_income_expense_categories()
{
    // Row 0 is the title row. The class code sits in the zero-width second column, and
    // current_class reads it from there.
    set_up_grid(classes_, 22, 1, {kClassWidth - 4, 0}, {QStringLiteral(" ★收支类别★"), QString()});
    classes_->set_row_texts(classes_->append_row(), {QStringLiteral("  收入类"), QStringLiteral("6051")});
    classes_->set_row_texts(classes_->append_row(), {QStringLiteral("  支出类"), QStringLiteral("6402")});
    classes_->set_read_only(1, 0, classes_->last_row(), 1);
    set_up_grid(subjects_, 22, 1, {80, 140, 150, 0},
                {QStringLiteral("代码"), QStringLiteral("项目名称"), QStringLiteral("备注"), QStringLiteral("ID")});
    classes_->setCurrentCell(1, 0);
    show_category_subjects();
}

QString IncomeExpenseCategoryWindow::current_class() const
{
    const int row = classes_->currentRow();
    // Row 0 is the title and -1 means no selection; both give an empty class, so nothing gets
    // listed.
    return row < 1 ? QString() : classes_->cell_text(row, 1);
}

void IncomeExpenseCategoryWindow::show_category_subjects()
{
    if (current_class().isEmpty())
        return;
    // Cuts the grid back to its title row, so a new list replaces the old one instead of adding to
    // it.
    subjects_->setRowCount(1);
    list_category_subjects();
    if (subjects_->rowCount() > 1)
        subjects_->setCurrentCell(1, 1);
}

void IncomeExpenseCategoryWindow::list_category_subjects()
{
    const QString code = current_class();
    RecordSet rs;
    // like_escape together with the escape clause makes the class code match literally as a
    // prefix. With 6051 the pattern finds 605101 and also the 6051 row itself, which the loop
    // below skips.
    if (!rs.open(QStringLiteral("select ID,BH,MC,BZ from kjkm where BH like ? escape '\\'"),
                 {like_escape(code) + QLatin1Char('%')})) {
        show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    while (rs.next()) {
        if (rs.text(1) == code)
            continue;
        subjects_->set_row_texts(subjects_->append_row(), {rs.text(1), rs.text(2), rs.text(3), rs.text(0)});
    }
    subjects_->set_read_only(1, 0, subjects_->last_row(), 3);
}

void IncomeExpenseCategoryWindow::run_category_toolbar(int index)
{
    // The ID sits in hidden column 3. With no subject row chosen, id is empty, so edit and delete
    // do nothing.
    const int row = subjects_->currentRow();
    const QString id = row >= 1 ? subjects_->cell_text(row, 3) : QString();
    switch (index) {
    case 1:
        // Adding needs no chosen subject. It does nothing when the class code has no kjkm row.
        open_subject_editor_under(current_class());
        break;
    case 2:
        if (!id.isEmpty())
            open_subject_editor(QStringLiteral("修改"), id);
        break;
    case 3:
        if (id.isEmpty())
            return;
        // The grid row is removed only when delete_subject_row reports success, so a refused or
        // failed delete leaves the list unchanged.
        if (delete_subject_row(id, QStringLiteral("确定删除吗?"), QuestionButtons::YesNo, this))
            subjects_->removeRow(row);
        break;
    default:
        run_master_list_command(index, subjects_, this);
        break;
    }
}

void refresh_open_category_window()
{
    if (IncomeExpenseCategoryWindow* window = open_window_pointer())
        window->show_category_subjects();
}

void register_income_expense_category_window()
{
    register_window(QStringLiteral("IncomeExpenseCategoryWindow"),
                    [](const WindowRequest&) { return new IncomeExpenseCategoryWindow; });
}
