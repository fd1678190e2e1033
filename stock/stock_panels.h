#pragma once
// The two overlays of the stock lists: the price panel ("请选择价格方式"), which
// stores the price kind the lists show, and the spread panel, which shows how
// one part is spread over the warehouses or the staff.

#include <QFrame>
#include <QList>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeWidget;

class StockPricePanel : public QFrame {
    Q_OBJECT
public:
    // with_newest adds "最近进货价" (XJHJ).
    explicit StockPricePanel(bool with_newest, QWidget* parent = nullptr);

    // 价格方式: ticks the button of the stored setting and shows the panel.
    void choose_price_mode();
    // 确定: stores the ticked kind ("Price" when none) and hides the panel.
    void apply_price_mode();
    QRadioButton* button(const QString& caption) const;

private:
    QList<QRadioButton*> buttons_;
    QStringList values_;
};

class StockSpreadPanel : public QFrame {
    Q_OBJECT
public:
    // The stock table it shows the spread of: "pjkc" (warehouses) or "ygpjkc" (staff).
    StockSpreadPanel(const QString& stock_table, QWidget* parent = nullptr);

    // Shows the panel with the part's name, remark and spread.
    void show_part(const QString& part_id);
    bool stays() const;

    QLabel* title() const { return title_; }
    QTreeWidget* list() const { return list_; }
    QLineEdit* remark() const { return remark_; }
    QCheckBox* stay_box() const { return stay_; }

private:
    QString table_;
    QLabel* title_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* remark_ = nullptr;
    QCheckBox* stay_ = nullptr;
};
