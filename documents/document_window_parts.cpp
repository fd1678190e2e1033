/*
 * Builds the controls and toolbar rows that document windows share and runs their common actions.
 * These cover the audit stamp's two looks, the cover raised during a save, the empty-field balloon
 * and the navigation toolbar. Toolbar buttons carry fixed indexes (0 print, 1 new, 2 save, 3
 * previous or audit, 4 next) that the click callbacks receive. run_document_navigation or the
 * window's own handler then acts on them. A save starts with begin_document_save, which pushes
 * open grid edits and paints the cover before the save blocks. The balloon names a field by
 * finding the label left of it in a grid layout.
 */
#include "documents/document_window_parts.h"

#include "app_frame/data_grid.h"
#include "app_frame/date_range_dialog.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/prompt.h"
#include "documents/document_commands.h"
#include "documents/document_position.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QWidget>

QToolBar* make_document_toolbar(QWidget* window, const QString& name)
{
    auto* bar = new QToolBar(window);
    bar->setObjectName(name);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return bar;
}

void add_navigation_buttons(QToolBar* bar, QMenu* new_menu, const std::function<void(int)>& clicked)
{
    // Index 3 here is 上一张, while on the print/save bar 3 is 审核; each bar has its own callback,
    // which tells them apart.
    add_document_toolbar_button(bar, 1, QStringLiteral("新建"), QStringLiteral("输入新单据"), new_menu, clicked);
    bar->addSeparator();
    add_document_toolbar_button(bar, 3, QStringLiteral("上一张"), QString(), nullptr, clicked);
    add_document_toolbar_button(bar, 4, QStringLiteral("下一张"), QString(), nullptr, clicked);
}

void add_print_save_buttons(QToolBar* bar, QMenu* print_menu, QMenu* save_menu, QMenu* audit_menu,
                            const QString& audit_hint, const std::function<void(int)>& clicked)
{
    // With no separate audit callback, the audit button's clicks go to the same clicked as the
    // others.
    add_print_save_buttons(bar, print_menu, save_menu, audit_menu, audit_hint, clicked, clicked);
}

void add_print_save_buttons(QToolBar* bar, QMenu* print_menu, QMenu* save_menu, QMenu* audit_menu,
                            const QString& audit_hint, const std::function<void(int)>& clicked,
                            const std::function<void(int)>& audit_clicked)
{
    add_document_toolbar_button(bar, 0, QStringLiteral("打印"), QStringLiteral("打印单据"), print_menu, clicked);
    bar->addSeparator();
    add_document_toolbar_button(bar, 2, QStringLiteral("保存"), QStringLiteral("保存单据"), save_menu, clicked);
    add_document_toolbar_button(bar, 3, QStringLiteral("审核"), audit_hint, audit_menu, audit_clicked);
}

QHBoxLayout* make_print_row(QToolBar* bar, QLabel* caption, QComboBox* template_combo, QCheckBox* audit_box)
{
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(bar);
    bottom->addStretch(1);
    bottom->addWidget(caption);
    bottom->addWidget(template_combo);
    bottom->addWidget(audit_box);
    return bottom;
}

QComboBox* make_document_combo(QWidget* window, const QString& name, int min_width, bool editable)
{
    auto* box = new QComboBox(window);
    box->setObjectName(name);
    box->setEditable(editable);
    box->setMinimumWidth(min_width);
    // Sized without its items: a combo of every partner would measure the
    // text of thousands of them to size itself.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

QLineEdit* make_document_line_edit(QWidget* window, const QString& name)
{
    auto* box = new QLineEdit(window);
    box->setObjectName(name);
    return box;
}

QDateEdit* make_document_date_box(QWidget* window)
{
    auto* date = new QDateEdit(window);
    date->setObjectName(QStringLiteral("日期框"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    take_typed_day(date);
    return date;
}

QPushButton* make_picker_button(QWidget* window, const QString& name)
{
    auto* button = new QPushButton(QStringLiteral("…"), window);
    button->setObjectName(name);
    // A fixed 28-pixel width keeps the "…" button narrow beside its box.
    button->setFixedWidth(28);
    // Not the window's default: Enter in a box or a grid cell would open the
    // picker (a focused button still takes Space).
    button->setAutoDefault(false);
    return button;
}

QLabel* make_caption_label(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // The name is built from the trimmed text, so leading or trailing blanks in a caption do not
    // change it.
    label->setObjectName(QStringLiteral("标签_") + text.trimmed());
    return label;
}

void clear_choices(std::initializer_list<QComboBox*> combos)
{
    for (QComboBox* box : combos) {
        // Index -1 leaves no item chosen; the "tag" property is emptied as well, since it holds
        // the chosen record apart from the index.
        box->setCurrentIndex(-1);
        box->setProperty("tag", QString());
    }
}

QLabel* make_audit_stamp(QWidget* window, const QString& name)
{
    auto* stamp = new QLabel(window);
    stamp->setObjectName(name);
    // A 15-pixel border radius on a 31-pixel-high label rounds its ends into the ring
    // show_audit_stamp draws.
    stamp->setFixedSize(73, 31);
    stamp->setAlignment(Qt::AlignCenter);
    return stamp;
}

void show_audit_stamp(QLabel* stamp, bool audited)
{
    if (audited) {
        stamp->setText(QStringLiteral("审核"));
        stamp->setStyleSheet(
            QStringLiteral("color: red; border: 2px solid red; border-radius: 15px; font-weight: bold;"));
    } else {
        // The style sheet is cleared as well as the text, so the red ring goes too.
        stamp->clear();
        stamp->setStyleSheet(QString());
    }
}

QLabel* make_document_cover(QWidget* window)
{
    auto* cover = new QLabel(window);
    cover->setObjectName(QStringLiteral("透明标签_关闭"));
    cover->hide();
    return cover;
}

void cover_document_window(QWidget* cover)
{
    // Sized to the parent's rect when raised, since the window may have been resized while it was
    // hidden; raise() puts it above every sibling.
    cover->setGeometry(cover->parentWidget()->rect());
    cover->raise();
    cover->show();
}

void begin_document_save(QWidget* audit_box, QWidget* cover, QString& last_balloon)
{
    commit_grid_edits(audit_box->window());
    // Moving the focus to the audit box ends any open cell editor, so its text reaches the grid
    // before the save reads it.
    audit_box->setFocus();
    cover_document_window(cover);
    // Events other than user input are processed, so the cover is painted before the save blocks
    // the event loop; clicks and keys are not handled during that wait.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Cleared so that, after the save, last_balloon holds only a message this save showed.
    last_balloon.clear();
}

namespace {

// Whether the layout holds the widget, in it or in a layout nested in it.
bool layout_holds(QLayout* layout, const QWidget* widget)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // Recurses into nested layouts, so a box inside a row of boxes is found through the row's
        // layout.
        if (item->widget() == widget || (item->layout() && layout_holds(item->layout(), widget)))
            return true;
    }
    return false;
}

// The caption of a box as its window shows it: the label just left of the
// box (or of the row of boxes it sits in) in a grid of the window; blanks and
// the closing colon left out ("业 务 员" gives 业务员).
QString box_caption(QWidget* box)
{
    QString text;
    // Walks up from the box through its parents until it reaches a window. At each level it looks
    // for the current widget in the grid layouts under that widget's parent, so a box inside a row
    // widget is found as that row.
    for (QWidget* w = box; w && !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        bool placed = false;
        for (auto* grid : w->parentWidget()->findChildren<QGridLayout*>()) {
            int index = -1;
            for (int i = 0; i < grid->count() && index < 0; ++i) {
                QLayoutItem* item = grid->itemAt(i);
                if (item->widget() == w || (item->layout() && layout_holds(item->layout(), w)))
                    index = i;
            }
            if (index < 0)
                continue;
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(index, &row, &column, &rows, &columns);
            // Only a QLabel in the cell one column to the left gives text; anything else leaves
            // the caption empty.
            if (QLayoutItem* left = column > 0 ? grid->itemAtPosition(row, column - 1) : nullptr)
                if (const auto* label = qobject_cast<QLabel*>(left->widget()))
                    text = label->text();
            // Set even without a label, so a grid further out is not searched once the box has
            // been placed.
            placed = true;
            break;
        }
        if (placed)
            break;
    }
    // ASCII and ideographic spaces are removed, then any trailing full-width or ASCII colons: "业 务
    // 员：" gives "业务员".
    text.remove(QLatin1Char(' ')).remove(QChar(0x3000));
    while (text.endsWith(QChar(0xFF1A)) || text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

} // namespace

void show_empty_field_balloon(BalloonTip* balloon, QString& last_balloon, QWidget* field, const QPoint& at)
{
    const QString caption = box_caption(field);
    // A full-width colon joins the caption to the message; a box without a caption gets the
    // message alone.
    last_balloon = (caption.isEmpty() ? QString() : caption + QChar(0xFF1A)) + QStringLiteral("此信息不能为空,请输入！");
    balloon->show_notice(last_balloon, at);
    field->setFocus();
}

void run_document_navigation(int index, DocumentCommands& commands, const DocumentPlace& place, QWidget* window,
                             const std::function<void(const QString&)>& load)
{
    switch (index) {
    case 1:
        commands.start_new_document();
        break;
    case 3:
    case 4: {
        // A copy is stepped, so the window's own place is not changed here; when the step fails,
        // nothing is loaded.
        DocumentPlace next = place;
        if (next.step(index == 3 ? DocumentStep::Previous : DocumentStep::Next))
            load(next.document_id);
        break;
    }
    case 23:
        // close() goes through the window's closeEvent, so a DocumentWindowBase first settles its
        // unsaved changes.
        window->close();
        break;
    // Any other index is ignored.
    default:
        break;
    }
}
