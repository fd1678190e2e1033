/*
 * Takes a commission formula line apart. parse_commission_formula reads kFormulaConditionCount
 * bracketed conditions through take_bracketed, which moves a shared position past each one. It
 * then cuts the rest at "+" and splits each piece at its first ×. commission_percentage turns a
 * term's value into a number.
 */
#include "repair_intake/commission_formula.h"

#include "app_frame/database.h"

namespace {

const QChar kTimes(0x00D7);

// The text between the brackets of "<...>" at position pos; pos moves past it.
bool take_bracketed(const QString& text, qsizetype& pos, QString& value)
{
    if (pos >= text.size() || text[pos] != QLatin1Char('<'))
        return false;
    const qsizetype end = text.indexOf(QLatin1Char('>'), pos + 1);
    if (end < 0)
        return false;
    value = text.mid(pos + 1, end - pos - 1);
    pos = end + 1;
    return true;
}

} // namespace

CommissionFormula parse_commission_formula(const QString& text)
{
    CommissionFormula formula;
    qsizetype pos = 0;
    for (int i = 0; i < kFormulaConditionCount; ++i) {
        QString value;
        // Conditions must follow one another directly: a space or any other character before a '<'
        // stops the parse with valid false and no terms.
        if (!take_bracketed(text, pos, value))
            return formula;
        formula.conditions << value;
    }
    formula.valid = true;
    const QStringList pieces = text.mid(pos).split(QLatin1Char('+'));
    for (const QString& piece : pieces) {
        const qsizetype times = piece.indexOf(kTimes);
        // A piece without × is dropped, so "<检查费>×5%+x" gives one term.
        if (times < 0)
            continue;
        QString left = piece.left(times).trimmed();
        if (left.startsWith(QLatin1Char('<')) && left.endsWith(QLatin1Char('>')))
            left = left.mid(1, left.size() - 2);
        formula.terms.append({left, piece.mid(times + 1).trimmed()});
    }
    return formula;
}

double commission_percentage(const QString& value)
{
    return text_to_number(value.endsWith(QLatin1Char('%')) ? value.chopped(1) : value);
}
