/*
 * Backs the modal subject editor: the constructor builds the code box, its dash and three-digit
 * suffix, the name, remark and two check boxes, and routes the three buttons by caption. The
 * editor is usable only after init_subject_editor, which either proposes a child code from the
 * parent in g_subject_edit_id or loads the row being edited. Saving collects the boxes into a
 * SubjectForm for save_subject, then refreshes any open category window and sets g_subject_saved.
 * The globals g_subject_edit_id, g_subject_brand, g_subject_record_id and g_subject_saved carry
 * the state between the opener, this window and the save.
 */
#include "finance/subject_edit_window.h"

#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/window_rights.h"
#include "finance/income_expense_category_window.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kNameLength = 100;
constexpr int kRemarkLength = 200;

QLineEdit* line_edit(const QString& name, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

} // namespace

SubjectEditWindow::SubjectEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("SubjectEditWindow"));
    setWindowTitle(QStringLiteral("科目编辑"));
    setModal(true);

    // The code box only shows the parent's code (new) or the fixed full code (edit), so it takes
    // no typing or focus; a new subject's own digits go into the suffix box.
    code_ = line_edit(QStringLiteral("编号编辑框"), this);
    code_->setReadOnly(true);
    code_->setFocusPolicy(Qt::NoFocus);
    dash_ = new QLabel(QStringLiteral("-"), this);
    dash_->setObjectName(QStringLiteral("标签1"));
    suffix_ = line_edit(QStringLiteral("编辑框1"), this);
    suffix_->setFixedWidth(60);
    name_ = line_edit(QStringLiteral("项目名编辑框"), this);
    name_->setMaxLength(kNameLength);
    remark_ = line_edit(QStringLiteral("备注编辑框"), this);
    remark_->setMaxLength(kRemarkLength);
    stopped_ = new QCheckBox(QStringLiteral("停用"), this);
    stopped_->setObjectName(QStringLiteral("选择框1"));
    shared_ = new QCheckBox(QStringLiteral("所有厂家共用科目"), this);
    shared_->setObjectName(QStringLiteral("选择框2"));

    auto* code_row = new QHBoxLayout;
    code_row->addWidget(code_, 1);
    code_row->addWidget(dash_);
    code_row->addWidget(suffix_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("科目代码："), code_row);
    form->addRow(QStringLiteral("科目名称："), name_);
    form->addRow(QStringLiteral("备    注："), remark_);
    auto* checks = new QHBoxLayout;
    checks->addWidget(stopped_);
    checks->addWidget(shared_);
    checks->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each caption serves as the button's text, its object name and the key the click handler
    // compares, so renaming one caption means changing the matching comparison below.
    for (const char16_t* caption : {u"保存新增", u"保存", u"取消"}) {
        auto* button = new QPushButton(QString::fromUtf16(caption), this);
        button->setObjectName(QString::fromUtf16(caption));
        // With auto-default off, Enter in a line edit does not press one of these buttons and save
        // or close the dialog.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        const QString text = QString::fromUtf16(caption);
        connect(button, &QPushButton::clicked, this, [this, text] {
            if (text == QStringLiteral("保存新增"))
                save_subject_and_new();
            else if (text == QStringLiteral("保存"))
                save_subject_and_close();
            else
                reject();
        });
    }

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(checks);
    layout->addLayout(buttons);
    resize(380, 190);
}

SubjectEditWindow::~SubjectEditWindow()
{
    // g_subject_brand is only read in the edit branch of init, so it is cleared here to keep the
    // next new subject from inheriting this one's brand link.
    g_subject_brand.clear();
}

bool SubjectEditWindow::init_subject_editor()
{
    dash_->show();
    suffix_->show();
    // Reset on every init so the opener sees 1 only after a save made in this opening;
    // save_subject_and_new restores it after its re-init.
    g_subject_saved = 0;
    if (tag_ != QStringLiteral("修改")) {
        code_->clear();
        name_->clear();
        remark_->clear();
        g_subject_record_id.clear();
        // subject_parent_key turns a negative edit ID into the parent's node key;
        // next_subject_code then counts that parent's children, e.g. parent code 1001 with
        // children 1001001 and 1001002 gives the suffix 003.
        const std::optional<SubjectCode> proposal = next_subject_code(subject_parent_key(g_subject_edit_id));
        if (!proposal)
            return false;
        code_->setText(proposal->parent_code);
        suffix_->setText(proposal->suffix);
    } else {
        const QString id = QString::number(id_value_unsigned(g_subject_edit_id));
        RecordSet rs;
        if (!rs.open(QStringLiteral("select * from kjkm where ID=?"), {id}) || !rs.next()) {
            show_db_error(QStringLiteral("kjkm"), QStringLiteral("数据查询出错啦！"));
            return false;
        }
        code_->setText(rs.text(QStringLiteral("BH")));
        name_->setText(rs.text(QStringLiteral("MC")));
        remark_->setText(rs.text(QStringLiteral("BZ")));
        stopped_->setChecked(rs.text(QStringLiteral("XS")) == QStringLiteral("真"));
        g_subject_record_id = rs.text(QStringLiteral("ID"));
        g_subject_brand = rs.text(QStringLiteral("QC"));
        // An edited subject keeps its full code, so the suffix and dash are hidden; save() still
        // sends the suffix box's text but save_subject ignores it for an edit.
        dash_->hide();
        suffix_->hide();
    }
    // Only a QC of the form <…> counts as a brand link; the shared box is offered for those alone
    // and starts ticked when the link is already the shared one.
    const bool brand_linked =
        g_subject_brand.startsWith(QLatin1Char('<')) && g_subject_brand.endsWith(QLatin1Char('>'));
    shared_->setVisible(brand_linked);
    shared_->setChecked(brand_linked && g_subject_brand == QString::fromUtf16(kSharedBrandLink));
    name_->setFocus();
    return true;
}

bool SubjectEditWindow::save()
{
    // The editor's own right, whoever opened it; its write checks it again.
    if (!window_rights_granted(QStringLiteral("SubjectEditWindow"), tag_))
        return false;
    SubjectForm form;
    form.is_new = tag_ != QStringLiteral("修改");
    form.edit_id = g_subject_edit_id;
    form.record_id = g_subject_record_id;
    form.code = code_->text();
    form.suffix = suffix_->text();
    form.name = name_->text();
    form.remark = remark_->text();
    form.stopped = stopped_->isChecked();
    // A hidden box never marks the subject shared, even if it was left ticked from an earlier
    // opening.
    form.shared_brand = !shared_->isHidden() && shared_->isChecked();
    form.brand = g_subject_brand;
    const std::optional<QString> id = save_subject(form);
    if (!id)
        return false;
    // Kept in step with the QC save_subject just wrote, so a following save-and-new starts under
    // the shared link.
    if (form.shared_brand)
        g_subject_brand = QString::fromUtf16(kSharedBrandLink);
    refresh_open_category_window();
    g_subject_saved = 1;
    return true;
}

bool SubjectEditWindow::save_subject_and_close()
{
    if (!save())
        return false;
    accept();
    return true;
}

bool SubjectEditWindow::save_subject_and_new()
{
    if (!save())
        return false;
    // After an edit the next subject is a sibling of the edited one: same parent
    // for its code and its node.
    if (tag_ == QStringLiteral("修改"))
        g_subject_edit_id = QLatin1Char('-') + subject_parent_key(g_subject_edit_id);
    tag_ = QStringLiteral("新增");
    setProperty("tag", tag_);
    // init_subject_editor zeroes g_subject_saved; keeping the value preserves the 1 from the save
    // just made, so the opener still refreshes even if the next proposal fails.
    const int saved = g_subject_saved;
    if (!init_subject_editor()) {
        g_subject_saved = saved;
        // When no code can be proposed (for instance, 998 children already exist) the dialog
        // closes instead of staying open with empty boxes.
        reject();
        return false;
    }
    g_subject_saved = saved;
    name_->setFocus();
    return true;
}

void register_subject_edit_window()
{
    // The factory returns nullptr when init fails; its message box has then already been shown,
    // and the window is deleted rather than opened empty.
    register_window(QStringLiteral("SubjectEditWindow"), [](const WindowRequest& request) -> QWidget* {
        auto* window = new SubjectEditWindow(request.tag);
        if (!window->init_subject_editor()) {
            delete window;
            return nullptr;
        }
        return window;
    });
}
