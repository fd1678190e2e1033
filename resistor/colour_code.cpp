/*
 * Builds the colour-code tables once, on first call, from one constant table of twelve colours.
 * colour_rows and swatches derive their vectors from kColourTable in row order, so a vector index
 * or Swatch::row equals the ColourIndex value. Swatches are produced column by column, skipping
 * colours whose text for that column is empty. swatch_index and multiplier_layout are linear
 * lookups over those static vectors.
 */
#include "resistor/colour_code.h"

#include <array>

namespace {

// The meaning of each colour per column; empty where the column has no swatch of it.
struct ColourMeaning {
    const char* caption;
    int red, green, blue;
    // An empty string means the column has no swatch of that colour; digit23 feeds both the second
    // and third digit columns.
    const char* digit1;
    const char* digit23;
    const char* multiplier;
    const char* tolerance;
};

// The multiplier hints of Gold and Silver carry no sign.
constexpr std::array<ColourMeaning, 12> kColourTable{{
    {"Black", 0, 0, 0, "", "0", "×1", ""},
    {"Brown", 128, 0, 0, "1", "1", "×10", "1%"},
    {"Red", 255, 0, 0, "2", "2", "×100", "2%"},
    {"Orange", 255, 128, 0, "3", "3", "×1000", ""},
    {"Yellow", 255, 255, 0, "4", "4", "×10000", ""},
    {"Green", 0, 224, 128, "5", "5", "×100000", "0.5%"},
    {"Blue", 0, 0, 255, "6", "6", "×1000000", "0.25%"},
    {"Purple", 128, 0, 128, "7", "7", "", "0.1%"},
    {"Grey", 128, 128, 128, "8", "8", "", "0.05%"},
    {"White", 255, 255, 255, "9", "9", "", ""},
    {"Gold", 216, 216, 0, "", "", "10", "5%"},
    {"Silver", 192, 192, 192, "", "", "100", "10%"},
}};

// The Gold tolerance swatch is drawn in a paler gold than the band it paints.
const QColor kGoldToleranceSwatch(204, 199, 102);

constexpr int kToleranceHintWidth = 30;

// Hover width for a multiplier hint: for example, Blue "×1000000" gets 60 and Red "×100" gets 50.
// Black gets 0, which keeps the cell's width.
int multiplier_hint_width(int row)
{
    switch (row) {
    case kBlack: return 0;
    case kBrown: return 30;
    case kBlue:
    case kGold:
    case kSilver: return 60;
    default: return 50;
    }
}

// prefix, separator 1, separator 2, suffix 1, suffix 2 per multiplier colour.
struct LayoutRow {
    int row;
    ValueLayout four_band;
    ValueLayout five_band;
};

// Holds only the nine colours that have a multiplier swatch. Purple, Grey and White fall through
// to the empty layout in multiplier_layout.
const std::vector<LayoutRow>& layout_rows()
{
    static const std::vector<LayoutRow> rows{
        {kBlack, {"", "", "", "", ""}, {"", "", "", "", ""}},
        {kBrown, {"", "", "", "0", ""}, {"", ".", "", "K", ""}},
        {kRed, {"", ".", "", "K", ""}, {"", "", ".", "K", ""}},
        {kOrange, {"", "", "", "K", ""}, {"", "", "", "K", ""}},
        {kYellow, {"", "", "", "0", "K"}, {"", ".", "", "M", ""}},
        {kGreen, {"", ".", "", "M", ""}, {"", "", ".", "M", ""}},
        {kBlue, {"", "", "", "M", ""}, {"", "", "", "M", ""}},
        {kGold, {"", ".", "", "", ""}, {"", "", ".", "", ""}},
        {kSilver, {"0.", "", "", "", ""}, {"", ".", "", "", ""}},
    };
    return rows;
}

}  // namespace

bool is_four_band(const QString& resistor_mode)
{
    // Exact text match; an empty or unknown mode counts as five-band.
    return resistor_mode == kFourBandMode;
}

const std::vector<ColourRow>& colour_rows()
{
    // Initialised once by a lambda; C++ guarantees thread-safe initialisation of the
    // function-local static.
    static const std::vector<ColourRow> rows = [] {
        std::vector<ColourRow> result;
        for (const ColourMeaning& m : kColourTable)
            result.push_back({QString::fromUtf8(m.caption), QColor(m.red, m.green, m.blue)});
        return result;
    }();
    return rows;
}

const std::vector<Swatch>& swatches()
{
    static const std::vector<Swatch> all = [] {
        std::vector<Swatch> result;
        // Takes an accessor for one column's text, so the same loop serves all five columns.
        const auto add_column = [&result](SwatchColumn column, auto meaning_of) {
            for (int row = 0; row < int(kColourTable.size()); ++row) {
                const QString meaning = QString::fromUtf8(meaning_of(kColourTable[row]));
                if (meaning.isEmpty())
                    continue;
                const ColourMeaning& m = kColourTable[row];
                Swatch s;
                s.row = row;
                s.column = column;
                s.meaning = meaning;
                s.drawn = QColor(m.red, m.green, m.blue);
                switch (column) {
                case SwatchColumn::Multiplier:
                    // Multiplier swatches leave cell_text empty, so a click on them writes no
                    // text.
                    s.hint_width = multiplier_hint_width(row);
                    break;
                case SwatchColumn::Tolerance:
                    s.cell_text = meaning;
                    s.hint_width = kToleranceHintWidth;
                    if (row == kGold)
                        s.drawn = kGoldToleranceSwatch;
                    break;
                default:
                    s.cell_text = meaning;
                    break;
                }
                result.push_back(s);
            }
        };
        // Call order fixes vector order, column by column and top to bottom: 9 + 10 + 10 + 9 + 8 =
        // 46 swatches.
        add_column(SwatchColumn::Digit1, [](const ColourMeaning& m) { return m.digit1; });
        add_column(SwatchColumn::Digit2, [](const ColourMeaning& m) { return m.digit23; });
        add_column(SwatchColumn::Digit3, [](const ColourMeaning& m) { return m.digit23; });
        add_column(SwatchColumn::Multiplier, [](const ColourMeaning& m) { return m.multiplier; });
        add_column(SwatchColumn::Tolerance, [](const ColourMeaning& m) { return m.tolerance; });
        return result;
    }();
    return all;
}

// For example, (kBrown, Digit1) gives 0, the first swatch, while (kBlack, Digit1) gives -1 because
// Black's first-digit text is empty.
int swatch_index(int row, SwatchColumn column)
{
    const std::vector<Swatch>& all = swatches();
    for (int i = 0; i < int(all.size()); ++i) {
        if (all[i].row == row && all[i].column == column)
            return i;
    }
    return -1;
}

ValueLayout multiplier_layout(int row, bool four_band)
{
    for (const LayoutRow& r : layout_rows()) {
        if (r.row == row)
            return four_band ? r.four_band : r.five_band;
    }
    // Reached for a colour without a layout row; all five fields are empty.
    return {};
}
