/*
 * Writes, checks and evaluates commission formula lines. build_commission_line turns the scheme
 * window's inputs into a line. parse_commission_line rejects any line that strays from the strict
 * layout. read_commission_terms reads stored lines loosely, the way every reader reads them, and
 * evaluate_commission_terms then turns those terms into an outcome through a caller-supplied value
 * reader. The strict and loose readers are kept apart, so lines already stored keep their meaning
 * while new lines must pass the strict parse.
 */
#include "staff/commission_formula.h"

#include "storage/database.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

// The multiplication sign that joins a term's bracketed name to its amount, in both writing and
// reading.
constexpr char16_t kTimes = u'\u00D7';

// The write order of terms; each position equals the enum's value, so parse can enforce order by
// index.
constexpr CommissionToken kTokens[] = {CommissionToken::Collected, CommissionToken::Inspection,
                                       CommissionToken::Material,  CommissionToken::PartProfit,
                                       CommissionToken::Quota,     CommissionToken::Direct};

// The token's name between angle brackets, e.g. "<收用户费>", the exact head every reader looks for.
QString bracketed(CommissionToken token)
{
    return QLatin1Char('<') + commission_token_name(token) + QLatin1Char('>');
}

// The amount of a stored term as the readers convert it: a percentage without
// its last character, then the leading number.
double stored_amount(CommissionToken token, const QString& text)
{
    // Quota and direct amounts are converted whole; only percentages carry a trailing "%".
    if (!is_percentage_token(token))
        return text_to_number(text);
    QString cut = text;
    // Removes two code units when the last character is a surrogate pair, so a non-BMP last
    // character goes away whole; "10%" becomes "10", and an empty amount stays empty and converts
    // to 0.
    if (!cut.isEmpty())
        cut.chop(cut.back().isLowSurrogate() && cut.size() > 1 ? 2 : 1);
    return text_to_number(cut);
}

} // namespace

QString commission_token_name(CommissionToken token)
{
    switch (token) {
    case CommissionToken::Collected: return QStringLiteral("收用户费");
    case CommissionToken::Inspection: return QStringLiteral("检查费");
    case CommissionToken::Material: return QStringLiteral("材料费");
    case CommissionToken::PartProfit: return QStringLiteral("配件利润");
    case CommissionToken::Quota: return QStringLiteral("维修定额");
    case CommissionToken::Direct: return QStringLiteral("直提金额");
    }
    // Reached only for a value outside the enum's six members.
    return QString();
}

bool is_percentage_token(CommissionToken token)
{
    // The first four tokens are percentages of a base; quota and direct hold plain amounts.
    return token != CommissionToken::Quota && token != CommissionToken::Direct;
}

QString commission_unused_value()
{
    return QStringLiteral("不用此项目");
}

const QStringList& warranty_slot_values()
{
    // Built once on first call; index 0 is the "not used" value, so resetting a combo to its first
    // entry means no condition.
    static const QStringList values{commission_unused_value(), QStringLiteral("保内"), QStringLiteral("过保"),
                                    QStringLiteral("待查"), QStringLiteral("合约")};
    return values;
}

const QStringList& role_slot_values()
{
    static const QStringList values{QStringLiteral("维修员"), QStringLiteral("受理员_维修"),
                                    QStringLiteral("受理员_销售")};
    return values;
}

bool is_commission_amount(const QString& text)
{
    // Accepts "12", "-3.", ".5", "1.25"; rejects "", "-", "+1", "1e3" and "1,5".
    static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    // ASCII digits only: \d would also take full-width and other scripts' digits.
    for (const QChar c : t)
        if (c.unicode() >= 0x80)
            return false;
    return number.match(t).hasMatch();
}

QString build_commission_line(const CommissionInputs& inputs)
{
    QString line;
    // Slots are written in array order, each wrapped in angle brackets, with no separator.
    for (const QString& slot : inputs.conditions)
        line += QLatin1Char('<') + slot + QLatin1Char('>');
    for (const CommissionToken token : kTokens) {
        const CommissionFee& fee = inputs.fees[static_cast<int>(token)];
        const QString amount = fee.amount.trimmed();
        // An unticked fee, or a ticked fee with a blank box, writes no term.
        if (!fee.ticked || amount.isEmpty())
            continue;
        // Every term except the collected one gets "+", even when it is the first written; a line
        // with only a 10% inspection term ends "<人员类别值><检查费>×10%" preceded by "+".
        if (token != CommissionToken::Collected)
            line += QLatin1Char('+');
        line += bracketed(token) + QChar(kTimes) + amount;
        if (is_percentage_token(token))
            line += QLatin1Char('%');
    }
    return line;
}

// Reads the six slots from position 0 onward; any gap, missing bracket or extra text makes the
// whole line invalid.
std::optional<CommissionLine> parse_commission_line(const QString& line)
{
    CommissionLine parsed;
    qsizetype pos = 0;
    for (QString& slot : parsed.conditions) {
        if (pos >= line.size() || line[pos] != QLatin1Char('<'))
            return std::nullopt;
        const qsizetype close = line.indexOf(QLatin1Char('>'), pos + 1);
        if (close < 0)
            return std::nullopt;
        slot = line.mid(pos + 1, close - pos - 1);
        // A slot may not hold "<", "+" or "×", so splitting the rest at "+" never cuts into a
        // slot.
        if (slot.isEmpty() || slot.contains(QLatin1Char('<')) || slot.contains(QLatin1Char('+'))
            || slot.contains(QChar(kTimes)))
            return std::nullopt;
        pos = close + 1;
    }
    const QString count = parsed.conditions[4];
    // The 协作人员 slot must be a single digit 1 through 7.
    if (count.size() != 1 || count[0] < QLatin1Char('1') || count[0] > QLatin1Char('7'))
        return std::nullopt;
    if (!role_slot_values().contains(parsed.conditions[5]))
        return std::nullopt;

    const QString rest = line.mid(pos);
    // A line with its six slots and no terms is valid.
    if (rest.isEmpty())
        return parsed;
    // Terms: the collected term comes first without "+", every other one with it.
    const QStringList pieces = rest.split(QLatin1Char('+'));
    int next_token = 0;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString& piece = pieces[i];
        // An empty first piece means the text after the slots began with "+".
        if (i == 0 && piece.isEmpty())
            continue;  // the line's first term is not the collected one
        // The first piece may only be the collected term; later pieces search from the token after
        // the last one matched, never index 0, so each token appears at most once and in write
        // order.
        const int first = i == 0 ? 0 : std::max(next_token, 1);
        const int last = i == 0 ? 0 : kCommissionTokenCount - 1;
        bool matched = false;
        for (int t = first; t <= last && !matched; ++t) {
            const CommissionToken token = kTokens[t];
            const QString head = bracketed(token) + QChar(kTimes);
            if (!piece.startsWith(head))
                continue;
            QString amount = piece.mid(head.size());
            if (is_percentage_token(token)) {
                if (!amount.endsWith(QLatin1Char('%')))
                    return std::nullopt;
                amount.chop(1);
            }
            // Blanks inside the amount, such as "× 10%", make the line invalid.
            if (amount != amount.trimmed() || !is_commission_amount(amount))
                return std::nullopt;
            parsed.terms.append({token, amount, amount.toDouble()});
            next_token = t + 1;
            matched = true;
        }
        if (!matched)
            return std::nullopt;
    }
    return parsed;
}

QList<CommissionTerm> read_commission_terms(const QString& line)
{
    QList<CommissionTerm> terms;
    // Splits the whole line, slots included; the slots simply sit in front of the first piece's
    // token, and any text after a second "×" in a piece is ignored.
    for (const QString& piece : line.split(QLatin1Char('+'))) {
        const QStringList parts = piece.split(QChar(kTimes));
        if (parts.size() < 2)
            continue;
        // Quota and direct are checked first, so a piece naming several tokens yields its stopping
        // terms before its percentages.
        for (const CommissionToken token : {CommissionToken::Quota, CommissionToken::Direct,
                                            CommissionToken::Collected, CommissionToken::Inspection,
                                            CommissionToken::Material, CommissionToken::PartProfit})
            if (parts[0].contains(bracketed(token)))
                terms.append({token, parts[1], stored_amount(token, parts[1])});
    }
    return terms;
}

CommissionOutcome evaluate_commission_terms(const QList<CommissionTerm>& terms, const CommissionValueReader& reader)
{
    CommissionOutcome outcome;
    for (const CommissionTerm& term : terms) {
        if (term.token == CommissionToken::Quota) {
            const std::optional<double> total = reader(term.token);
            // A missing total skips the quota. A total of 1000 against a quota of 1000 leaves a
            // difference of 0, which stops evaluation; a quota of 800 lets evaluation go on.
            if (total && !(*total - term.amount > 0.0000001)) {
                outcome.kind = CommissionOutcome::QuotaNotMet;
                outcome.amount = 0;
                return outcome;
            }
            continue;
        }
        if (term.token == CommissionToken::Direct) {
            // A direct term replaces whatever the percentage terms have added so far, and later
            // terms are never read.
            outcome.kind = CommissionOutcome::Direct;
            outcome.amount = term.amount;
            outcome.amount_text = term.amount_text;
            return outcome;
        }
        // A base below zero (an order charged less than its parts) earns nothing.
        if (const std::optional<double> base = reader(term.token))
            outcome.amount += std::max(0.0, *base) * term.amount / 100.0;
    }
    return outcome;
}
