/*
 * Records every input box of a form as text keyed by its widget pointer. take stores one reading,
 * changed reads the form again and compares the two, and may_close_changed_form asks the user only
 * when changed reports a difference.
 */
#include "app_frame/form_snapshot.h"

#include "app_frame/prompt.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>

QHash<const QWidget*, QString> FormSnapshot::read(const QWidget* form)
{
    QHash<const QWidget*, QString> values;
    // findChildren searches all descendants, so boxes inside nested containers count too.
    for (const QWidget* w : form->findChildren<QWidget*>()) {
        if (const auto* line = qobject_cast<const QLineEdit*>(w)) {
            // The line inside a combo or date box counts through its owner.
            if (!qobject_cast<const QComboBox*>(w->parentWidget())
                && !qobject_cast<const QDateTimeEdit*>(w->parentWidget()))
                values.insert(w, line->text());
        } else if (const auto* combo = qobject_cast<const QComboBox*>(w)) {
            values.insert(w, combo->currentText());
        } else if (const auto* date = qobject_cast<const QDateTimeEdit*>(w)) {
            values.insert(w, date->dateTime().toString(Qt::ISODate));
        } else if (const auto* text = qobject_cast<const QPlainTextEdit*>(w)) {
            values.insert(w, text->toPlainText());
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w); button && button->isCheckable()) {
            values.insert(w, button->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }
    return values;
}

void FormSnapshot::take(const QWidget* form)
{
    values_ = read(form);
    taken_ = true;
}

bool FormSnapshot::changed(const QWidget* form) const
{
    if (!taken_)
        return false;
    const QHash<const QWidget*, QString> now = read(form);
    // Only widgets present now are compared, so a box removed since take is not noticed. A box
    // added since counts as changed unless its text is empty.
    for (auto it = now.cbegin(); it != now.cend(); ++it)
        if (values_.value(it.key()) != it.value())
            return true;
    return false;
}

bool may_close_changed_form(const FormSnapshot& snapshot, QWidget* form)
{
    return !snapshot.changed(form)
           || ask_question(QStringLiteral("内容已改变，不保存就关闭吗？"), QString(), QuestionButtons::YesNo, form);
}
