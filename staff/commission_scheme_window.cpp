/*
 * A modal dialog for the commission schemes stored in tcgs. A header row has BH "0" and the scheme
 * name in MC; each formula line is a row whose BH is the header's ID and whose GSMX holds the
 * line. The list widget is a working copy of the chosen scheme's lines. 新增, 确定 and 删除 change only
 * that copy, and the toolbar's save actions replace the stored rows inside a transaction. A side
 * panel toggles four setting keys, each of which enables one condition combo; the panel shows over
 * a faded snapshot of the dialog, and a click on that snapshot closes it.
 */
#include "staff/commission_scheme_window.h"

#include "admin/setting_key.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "staff/commission_formula.h"
#include "storage/database.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("tcgs");
// Bytes before this offset are copied from the board unchanged; only bytes after it are blended.
constexpr int kBmpHeader = 54;

// One condition switch: its setting key, the setting's stored name, the check box's object name
// and caption. Entry i controls condition combo i.
struct SwitchRow {
    const char16_t* key;
    const char16_t* name;
    const char16_t* object;
    const char16_t* caption;
};
constexpr SwitchRow kSwitches[] = {
    {u"9996_01", u"是否启用保修提成方案", u"选择框_保修", u"保修"},
    {u"9996_02", u"是否启用信息来源方案", u"选择框_来源", u"信息来源"},
    {u"9996_03", u"是否启用单据类型方案", u"选择框_类型", u"单据类型"},
    {u"9996_04", u"是否启用电器类别方案", u"选择框_类别", u"电器类别"},
};

struct FeeControls {
    const char16_t* caption;
    const char16_t* tick;
    const char16_t* amount;
};
// Indexed like CommissionToken, because add_line copies box i into fees[i].
constexpr FeeControls kFees[] = {
    {u"收用户费 ×", u"选择框_合计", u"编辑框合计费"}, {u"检查费 ×", u"选择框_检查费", u"编辑框检查费"},
    {u"材料费 ×", u"选择框材料费", u"编辑框材料费"},  {u"配件利润 ×", u"选择框利润", u"编辑框利润"},
    {u"维修定额 ×", u"选择框定额", u"编辑框定额"},    {u"直提金额 ×", u"选择框直提", u"编辑框直提"},
};

// Same order as the line's six slots, so combo i becomes condition slot i.
constexpr const char16_t* kConditionNames[] = {u"组合框_保修",     u"组合框_信息来源", u"组合框_单据类型",
                                               u"组合框_电器类别", u"组合框_协作人员", u"组合框_人员类别"};
constexpr const char16_t* kConditionLabels[] = {u"保修", u"信息来源", u"单据类型", u"电器类别", u"协作人员", u"人员类别"};

// A 24-bit bitmap of the image, header and pixel bytes.
QByteArray bmp_bytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Converted to RGB888 so both snapshots are 24-bit and byte i means the same channel in each.
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return bytes;
}

} // namespace

QByteArray fade_board_snapshot(const QByteArray& board, const QByteArray& window, int percentage)
{
    QByteArray out = board;
    // Each byte becomes window × p + board × (1 − p). With percentage 60, a window byte of 200 and
    // a board byte of 255 give 120 + 102 = 222. Percentage 100 wraps to p = 0 and leaves the board
    // unchanged.
    const float p = static_cast<float>(percentage % 100) / 100.0f;
    const float q = 1.0f - p;
    // Bytes past the shorter array keep the board's value.
    const qsizetype end = std::min(board.size(), window.size());
    for (qsizetype i = kBmpHeader; i < end; ++i) {
        const float w = static_cast<float>(static_cast<unsigned char>(window[i]));
        const float b = static_cast<float>(static_cast<unsigned char>(board[i]));
        const float faded = w * p + b * q;
        out[i] = static_cast<char>(static_cast<unsigned char>(std::clamp(static_cast<int>(faded), 0, 255)));
    }
    return out;
}

CommissionSchemeWindow::CommissionSchemeWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CommissionSchemeWindow"));
    setWindowTitle(QStringLiteral("提成方案"));
    setModal(true);

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("选择夹1"));
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("提成方案"));

    schemes_ = new QComboBox(page);
    schemes_->setObjectName(QStringLiteral("组合框4"));
    schemes_->setMinimumWidth(200);
    auto* scheme_bar = new QToolBar(page);
    scheme_bar->setObjectName(QStringLiteral("工具条_提成"));
    scheme_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Each caption carries the index that run_scheme_toolbar dispatches on.
    const std::pair<const char16_t*, int> scheme_buttons[] = {{u" 保存 ", 1}, {u" 另存为", 2}, {u"删除", 4}, {u"导出", 5}};
    for (const auto& [caption, index] : scheme_buttons) {
        QAction* a = scheme_bar->addAction(QString::fromUtf16(caption), this, [this, i = index] { run_scheme_toolbar(i); });
        a->setObjectName(QString::fromUtf16(caption).trimmed());
    }
    scheme_bar->addAction(QStringLiteral("关闭"), this, &QDialog::reject)->setObjectName(QStringLiteral("关闭"));
    panel_button_ = new QPushButton(page);
    panel_button_->setObjectName(QStringLiteral("按钮1"));
    panel_button_->setFixedSize(24, 22);
    panel_button_->setToolTip(QStringLiteral("设置启用提成条件"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("方案名称"), page));
    top->addWidget(schemes_);
    top->addWidget(scheme_bar);
    top->addStretch(1);
    top->addWidget(panel_button_);

    lines_ = new QListWidget(page);
    lines_->setObjectName(QStringLiteral("超级列表框1"));

    auto* settings = new QGroupBox(QStringLiteral("方案设置"), page);
    auto* grid = new QGridLayout(settings);
    for (int i = 0; i < 6; ++i) {
        auto* combo = new QComboBox(settings);
        combo->setObjectName(QString::fromUtf16(kConditionNames[i]));
        conditions_[i] = combo;
        // Three slots per row: slots 0–2 put labels on grid row 0 and combos on row 1; slots 3–5
        // use rows 2 and 3. For example, i = 4 lands in column 1.
        grid->addWidget(new QLabel(QString::fromUtf16(kConditionLabels[i]), settings), i / 3 * 2, i % 3);
        grid->addWidget(combo, i / 3 * 2 + 1, i % 3);
    }
    // These lists are fixed. The category, source and type lists come from the database in
    // load_scheme_window.
    conditions_[0]->addItems(warranty_slot_values());
    for (int n = 1; n <= 7; ++n)
        conditions_[4]->addItem(QString::number(n));
    conditions_[5]->addItems(role_slot_values());
    for (int i = 0; i < 6; ++i) {
        auto* tick = new QCheckBox(QString::fromUtf16(kFees[i].caption), settings);
        tick->setObjectName(QString::fromUtf16(kFees[i].tick));
        auto* amount = new QLineEdit(settings);
        amount->setObjectName(QString::fromUtf16(kFees[i].amount));
        fee_ticks_[i] = tick;
        amounts_[i] = amount;
        auto* cell = new QHBoxLayout;
        cell->addWidget(tick);
        cell->addWidget(amount, 1);
        // Only the four percentage terms show "%"; the empty labels get the same width so the
        // amount boxes line up.
        auto* percent = new QLabel(i < 4 ? QStringLiteral("%") : QString(), settings);
        percent->setFixedWidth(percent->fontMetrics().horizontalAdvance(QLatin1Char('%')) + 2);
        cell->addWidget(percent);
        grid->addLayout(cell, 4 + i / 3, i % 3);
        // The amount box is usable only while its fee is ticked; load_scheme_window sets the
        // starting state.
        connect(tick, &QCheckBox::toggled, amount, &QWidget::setEnabled);
    }
    auto* line_bar = new QToolBar(settings);
    line_bar->setObjectName(QStringLiteral("工具条_明细"));
    line_bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const std::pair<const char16_t*, int> line_buttons[] = {{u" 新增 ", 1}, {u" 确定 ", 2}, {u" 删除", 3}};
    for (const auto& [caption, index] : line_buttons) {
        QAction* a = line_bar->addAction(QString::fromUtf16(caption), this, [this, i = index] { edit_formula_lines(i); });
        a->setObjectName(QString::fromUtf16(caption).trimmed());
    }
    grid->addWidget(line_bar, 6, 0, 1, 3);

    auto* page_layout = new QVBoxLayout(page);
    page_layout->addLayout(top);
    page_layout->addWidget(lines_, 1);
    page_layout->addWidget(settings);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    resize(760, 560);

    // The switch panel over the faded board.
    board_ = new QLabel(this);
    board_->setObjectName(QStringLiteral("画板2"));
    board_->installEventFilter(this);
    board_->hide();
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("外形框_底"));
    panel_->setFrameShape(QFrame::Box);
    panel_->setAutoFillBackground(true);
    auto* panel_layout = new QVBoxLayout(panel_);
    panel_title_ = new QLabel(panel_);
    panel_title_->setObjectName(QStringLiteral("标题板"));
    panel_title_->setStyleSheet(QStringLiteral("background:#3a6ea5;color:white;padding:4px 5px;"));
    panel_layout->addWidget(panel_title_);
    auto* picture = new QPushButton(panel_);
    picture->setObjectName(QStringLiteral("图片按钮"));
    picture->setFlat(true);
    picture->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* boxes = new QGridLayout;
    boxes->addWidget(picture, 0, 0, 2, 1);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QCheckBox(QString::fromUtf16(kSwitches[i].caption), panel_);
        box->setObjectName(QString::fromUtf16(kSwitches[i].object));
        switches_[i] = box;
        boxes->addWidget(box, i / 2, 1 + i % 2);
        // Uses clicked rather than toggled, so setChecked in load_commission_switches does not
        // write the setting back.
        connect(box, &QCheckBox::clicked, this, [this, box] { save_commission_switch(box); });
    }
    panel_layout->addLayout(boxes);
    panel_->adjustSize();
    panel_->hide();

    connect(panel_button_, &QPushButton::clicked, this, &CommissionSchemeWindow::show_switch_panel);
    // While loading_ is set, the refills and index changes in load_scheme_window do not trigger
    // reloads; that method loads the lines itself at the end.
    connect(schemes_, &QComboBox::currentIndexChanged, this, [this] {
        if (!loading_)
            load_scheme_lines();
    });
    load_scheme_window();
}

// Refills every list and selects scheme_id when it is found, otherwise the first scheme, or none
// when there are no schemes.
void CommissionSchemeWindow::load_scheme_window(qint64 scheme_id)
{
    loading_ = true;
    fill_combo(kTable, schemes_, QStringLiteral("MC"), QStringLiteral("BH='0'"));
    QComboBox* categories = conditions_[3];
    fill_combo(QStringLiteral("dqlb"), categories, QStringLiteral("MC"));
    // The "not used" value goes to index 0, matching the reset to index 0 below.
    categories->insertItem(0, commission_unused_value());
    for (QComboBox* list : {conditions_[1], conditions_[2]}) {
        list->clear();
        list->addItem(commission_unused_value());
    }
    RecordSet rs;
    if (rs.open(QStringLiteral("select MC, LBBM from jcxx order by ID")))
        while (rs.next()) {
            // Only jcxx rows with LBBM "2015" (source list) or "2020" (type list) are used; other
            // rows are skipped.
            if (rs.text(1) == QLatin1String("2015"))
                conditions_[1]->addItem(rs.text(0));
            else if (rs.text(1) == QLatin1String("2020"))
                conditions_[2]->addItem(rs.text(0));
        }
    for (int i = 0; i < 6; ++i) {
        amounts_[i]->setEnabled(fee_ticks_[i]->isChecked());
        conditions_[i]->setCurrentIndex(0);
    }
    const int wanted = scheme_id > 0 ? schemes_->findData(QVariant::fromValue<qint64>(scheme_id)) : -1;
    schemes_->setCurrentIndex(wanted >= 0 ? wanted : (schemes_->count() > 0 ? 0 : -1));
    loading_ = false;
    load_commission_switches();
    load_scheme_lines();
}

QString CommissionSchemeWindow::chosen_scheme_id() const
{
    return schemes_->currentIndex() < 0 ? QString() : schemes_->currentData().toString();
}

void CommissionSchemeWindow::load_scheme_lines()
{
    lines_->clear();
    stored_lines_.clear();
    // No chosen scheme leaves the list empty and the saved snapshot empty too.
    const QString id = chosen_scheme_id();
    if (id.isEmpty())
        return;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select GSMX from tcgs where BH=? order by ID"), {id}))
        return;
    while (rs.next())
        lines_->addItem(rs.text(0));
    // A snapshot of the lines as stored, which reject compares against.
    stored_lines_ = lines();
}

void CommissionSchemeWindow::reject()
{
    // The line list is a working copy: closing with lines not yet saved asks first.
    if (lines() != stored_lines_
        && !ask_question(QStringLiteral("提成明细已修改，尚未保存，确定要关闭吗？"), QString(), QuestionButtons::YesNo,
                         this))
        return;
    // Both the 关闭 action and the Escape key reach this method.
    QDialog::reject();
}

QStringList CommissionSchemeWindow::lines() const
{
    QStringList out;
    for (int i = 0; i < lines_->count(); ++i)
        out << lines_->item(i)->text();
    return out;
}

void CommissionSchemeWindow::edit_formula_lines(int button)
{
    if (button == 1)
        clear_line_input();
    else if (button == 2)
        add_line();
    else if (button == 3)
        remove_line();
}

void CommissionSchemeWindow::clear_line_input()
{
    // Clears the amounts and resets the conditions but keeps the ticks. Selecting the first scheme
    // reloads the list from the database only when the choice actually changes.
    for (QLineEdit* box : amounts_)
        box->clear();
    for (QComboBox* list : conditions_)
        list->setCurrentIndex(list->count() > 0 ? 0 : -1);
    if (schemes_->count() > 0)
        schemes_->setCurrentIndex(0);
}

void CommissionSchemeWindow::add_line()
{
    CommissionInputs inputs;
    for (int i = 0; i < 6; ++i) {
        inputs.conditions[i] = conditions_[i]->currentText();
        inputs.fees[i] = {fee_ticks_[i]->isChecked(), amounts_[i]->text()};
        // Only ticked, non-blank amounts are checked, because build_commission_line skips the
        // others.
        if (inputs.fees[i].ticked && !inputs.fees[i].amount.trimmed().isEmpty()
            && !is_commission_amount(inputs.fees[i].amount)) {
            show_message(QStringLiteral("提成金额必须是数字！"));
            amounts_[i]->setFocus();
            return;
        }
    }
    const QString line = build_commission_line(inputs);
    // An identical line text is refused; only exact duplicates are caught.
    if (lines().contains(line)) {
        show_message(QStringLiteral("此提成明细已存在！"));
        return;
    }
    // The new line goes to the working copy only; nothing is stored until a save action runs.
    lines_->addItem(line);
}

void CommissionSchemeWindow::remove_line()
{
    QListWidgetItem* item = lines_->currentItem();
    // Requires a current item that is also selected, not just the focused row.
    if (!item || !item->isSelected()) {
        show_message(QStringLiteral("请选择一条要删除的项目！"));
        return;
    }
    if (ask_question(QStringLiteral("确定要删除一条明细吗？"), QString(), QuestionButtons::YesNo, this))
        delete lines_->takeItem(lines_->row(item));
}

void CommissionSchemeWindow::run_scheme_toolbar(int button)
{
    if (button == 1)
        save_scheme();
    else if (button == 2)
        save_scheme_as();
    else if (button == 4)
        delete_scheme();
}

bool CommissionSchemeWindow::lines_can_be_saved()
{
    const QStringList all = lines();
    if (all.isEmpty()) {
        show_message(QStringLiteral("无保存提成明细"));
        return false;
    }
    // Every line must pass the strict parse before anything is written, so no invalid line ever
    // reaches tcgs.
    for (const QString& line : all)
        if (!parse_commission_line(line)) {
            show_message(QStringLiteral("提成明细格式错误，不能保存：") + line);
            return false;
        }
    return true;
}

namespace {

// Inserts the lines of the scheme inside the caller's transaction.
bool insert_scheme_lines(const QString& header_id, const QString& name, const QStringList& lines)
{
    // Writes one row per line, with BH set to the header ID, MC to the scheme name and GSMX to the
    // line; the first failure returns false to the caller's transaction.
    for (const QString& line : lines)
        if (!save_record(kTable, {{QStringLiteral("BH"), header_id}, {QStringLiteral("MC"), name},
                                  {QStringLiteral("GSMX"), line}},
                         QString()))
            return false;
    return true;
}

} // namespace

void CommissionSchemeWindow::save_scheme()
{
    if (!lines_can_be_saved())
        return;
    const QString id = chosen_scheme_id();
    // With no chosen scheme, saving falls back to creating a new one.
    if (id.isEmpty()) {
        save_scheme_as();
        return;
    }
    if (!run_checked_transaction(kTable, QStringLiteral("数据更新出错啦！"), [&] {
            // Deletes all of the scheme's lines and writes them back in list order within a single
            // transaction.
            if (!g_database.execute(QStringLiteral("delete from tcgs where BH=?"), {id}))
                return show_db_error(kTable, QStringLiteral("数据删除出错啦！"));
            return insert_scheme_lines(id, schemes_->currentText(), lines());
        }))
        return;
    show_message(QStringLiteral("保存成功！"));
    // Reloading resets the snapshot, so closing afterwards does not ask.
    load_scheme_lines();
}

void CommissionSchemeWindow::save_scheme_as()
{
    if (!lines_can_be_saved())
        return;
    const std::optional<QString> name =
        ask_input(QStringLiteral("请输入新提成方案的名称："), QStringLiteral("另存为提成方案"), QString(), false, this);
    if (!name)
        return;
    qint64 header = 0;
    if (!run_checked_transaction(kTable, QStringLiteral("数据新增出错啦！"), [&] {
            // The header row has BH "0"; its new ID, read right after, becomes the BH of every
            // line.
            if (!save_record(kTable, {{QStringLiteral("BH"), QStringLiteral("0")}, {QStringLiteral("MC"), *name}},
                             QString()))
                return false;
            header = g_database.last_insert_id();
            return insert_scheme_lines(QString::number(header), *name, lines());
        }))
        return;
    show_message(QStringLiteral("保存成功"));
    // Refills the combo and selects the scheme just created.
    load_scheme_window(header);
}

void CommissionSchemeWindow::delete_scheme()
{
    const QString id = chosen_scheme_id();
    if (id.isEmpty())
        return;
    if (!ask_question(QStringLiteral("确认删除 ") + schemes_->currentText() + QStringLiteral(" 吗？"), QString(),
                      QuestionButtons::YesNo, this))
        return;
    // BH=? removes the scheme's lines and ID=? removes its header row, both in one statement.
    if (!g_database.execute(QStringLiteral("delete from tcgs where BH=? or ID=?"), {id, id})) {
        show_db_error(kTable, QStringLiteral("数据删除出错啦！"));
        return;
    }
    show_message(QStringLiteral("删除成功！"));
    lines_->clear();
    load_scheme_window();
}

void CommissionSchemeWindow::save_commission_switch(QCheckBox* box)
{
    for (int i = 0; i < 4; ++i)
        if (switches_[i] == box) {
            write_setting_key(QString::fromUtf16(kSwitches[i].key),
                              box->isChecked() ? QStringLiteral("真") : QStringLiteral("假"),
                              QString::fromUtf16(kSwitches[i].name));
            break;
        }
    // Reloads the settings so the check boxes and condition combos match what was stored.
    load_commission_switches();
}

void CommissionSchemeWindow::load_commission_switches()
{
    for (int i = 0; i < 4; ++i) {
        const bool on = setting_key_on(QString::fromUtf16(kSwitches[i].key));
        switches_[i]->setChecked(on);
        // A switch that is off disables its condition combo.
        conditions_[i]->setEnabled(on);
    }
}

void CommissionSchemeWindow::show_switch_panel()
{
    // A plain white board is grabbed first, so the fade lightens the dialog toward white.
    QImage white(640, 400, QImage::Format_RGB888);
    white.fill(Qt::white);
    board_->setScaledContents(true);
    board_->setPixmap(QPixmap::fromImage(white));
    board_->setGeometry(rect());
    board_->raise();
    panel_->raise();
    panel_button_->raise();
    panel_title_->setText(QStringLiteral("设置启用提成条件"));
    board_->show();

    // The button's rectangle in dialog coordinates, since the panel is a child of the dialog.
    const QRect button(panel_button_->mapTo(this, QPoint(0, 0)), panel_button_->size());
    panel_->adjustSize();
    // Sets the panel's right edge 3 px past the button's right edge and its top 3 px below the
    // button. With the button at x 700 and width 24 and a panel width of 300, the panel's x is 700
    // − 300 + 24 + 3 = 427.
    panel_->move(button.left() - panel_->width() + button.width() + 3, button.top() + button.height() + 3);
    panel_->show();
    // Lets the pending show and move events run before the snapshots are taken.
    QCoreApplication::processEvents();

    // Board as it shows now, then the window under it, both as 24-bit bitmaps.
    const QByteArray board = bmp_bytes(board_->grab().toImage().scaled(size()));
    board_->hide();
    QCoreApplication::processEvents();
    // Grabs the dialog with the board hidden but the panel shown, so the panel appears in the
    // faded image as well.
    const QByteArray window = bmp_bytes(grab(rect()).toImage().scaled(size()));
    QImage faded;
    // Blends 60% of the dialog with 40% white.
    faded.loadFromData(fade_board_snapshot(board, window, 60), "BMP");
    board_->setPixmap(QPixmap::fromImage(faded));
    board_->show();
    panel_->raise();
}

void CommissionSchemeWindow::hide_switch_panel()
{
    panel_->hide();
    board_->hide();
}

bool CommissionSchemeWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Any press on the faded board closes the panel, and the event goes no further.
    if (watched == board_ && event->type() == QEvent::MouseButtonPress) {
        hide_switch_panel();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
