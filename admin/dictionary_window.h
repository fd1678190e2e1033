#pragma once
// 枚举设置: the short name lists (customer types, information sources, units ...)
// that the forms offer in their drop-downs, one list per fixed category, each
// entry a row of jcxx. Opened modally by module code 5121 and by the repair
// order's toolbar; a category code in the tag chooses that category at once.

#include <QDialog>
#include <QString>

class DataGrid;

// The categories in the order the window lists them: code and name.
struct DictionaryCategory {
    const char* code;
    const char16_t* name;
};
inline constexpr DictionaryCategory kDictionaryCategories[] = {
    {"2010", u"客户类型"}, {"2015", u"信息来源"}, {"2025", u"交付方式"},     {"2035", u"附件信息"},
    {"2040", u"区域信息"}, {"2045", u"购买商店"}, {"2050", u"物品单位"},     {"2055", u"部门设置"},
    {"2060", u"职务设置"}, {"2030", u"其它费用"}, {"2020", u"单据类型"},     {"3045", u"服务类型"},
    {"2075", u"机器外观"}, {"3010", u"故障出现情况"}, {"3020", u"返修类别"}, {"3030", u"投述类别"},
    {"3040", u"支付方式"},
};

class DictionaryWindow : public QDialog {
    Q_OBJECT
public:
    explicit DictionaryWindow(const QString& tag = QString(), QWidget* parent = nullptr);

    // Window created: the navigation list, the category of the tag (else the
    // first) and its entries.
    void load_dictionary_categories();
    // The navigation row changed: the entries of its category.
    void list_dictionary_items();
    // A toolbar button by its caption: 新增, 修改, 删除, 导出, 打印, 关闭.
    void run_dictionary_toolbar(const QString& button);

    DataGrid* categories() const { return categories_; }
    DataGrid* entries() const { return entries_; }
    // The code of the current category; empty on the title row.
    QString current_code() const;

private:
    void add_entry();
    void rename_entry();
    void delete_entry();

    QString tag_;
    DataGrid* categories_ = nullptr;
    DataGrid* entries_ = nullptr;
};

// Registers DictionaryWindow with the window registry.
void register_dictionary_window();
