#pragma once
// Commission formula lines (tcgs.GSMX): the one place that writes and reads them.
//
// A line is six condition slots, each "<" value ">", always all six in this
// order: 保修, 信息来源, 单据类型, 电器类别, 协作人员 ("1".."7"), 人员类别
// ("维修员", "受理员_维修", "受理员_销售"). Then zero to six terms in this order,
// joined by "+" (the first term written follows the sixth slot without "+" only
// when it is the collected-amount term):
//     <收用户费>×P%   +<检查费>×P%   +<材料费>×P%   +<配件利润>×P%
//     +<维修定额>×N   +<直提金额>×N
// "×" is the multiplication sign U+00D7. Example:
//     <保内><不用此项目><不用此项目><不用此项目><1><维修员><收用户费>×10%+<配件利润>×30%
//
// Three services, used by the scheme window, the monthly counter-staff evaluation
// and the repair order's per-repairman commission:
//   build_commission_line   the window's inputs -> a line;
//   parse_commission_line   a line -> its six slots and its terms, or nothing when
//                           the line is not in the layout above (a line about to be
//                           saved must parse);
//   read_commission_terms + evaluate_commission_terms
//                           the terms of a stored line as every reader has always
//                           read them, evaluated against the reader's values.
// Nothing of a line is ever run as code or SQL.

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

// The six terms, in the order a line writes them.
enum class CommissionToken { Collected, Inspection, Material, PartProfit, Quota, Direct };
inline constexpr int kCommissionTokenCount = 6;

// The token's name as written between "<" and ">" (收用户费, 检查费, ...).
QString commission_token_name(CommissionToken token);
// True for the four terms whose amount is a percentage written with "%".
bool is_percentage_token(CommissionToken token);

// The condition slots' fixed values.
inline constexpr int kCommissionSlotCount = 6;
QString commission_unused_value();  // "不用此项目"
const QStringList& warranty_slot_values();  // 不用此项目 保内 过保 待查 合约
const QStringList& role_slot_values();      // 维修员 受理员_维修 受理员_销售

// The window's inputs: the six slot texts and, per term, whether its box is
// ticked and what its amount box holds.
struct CommissionFee {
    bool ticked = false;
    QString amount;
};
struct CommissionInputs {
    std::array<QString, kCommissionSlotCount> conditions;
    std::array<CommissionFee, kCommissionTokenCount> fees;  // indexed by CommissionToken
};

// True when the text (blanks around it ignored) is a plain decimal number, which
// an amount box must hold: digits with at most one ".", an optional leading "-".
bool is_commission_amount(const QString& text);

// The line of the inputs: the six slots, then every ticked fee whose amount box
// is not empty, its amount with the blanks around it removed. The caller has
// refused amounts that are not numbers.
QString build_commission_line(const CommissionInputs& inputs);

// One term of a line: its token, the amount text as written (without the "%" of
// a percentage), and that amount as a number.
struct CommissionTerm {
    CommissionToken token = CommissionToken::Collected;
    QString amount_text;
    double amount = 0;
};

struct CommissionLine {
    std::array<QString, kCommissionSlotCount> conditions;
    QList<CommissionTerm> terms;
};

// The slots and terms of a line in the layout above, amounts plain numbers; no
// value when the line departs from it in any way.
std::optional<CommissionLine> parse_commission_line(const QString& line);

// The terms of a stored line as the readers read them, whatever the line looks
// like: the text is split at every "+", each piece at every "×"; a piece of fewer
// than two parts is no term; the part before the first "×" names the term by the
// token it contains (a piece naming several gives one term each, in the order
// quota, direct, collected, inspection, material, part profit), the part after
// the first "×" is the amount. A percentage loses its last
// character (its "%") before conversion; every amount converts by its leading
// number, 0 when it has none. amount_text is the amount part as it stands.
QList<CommissionTerm> read_commission_terms(const QString& line);

// What a reader supplies: the base of a term (the collected amount, inspection
// fee, material fee, part profit; a sum over several documents adds each
// document's base counted as 0 when below zero) and, for the quota, the total
// that must exceed the quota. Called when the term is reached, once per term. No value
// for the quota lifts it (its total could not be read).
using CommissionValueReader = std::function<std::optional<double>(CommissionToken)>;

struct CommissionOutcome {
    enum Kind {
        Accumulated,  // amount = the sum of the percentage terms
        QuotaNotMet,  // a quota term was not exceeded: no commission
        Direct,       // a direct term: amount / amount_text as written
    };
    Kind kind = Accumulated;
    double amount = 0;
    QString amount_text;  // the direct term's amount as written
};

// Evaluates the terms in order: a quota term ends with QuotaNotMet when the
// reader's total minus the quota is not above 0.0000001; a direct term ends with
// its amount; each percentage term adds base × P / 100, a base below zero
// counting as 0. A term whose base the reader gives no value for adds nothing.
CommissionOutcome evaluate_commission_terms(const QList<CommissionTerm>& terms, const CommissionValueReader& reader);
