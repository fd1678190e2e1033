#pragma once
// 企业往来对象: the business partners by category, with the two searches, the
// category tree's menu and the list's toolbar. Docks itself as the main window's
// page. The edit window reads the current category and refreshes the list
// through instance().

#include <QPointer>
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
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeWidgetItem;

// The list window's state: the condition and first row of the list shown, the
// field names of its columns and the direction of the next header sort.
extern QString g_partner_list_condition;
extern int g_partner_list_offset;
extern QStringList g_partner_list_fields;
extern int g_partner_sort_direction;

// The splitter position below which the tree would vanish.
inline constexpr int kPartnerSplitterMinimum = 33;
// The tree's width before the operator ever moved the splitter.
inline constexpr int kPartnerSplitterDefault = 200;

class PagedCount;

class PartnerListWindow : public QWidget {
    Q_OBJECT
public:
    explicit PartnerListWindow(QWidget* parent = nullptr);
    ~PartnerListWindow() override;

    // The open list window, if any.
    static PartnerListWindow* instance();

    void open_partner_list();
    // 刷新: loads the category tree again and highlights the node that was.
    void reload_partner_tree();
    // A node chosen: the partners ticked on that very category, not stopped.
    void list_category_partners();
    // Enter in the quick-search box.
    void quick_search_partners();
    // 查找, or Enter in the search page's box.
    void search_partners();
    void show_previous_page();
    void show_next_page();
    void sort_partner_list(int column);

    // Toolbar buttons by caption: 新增, 修改, 删除, 导出, 打印.
    void run_partner_toolbar(const QString& button);

    // Enables the items of the menu 类别 for the highlighted node.
    void prepare_category_menu();
    void add_partner_category(int mode);
    void start_category_rename();
    // The edited label of a node: empty changes nothing; false keeps the old text.
    bool rename_partner_category(QTreeWidgetItem* item, const QString& name);
    void delete_partner_category();
    void move_category_up();
    void move_category_down();
    void move_partner_category();
    // 移动到...: files the selected partners under the categories ticked in MoveToDialog.
    void move_partners_to_category();
    void open_column_layout();
    // The splitter moved: at least 33 pixels, kept in [khsj] fgt1.
    void store_partner_splitter(int position);

    // The code of the highlighted node ("" when none) and its display position.
    QString current_category_code() const;
    int current_category_position() const;

    CodeTreeWidget* tree() const { return tree_; }
    DataGrid* grid() const { return grid_; }
    QLabel* page_label() const { return page_label_; }
    QSplitter* splitter() const { return splitter_; }
    QMenu* category_menu() const { return category_menu_; }
    QMenu* list_menu() const { return list_menu_; }
    QAction* category_action(const QString& caption) const;

private:
    void build();
    void load_list(const QString& condition, int offset);
    void edit_current_partner();
    void delete_current_partner();
    QString selected_partner_id() const;
    void move_category(int step);
    bool select_category(const QString& code);

    QTabWidget* pages_ = nullptr;
    CodeTreeWidget* tree_ = nullptr;
    QLineEdit* search_box_ = nullptr;
    QPushButton* search_button_ = nullptr;
    QCheckBox* in_category_ = nullptr;
    QCheckBox* with_stopped_ = nullptr;
    QLineEdit* quick_box_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    DataGrid* grid_ = nullptr;
    QPushButton* previous_ = nullptr;
    QPushButton* next_ = nullptr;
    QLabel* page_label_ = nullptr;
    PagedCount* counter_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QMenu* category_menu_ = nullptr;
    QMenu* list_menu_ = nullptr;
    bool loading_tree_ = false;
    bool listing_category_ = false;  // the list shows the highlighted node's partners
};

void register_partner_list_window();
