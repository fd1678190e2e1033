#include "documents/document_window_base.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "documents/document_window_parts.h"
#include "documents/numbering.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kEdit = QStringLiteral("修改");
const QString kAudited = QStringLiteral("3");

} // namespace

DocumentWindowBase::DocumentWindowBase(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag) {}

void DocumentWindowBase::configure_commands(std::function<QString()> kind_id, std::function<QString()> document_id,
                                            const QString& ini_section, std::function<bool()> save,
                                            std::function<void()> reset_for_new,
                                            std::function<void()> press_new_button)
{
    commands_.configure({std::move(kind_id),
                         std::move(document_id),
                         [this] { return number_->text(); },
                         [this] { return tag_; },
                         template_,
                         cover_,
                         habit_,
                         ini_section,
                         std::move(save),
                         std::move(reset_for_new),
                         std::move(press_new_button)});
}

void DocumentWindowBase::run_print_save_button(int index)
{
    if (index == 0) {
        commands_.preview_document_print();
    } else if (index == 2) {
        if (commands_.save_from_toolbar())
            accept();
    }
}

bool DocumentWindowBase::handle_line_key(int key, bool delete_adds_row, const std::function<void(int)>& row_added)
{
    const int row = grid_->currentRow();
    if (row < 1)
        return false;
    filling_ = true;
    const bool deleting = key == Qt::Key_Delete;
    if (deleting)
        clear_grid_row(grid_, row);
    if ((!deleting || delete_adds_row) && row == grid_->last_row() && state_ != kAudited)
        row_added(grid_->append_row());
    filling_ = false;
    return true;
}

void DocumentWindowBase::finish_document_layout(QVBoxLayout* column, QLayout* bottom)
{
    column->addWidget(grid_, 1);
    column->addLayout(bottom);
    cover_ = make_document_cover(this);
}

void DocumentWindowBase::show_blank_document(const QString& kind, QString& global_id)
{
    id_.clear();
    global_id.clear();
    number_->setText(next_document_number(kind));
    place_at(kind, QString());
}

void DocumentWindowBase::show_saved_document(const QString& id, const QString& state, QString& global_id)
{
    id_ = id;
    global_id = id;
    state_ = state;
    place_.document_id = id;
    place_.locate();
    tag_ = kEdit;
}

void DocumentWindowBase::place_at(const QString& kind, const QString& id)
{
    place_.kind_id = kind;
    place_.document_id = id;
    place_.locate();
}

bool DocumentWindowBase::show_stored_or_blank(const QString& kind, bool stored, QString& global_id,
                                              const std::function<bool(const QString&)>& load)
{
    place_.kind_id = kind;
    if (!stored) {
        show_blank_document(kind, global_id);
        return false;
    }
    if (!load(global_id)) {
        place_.document_id.clear();
        place_.locate();
    }
    return true;
}

void DocumentWindowBase::set_header_enabled(bool enabled)
{
    for (QWidget* w : header_boxes_)
        w->setEnabled(enabled);
}

void DocumentWindowBase::show_box_balloon(QWidget* box, int down)
{
    if (!box)
        return;
    show_empty_field_balloon(balloon_, last_balloon_, box,
                             mapToGlobal(box->mapTo(this, QPoint(20, down < 0 ? box->height() : down))));
}

DocumentWindowBase::HeaderValues DocumentWindowBase::header_values() const
{
    return {number_->text().trimmed(), date_->date().toString(QStringLiteral("yyyy-MM-dd")),
            chosen_record_id(handler_), chosen_record_id(account_), remark_->text()};
}

void DocumentWindowBase::show_number_and_date(const QString& id, const QString& number, const QString& date,
                                              QString& global_id)
{
    id_ = id;
    global_id = id;
    number_->setText(number);
    date_->setDate(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")));
}

void DocumentWindowBase::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (cover_)
        cover_->setGeometry(rect());
}
