#include "app_frame/light_combo.h"

#include <QApplication>
#include <QHash>
#include <QLineEdit>
#include <QStyle>

#include <utility>

LightCombo::LightCombo(bool editable, int minimum_contents_length, QWidget* parent) : QComboBox(parent)
{
    // What setEditable(true) does, but for building the pop-up at once to set
    // its scroll bar: a pop-up built later for an editable combo gets the
    // same. Neither the length (under the default sizing) nor the insert
    // policy builds it.
    if (editable) {
        auto* line = new QLineEdit(this);
        line->setPalette(palette());
        setLineEdit(line);
    }
    setMinimumContentsLength(minimum_contents_length);
}

void LightCombo::take_hints() const
{
    const QString key = font().key() + QLatin1Char('|') + style()->name() + QLatin1Char('|')
                        + QString::number(isEditable()) + QLatin1Char('|') + QString::number(minimumContentsLength());
    if (key == hints_for_)
        return;
    // Setting the sizing builds a combo's pop-up: one plain combo a kind
    // pays it for every combo of that kind.
    static QHash<QString, std::pair<QSize, QSize>> known;
    std::pair<QSize, QSize> hints;
    if (const auto found = known.constFind(key); found != known.cend()) {
        hints = *found;
    } else {
        QComboBox like;
        if (style() != QApplication::style())
            like.setStyle(style());
        like.setFont(font());
        like.setEditable(isEditable());
        like.setMinimumContentsLength(minimumContentsLength());
        like.setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        like.ensurePolished();
        hints = {like.sizeHint(), like.minimumSizeHint()};
        known.insert(key, hints);
    }
    hints_for_ = key;
    hint_ = hints.first;
    minimum_hint_ = hints.second;
}

QSize LightCombo::sizeHint() const
{
    take_hints();
    return hint_;
}

QSize LightCombo::minimumSizeHint() const
{
    take_hints();
    return minimum_hint_;
}
