#pragma once
// 配件数据资料: the parts catalogue, docked as the page of the main window. The
// category tree (pjlbsj) on the left; on the right one page of the parts of the
// current category or search, the searches, the toolbar and the context menus.
// Categories are added, renamed, ordered, moved and deleted in the tree; parts
// are edited in PartEditWindow, deleted and filed under categories here.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class CodeTreeWidget;
class DataGrid;
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolBar;
class QTreeWidgetItem;

class PartsCatalogWindow : public QWidget {
    Q_OBJECT
public:
    explicit PartsCatalogWindow(QWidget* parent = nullptr);
    ~PartsCatalogWindow() override;

    // The catalogue while one is open (the part editor follows it).
    static PartsCatalogWindow* instance();

    void reload_part_category_tree();
    void list_category_parts();
    void quick_search_parts();
    void search_parts();
    void show_previous_page();
    void show_next_page();

    // Enables the items of the menu "类别" for the current node.
    void prepare_category_menu();
    // A label edited in place: an empty one keeps the stored name. True when the
    // new name was stored.
    bool rename_part_category(QTreeWidgetItem* item, const QString& name);
    void add_part_category(int mode);
    void delete_part_category();
    void move_part_category_among_siblings(int step);
    void move_part_category();
    void move_parts_to_categories();

    void add_part();
    void edit_selected_part();
    void delete_part();
    void open_column_layout();
    void export_parts();
    void print_parts();
    void sort_by_column(int column);
    // The toolbar by button index: 1 新增, 2 修改, 3 删除, 5 导出, 6 打印.
    void run_part_toolbar(int index);

    // The code of the current tree node ("" without one; "-1" for the root).
    QString current_category_code() const;
    // After the editor saved a part: "新增" puts it in row 1, otherwise the
    // current row is rewritten.
    void refresh_part_row(const QString& id, const QString& mode);

    CodeTreeWidget* tree() const { return tree_; }
    DataGrid* grid() const { return grid_; }
    QMenu* category_menu() const { return category_menu_; }
    QAction* category_action(const QString& text) const;
    QString list_condition() const { return condition_; }
    QStringList list_fields() const { return fields_; }

private:
    void show_page(int offset);
    // The current row's part ID, or "" without a current row.
    QString current_part_id() const;

    CodeTreeWidget* tree_ = nullptr;
    DataGrid* grid_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLineEdit* quick_search_ = nullptr;
    QLineEdit* keyword_ = nullptr;
    QCheckBox* in_category_ = nullptr;
    QCheckBox* include_stopped_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* page_label_ = nullptr;
    QMenu* category_menu_ = nullptr;
    QMenu* part_menu_ = nullptr;

    QString condition_;    // the condition of the list shown
    int offset_ = 0;       // first row of the page shown
    QStringList fields_;   // field name of every grid column
};

void register_parts_catalog_window();
