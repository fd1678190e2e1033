#pragma once
// The resistor colour code as Resivo reads it: the twelve colours with their
// meaning per band, the 46 swatches of the colour table, and how a multiplier
// places the decimal point and the unit letter in the value display. No widgets.

#include <QColor>
#include <QString>

#include <vector>

// ResistorMode: the text the window holds for the kind of resistor it reads.
inline const QString kFourBandMode = QStringLiteral("四环电阻");
inline const QString kFiveBandMode = QStringLiteral("五环电阻");

// True when the mode text means four bands; any other text means five.
bool is_four_band(const QString& resistor_mode);

// One colour of the table: the caption shown left of its swatch row and the colour
// it paints a band in.
struct ColourRow {
    QString caption;
    QColor paint;
};

// The twelve colours, Black (row 0) to Silver (row 11).
const std::vector<ColourRow>& colour_rows();

// Row numbers of the colours the window and the tests refer to by name.
enum ColourIndex {
    kBlack, kBrown, kRed, kOrange, kYellow, kGreen, kBlue, kPurple, kGrey, kWhite, kGold, kSilver
};

// The five columns of swatches; each paints the band of the same number.
enum class SwatchColumn { Digit1, Digit2, Digit3, Multiplier, Tolerance };
constexpr int kColumnCount = 5;

// One swatch of the table.
struct Swatch {
    int row = 0;                 // ColourIndex
    SwatchColumn column = SwatchColumn::Digit1;
    QString meaning;             // the hint text ("7", "×100", "Gold" = "10", "5%")
    QString cell_text;           // what a click writes (the digit or the tolerance; empty for multipliers)
    QColor drawn;                // the swatch's own colour (the paint colour but for the Gold tolerance swatch)
    int hint_width = 0;          // width the hint cell takes on hover; 0 keeps its width
};

// The 46 swatches, column by column, top to bottom.
const std::vector<Swatch>& swatches();

// Index into swatches() of the swatch of a colour in a column, or -1 when that column
// has no swatch of it.
int swatch_index(int row, SwatchColumn column);

// The cells of the value display a multiplier writes; the digits stay as they are.
struct ValueLayout {
    QString prefix;
    QString separator1;
    QString separator2;
    QString suffix1;
    QString suffix2;
    bool operator==(const ValueLayout&) const = default;
};

// The layout of the value display for a multiplier colour (Black to Blue, Gold,
// Silver) in four- or five-band mode.
ValueLayout multiplier_layout(int row, bool four_band);
