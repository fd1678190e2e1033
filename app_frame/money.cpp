#include "app_frame/money.h"

#include "app_frame/figure_box.h"
#include "app_frame/prompt.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

double round_decimals(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The figures come from decimal texts and products or sums of them: a half
    // such as 2.675 or 3 x 1.115 may sit a hair below .5 in binary, so nudge
    // away from zero before rounding. The nudge covers the error of a few binary
    // steps but stays far below a thousandth of the last decimal, which no
    // figure of the program's own (at most five decimals) comes that close to
    // without being a half.
    const double scaled = value * scale;
    const double nudge = std::min(std::fabs(scaled) * 1e-12 + 1e-9, 5e-4);
    const double r = std::round(scaled >= 0 ? scaled + nudge : scaled - nudge) / scale;
    return r == 0 ? 0.0 : r;
}

QString decimal_text(double value, int decimals)
{
    return QString::number(round_decimals(value, decimals), 'f', decimals);
}

namespace {

// Sign, whole part, decimals (without the point).
const QRegularExpression& number_pattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d*)(?:\\.(\\d*))?$"));
    return pattern;
}

// A typed figure read: its value, or why it is refused.
struct ReadFigure {
    std::optional<double> value;
    QString fault;
};

ReadFigure read_input(const QString& text, int most_decimals)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {0.0, {}};
    const QRegularExpressionMatch m = number_pattern().match(t);
    if (!m.hasMatch() || (m.captured(1).isEmpty() && m.captured(2).isEmpty()))
        return {std::nullopt, QStringLiteral("不是数字")};
    // Zeros after the last decimal that counts change nothing.
    QString decimals = m.captured(2);
    while (decimals.endsWith(QLatin1Char('0')))
        decimals.chop(1);
    if (most_decimals >= 0 && decimals.size() > most_decimals)
        return {std::nullopt, QStringLiteral("小数位数过多")};
    const double value = t.toDouble();
    if (!std::isfinite(value) || std::fabs(value) > kLargestAmount + 1e-9)
        return {std::nullopt, QStringLiteral("数值过大")};
    return {value == 0 ? 0.0 : value, {}};
}

std::optional<double> refused_unless(const ReadFigure& read, const QString& label)
{
    if (!read.value)
        show_message(amount_refused_message(label, read.fault));
    return read.value;
}

}  // namespace

std::optional<double> parse_number_input(const QString& text)
{
    return read_input(text, -1).value;
}

std::optional<double> parse_money_input(const QString& text)
{
    return read_input(text, 2).value;
}

QString number_input_fault(const QString& text)
{
    return read_input(text, -1).fault;
}

QString money_input_fault(const QString& text)
{
    return read_input(text, 2).fault;
}

QString amount_refused_message(const QString& label, const QString& fault)
{
    return QStringLiteral("金额输入有误：") + label
           + (fault.isEmpty() ? QString() : QStringLiteral("（") + fault + QStringLiteral("）"));
}

std::optional<double> read_number_input(const QString& text, const QString& label)
{
    return refused_unless(read_input(text, -1), label);
}

std::optional<double> read_money_input(const QString& text, const QString& label)
{
    return refused_unless(read_input(text, 2), label);
}

namespace {

class FigureSelection : public QObject {
public:
    explicit FigureSelection(QLineEdit* box) : QObject(box), box_(box) { box->installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
            // A click that brought the caret in: the box placed the caret on
            // the press, so the figure is selected once the click is over.
            if (clicked_in_ && !box_->hasSelectedText())
                box_->selectAll();
            clicked_in_ = false;
            break;
        case QEvent::FocusIn:
            if (!holds_program_figure())
                break;
            if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
                clicked_in_ = true;
            else
                QTimer::singleShot(0, box_, [box = box_] {
                    if (box->hasFocus())
                        box->selectAll();
                });
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool holds_program_figure() const
    {
        return !box_->isReadOnly() && !box_->isModified() && !box_->text().trimmed().isEmpty()
               && parse_number_input(box_->text()).has_value();
    }

    QLineEdit* box_;
    bool clicked_in_ = false;
};

}  // namespace

void select_figure_on_entry(QLineEdit* box)
{
    new FigureSelection(box);
}
