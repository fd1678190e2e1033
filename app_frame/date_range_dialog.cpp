#include "app_frame/date_range_dialog.h"

#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "storage/ini_file.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QEvent>
#include <QTimer>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("日期");
const QString kFromKey = QStringLiteral("条件日期_小");
const QString kToKey = QStringLiteral("条件日期_大");

} // namespace

namespace {

// Reached by the keyboard the box selects its whole text, which typed digits
// can only make invalid (so nothing happens): a part is selected instead (the
// day, or the year of a box that takes a whole date), and the digits typed
// replace it; a part typed whole or a separator typed moves to the next part.
// A click into the box selects the part it lands on, so the digits typed
// after it replace that part.
class TypedDay : public QObject {
public:
    TypedDay(QDateEdit* box, bool whole_date) : QObject(box), box_(box), whole_date_(whole_date)
    {
        box->installEventFilter(this);
        if (QLineEdit* edit = box->findChild<QLineEdit*>())
            edit->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != box_) {
            if (event->type() == QEvent::FocusIn
                && static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                clicked_in_ = true;
            // The click that brought the box the focus has placed the caret.
            if (event->type() == QEvent::MouseButtonRelease && clicked_in_) {
                clicked_in_ = false;
                const QLineEdit* edit = static_cast<QLineEdit*>(watched);
                if (!edit->hasSelectedText())
                    box_->setSelectedSection(box_->sectionAt(std::max(0, section_index_at(edit->cursorPosition()))));
            }
            return false;
        }
        if (event->type() == QEvent::KeyPress && whole_date_)
            return separator_after_a_full_part(static_cast<QKeyEvent*>(event));
        if (event->type() != QEvent::FocusIn)
            return false;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) {
            clicked_in_ = true;
            return false;
        }
        QTimer::singleShot(0, box_, [box = box_, whole_date = whole_date_] {
            if (box->hasFocus())
                box->setSelectedSection(whole_date ? QDateTimeEdit::YearSection : QDateTimeEdit::DaySection);
        });
        return false;
    }

private:
    // The index of the part of the display format (yyyy-MM-dd) that holds a
    // caret position; a caret just after a part's last digit is in that part,
    // one just after a separator in the next.
    int section_index_at(int position) const
    {
        const QString text = box_->text();
        int section = 0;
        for (int i = 0; i < position && i < text.size(); ++i)
            if (!text.at(i).isDigit())
                ++section;
        return std::min(section, box_->sectionCount() - 1);
    }

    // A part typed whole has moved on to the next: the separator typed after
    // it is already passed and would skip a part.
    bool separator_after_a_full_part(const QKeyEvent* key) const
    {
        const QLineEdit* edit = box_->findChild<QLineEdit*>();
        if (!edit || key->text() != QStringLiteral("-"))
            return false;
        const int at = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        return at > 0 && edit->text().at(at - 1) == QLatin1Char('-');
    }

    QDateEdit* box_;
    bool whole_date_;
    bool clicked_in_ = false;
};

} // namespace

void take_typed_day(QDateEdit* box)
{
    new TypedDay(box, false);
}

void take_typed_date(QDateEdit* box)
{
    new TypedDay(box, true);
}

QDateEdit* new_date_box(const QString& name, QWidget* parent)
{
    auto* d = new QDateEdit(business_day(), parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    take_typed_day(d);
    return d;
}


DateRangeDialog::DateRangeDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DateRangeDialog"));
    setWindowTitle(QStringLiteral("条件选择"));
    from_ = new_date_box(QStringLiteral("日期框1"), this);
    to_ = new_date_box(QStringLiteral("日期框2"), this);
    remember_ = new QCheckBox(QStringLiteral("保存条件"), this);
    remember_->setObjectName(QStringLiteral("选择框1"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮2"));
    connect(ok, &QPushButton::clicked, this, &DateRangeDialog::accept_range);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* dates = new QHBoxLayout;
    dates->addWidget(from_);
    dates->addWidget(to_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remember_);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addLayout(buttons);

    // Created: nothing chosen yet; the remembered range, or the business month
    // up to today.
    g_date_range_from.clear();
    g_date_range_to.clear();
    const QString from = read_ini(g_config_path, kSection, kFromKey);
    if (!from.isEmpty()) {
        from_->setDate(datetime_date(text_to_datetime(from)));
        to_->setDate(datetime_date(text_to_datetime(read_ini(g_config_path, kSection, kToKey))));
        remember_->setChecked(true);
    } else {
        const QDate business = business_day();
        from_->setDate(QDate(business.year(), business.month(), 1));
    }
}

void DateRangeDialog::accept_range()
{
    g_date_range_from = date_to_text(make_datetime(from_->date()), 0);
    g_date_range_to = date_to_text(make_datetime(to_->date()), 1);
    const bool keep = remember_->isChecked();
    write_ini(g_config_path, kSection, kFromKey, keep ? g_date_range_from : QString());
    write_ini(g_config_path, kSection, kToKey, keep ? g_date_range_to : QString());
    accept();
}
