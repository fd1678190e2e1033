#pragma once
// Contact cards (khlx) of a repair order: ContactCardWindow "客户联系卡" lists
// an order's cards; ContactCardEditWindow edits one card and steps through the
// order's cards.

#include <QDialog>
#include <QPointer>

class DataGrid;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;

// The order whose cards ContactCardWindow lists.
extern QString g_contact_card_list_order_id;
// Position of the card shown in ContactCardEditWindow among the order's cards
// (ID order, from 0); for a new card the number of cards of the order.
extern int g_contact_card_position;

class ContactCardWindow : public QDialog {
    Q_OBJECT
public:
    explicit ContactCardWindow(QWidget* parent = nullptr);
    ~ContactCardWindow() override;
    static ContactCardWindow* open_list();

    void fill_contact_cards();
    // 1 新增, 2 修改, 3 删除, 5 导出, 6 打印, 8 关闭.
    void run_contact_card_toolbar(int button);
    DataGrid* grid() const { return grid_; }

private:
    void open_editor(const QString& tag);
    DataGrid* grid_ = nullptr;
    static QPointer<ContactCardWindow> open_;
};

class ContactCardEditWindow : public QDialog {
    Q_OBJECT
public:
    // tag "新增" or "修改"; reads g_contact_card_id and g_contact_card_order_id.
    explicit ContactCardEditWindow(const QString& tag, QWidget* parent = nullptr);

    void set_up_contact_card_form();
    void load_contact_card(int position, int count);
    // 1 输入新单据, 3 上一张, 4 下一张.
    void run_contact_card_form_toolbar(int button);
    // True when the card was written and the window closed.
    bool save_contact_card();
    QString tag() const { return tag_; }

private:
    QString tag_;
    QLineEdit* notice_date_ = nullptr;
    QPlainTextEdit* notice_ = nullptr;
    QLineEdit* reply_date_ = nullptr;
    QPlainTextEdit* reply_ = nullptr;
    QComboBox* handler_ = nullptr;
    QToolBar* toolbar_ = nullptr;
};
