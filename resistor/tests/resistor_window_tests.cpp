/*
 * Checks ResistorWindow through its public accessors and its rendered pixels. It covers the layout
 * in each mode, the sample value on mode switches, where multipliers put the decimal point and the
 * unit, digit and tolerance cells, hint text and widths, and real pointer clicks. The helpers look
 * swatches up by row and column through swatch_index and mostly call click_swatch directly, so
 * only the pointer test shows the window. The paint constants and column_x restate the expected
 * values rather than reading them from the window, so the tests fail if either side changes.
 */
#include "resistor/colour_code.h"
#include "resistor/resistor_art.h"
#include "resistor/resistor_window.h"

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using Cell = ResistorWindow::Cell;

// Expected paints of the rows behind the design bands and the clicks used most, written out as
// fixed values to compare against.
const QColor kBrownPaint(128, 0, 0);
const QColor kBlackPaint(0, 0, 0);
const QColor kRedPaint(255, 0, 0);
const QColor kOrangePaint(255, 128, 0);
const QColor kYellowPaint(255, 255, 0);
const QColor kGoldPaint(216, 216, 0);

void click(ResistorWindow& window, int row, SwatchColumn column)
{
    const int index = swatch_index(row, column);
    // A negative index means no such swatch. The ASSERT returns from this helper only, and the
    // test goes on.
    ASSERT_GE(index, 0) << "no swatch in row " << row;
    window.click_swatch(index);
}

// Writes the digits d1, d2 (and d3 in five-band mode) by clicking digit swatches.
void click_digits(ResistorWindow& window, std::initializer_list<int> digits)
{
    const SwatchColumn columns[] = {SwatchColumn::Digit1, SwatchColumn::Digit2, SwatchColumn::Digit3};
    int c = 0;
    // Digit d is clicked in row kBlack + d, one column per digit in order. For example, {4, 7}
    // clicks kBlack+4 in column 1 and kBlack+7 in column 2, and the tests then expect band 1 to be
    // yellow.
    for (int digit : digits)
        click(window, kBlack + digit, columns[c++]);
}

int visible_hint_count(const ResistorWindow& window)
{
    int count = 0;
    for (int c = 0; c < kColumnCount; ++c)
        count += window.hint_cell(SwatchColumn(c))->isHidden() ? 0 : 1;
    return count;
}

bool picture_is(const QToolButton* button, int band_count, bool coloured)
{
    // Compares the icon rendered at the picture size pixel by pixel with freshly drawn artwork.
    // This tells which band count and colouring the button shows.
    return button->icon().pixmap(kModeButtonPictureSize).toImage() ==
           mode_button_picture(band_count, coloured).toImage();
}

int column_x(SwatchColumn column, bool four_band)
{
    // Mirrors the window's swatch x positions, indexed by the column's number. The multiplier
    // column moves from 116 to 136 in five-band mode.
    const int xs[] = {76, 96, 116, four_band ? 116 : 136, 168};
    return xs[static_cast<int>(column)];
}

}  // namespace

TEST(ResistorWindow, opens_in_four_band_mode_with_sample_value_and_design_bands)
{
    ResistorWindow window;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("色环电阻辨识器"));
    EXPECT_EQ(window.font().family(), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(window.resistor_mode(), QStringLiteral("四环电阻"));
    // 1.0K is the four-band sample written by the constructor. The tolerance stays empty until a
    // tolerance swatch is clicked.
    EXPECT_EQ(window.displayed_value(), "1.0K");
    EXPECT_EQ(window.cell_text(Cell::Tolerance), "");
    EXPECT_EQ(visible_hint_count(window), 0);

    const QColor design[] = {kBrownPaint, kBlackPaint, kRedPaint, kOrangePaint, kYellowPaint};
    for (int band = 1; band <= 5; ++band)
        EXPECT_EQ(window.band_colour(band), design[band - 1]) << "band " << band;

    // The digit-3 column, its cell and band 3 are hidden; the multiplier takes its place.
    EXPECT_TRUE(window.band(3)->isHidden());
    EXPECT_TRUE(window.value_cell(Cell::Digit3)->isHidden());
    // In four-band mode band 4 sits at x 73, where band 3 would be, and band 3 is hidden.
    EXPECT_EQ(window.band(4)->geometry(), QRect(73, 7, 6, 38));
    EXPECT_EQ(window.value_cell(Cell::Suffix1)->x(), 116);
    EXPECT_EQ(window.hint_cell(SwatchColumn::Multiplier)->x(), 116);
    int per_column[kColumnCount] = {};
    for (int i = 0; i < int(swatches().size()); ++i) {
        const Swatch& s = swatches()[i];
        ++per_column[static_cast<int>(s.column)];
        EXPECT_EQ(window.swatch_widget(i)->isHidden(), s.column == SwatchColumn::Digit3);
        EXPECT_EQ(window.swatch_widget(i)->geometry(), QRect(column_x(s.column, true), 104 + 16 * s.row, 16, 16));
    }
    // Pins how many entries swatches() gives each column, in column-number order.
    EXPECT_EQ(std::vector<int>(per_column, per_column + kColumnCount), (std::vector<int>{9, 10, 10, 9, 8}));

    EXPECT_TRUE(picture_is(window.four_band_button(), 4, true));
    EXPECT_TRUE(picture_is(window.five_band_button(), 5, false));
}

TEST(ResistorWindow, mode_switch_shows_sample_and_keeps_bands_and_tolerance)
{
    ResistorWindow window;
    // Sets 47 with a Green multiplier and a Gold tolerance before the switch. The switch must then
    // replace the value but keep the bands and the tolerance.
    click_digits(window, {4, 7});
    click(window, kGreen, SwatchColumn::Multiplier);
    click(window, kGold, SwatchColumn::Tolerance);

    window.set_five_band_mode();
    EXPECT_EQ(window.resistor_mode(), QStringLiteral("五环电阻"));
    // The five-band sample replaces whatever layout Green wrote, while band 4 keeps Green's paint.
    EXPECT_EQ(window.displayed_value(), "102K");
    EXPECT_EQ(window.cell_text(Cell::Tolerance), "5%");
    EXPECT_EQ(window.band_colour(1), kYellowPaint);
    EXPECT_EQ(window.band_colour(4), QColor(0, 224, 128));
    EXPECT_EQ(window.band_colour(5), kGoldPaint);
    EXPECT_FALSE(window.band(3)->isHidden());
    EXPECT_FALSE(window.value_cell(Cell::Digit3)->isHidden());
    EXPECT_EQ(window.band(4)->geometry(), QRect(92, 7, 6, 38));
    EXPECT_EQ(window.value_cell(Cell::Suffix1)->x(), 136);
    EXPECT_EQ(window.hint_cell(SwatchColumn::Multiplier)->x(), 136);
    for (int i = 0; i < int(swatches().size()); ++i) {
        const Swatch& s = swatches()[i];
        EXPECT_FALSE(window.swatch_widget(i)->isHidden());
        EXPECT_EQ(window.swatch_widget(i)->x(), column_x(s.column, false));
    }
    EXPECT_TRUE(picture_is(window.four_band_button(), 4, false));
    EXPECT_TRUE(picture_is(window.five_band_button(), 5, true));

    // White sets digit 3 and band 3. Switching back clears the cell and hides the band, but the
    // band keeps its colour.
    click(window, kWhite, SwatchColumn::Digit3);
    window.set_four_band_mode();
    EXPECT_EQ(window.displayed_value(), "1.0K");
    EXPECT_EQ(window.cell_text(Cell::Digit3), "");
    EXPECT_EQ(window.cell_text(Cell::Tolerance), "5%");
    EXPECT_EQ(window.band_colour(3), QColor(255, 255, 255));
    EXPECT_TRUE(window.band(3)->isHidden());
    EXPECT_EQ(window.band(4)->x(), 73);
    EXPECT_TRUE(picture_is(window.four_band_button(), 4, true));
}

TEST(ResistorWindow, mode_buttons_switch_modes)
{
    ResistorWindow window;
    // click() emits clicked, which is connected to the mode slots.
    window.five_band_button()->click();
    EXPECT_EQ(window.resistor_mode(), kFiveBandMode);
    window.four_band_button()->click();
    EXPECT_EQ(window.resistor_mode(), kFourBandMode);
}

// Every multiplier in both modes, after each of several earlier multipliers so that
// a cell the layout leaves empty is seen to be cleared.
TEST(ResistorWindow, multiplier_places_decimal_point_and_unit)
{
    struct Case {
        int row;
        bool four_band;
        ValueLayout cells;  // prefix, separator 1, separator 2, suffix 1, suffix 2
        const char* shown;
    };
    // Each case gives the row, the mode, the five placement cells and the full value with digits 4
    // 7 in four-band or 4 7 2 in five-band. For example, five-band Red writes a point into
    // Separator2 and K into Suffix1: 47 . 2 K reads 47.2K.
    const Case cases[] = {
        {kBlack, true, {"", "", "", "", ""}, "47"},
        {kBrown, true, {"", "", "", "0", ""}, "470"},
        {kRed, true, {"", ".", "", "K", ""}, "4.7K"},
        {kOrange, true, {"", "", "", "K", ""}, "47K"},
        {kYellow, true, {"", "", "", "0", "K"}, "470K"},
        {kGreen, true, {"", ".", "", "M", ""}, "4.7M"},
        {kBlue, true, {"", "", "", "M", ""}, "47M"},
        {kGold, true, {"", ".", "", "", ""}, "4.7"},
        {kSilver, true, {"0.", "", "", "", ""}, "0.47"},
        {kBlack, false, {"", "", "", "", ""}, "472"},
        {kBrown, false, {"", ".", "", "K", ""}, "4.72K"},
        {kRed, false, {"", "", ".", "K", ""}, "47.2K"},
        {kOrange, false, {"", "", "", "K", ""}, "472K"},
        {kYellow, false, {"", ".", "", "M", ""}, "4.72M"},
        {kGreen, false, {"", "", ".", "M", ""}, "47.2M"},
        {kBlue, false, {"", "", "", "M", ""}, "472M"},
        {kGold, false, {"", "", ".", "", ""}, "47.2"},
        {kSilver, false, {"", ".", "", "", ""}, "4.72"},
    };
    for (const Case& c : cases) {
        // The earlier multipliers fill Prefix, Suffix2, a separator or a unit, depending on the
        // mode. Each case therefore shows that the cells its own layout leaves empty really are
        // cleared.
        for (int earlier : {kYellow, kSilver, kRed, kGreen}) {
            SCOPED_TRACE(colour_rows()[c.row].caption.toStdString() + (c.four_band ? " four-band" : " five-band") +
                         " after " + colour_rows()[earlier].caption.toStdString());
            ResistorWindow window;
            if (c.four_band) {
                click_digits(window, {4, 7});
            } else {
                window.set_five_band_mode();
                click_digits(window, {4, 7, 2});
            }
            click(window, earlier, SwatchColumn::Multiplier);
            click(window, c.row, SwatchColumn::Multiplier);

            // Read back in the case list's order, so ValueLayout's equality compares the cells one
            // for one.
            const ValueLayout written{window.cell_text(Cell::Prefix), window.cell_text(Cell::Separator1),
                                      window.cell_text(Cell::Separator2), window.cell_text(Cell::Suffix1),
                                      window.cell_text(Cell::Suffix2)};
            EXPECT_EQ(written, c.cells);
            EXPECT_EQ(window.displayed_value(), c.shown);
            EXPECT_EQ(window.band_colour(4), colour_rows()[c.row].paint);
        }
    }
}

TEST(ResistorWindow, digit_and_tolerance_swatches_paint_their_band_and_cell)
{
    ResistorWindow window;
    window.set_five_band_mode();
    // In five-band mode grey, white and purple give digits 8, 9 and 7. The sample's K stays
    // because digit clicks write only their own cell.
    click(window, kGrey, SwatchColumn::Digit1);
    click(window, kWhite, SwatchColumn::Digit2);
    click(window, kPurple, SwatchColumn::Digit3);
    click(window, kBlue, SwatchColumn::Tolerance);
    EXPECT_EQ(window.band_colour(1), QColor(128, 128, 128));
    EXPECT_EQ(window.band_colour(2), QColor(255, 255, 255));
    EXPECT_EQ(window.band_colour(3), QColor(128, 0, 128));
    EXPECT_EQ(window.band_colour(5), QColor(0, 0, 255));
    EXPECT_EQ(window.displayed_value(), "897K");
    EXPECT_EQ(window.cell_text(Cell::Tolerance), "0.25%");

    // Every tolerance row, clicked in turn on one window. Each click must replace the cell text
    // and band 5.
    const std::pair<int, const char*> tolerances[] = {{kBrown, "1%"},  {kRed, "2%"},     {kGreen, "0.5%"},
                                                      {kBlue, "0.25%"}, {kPurple, "0.1%"}, {kGrey, "0.05%"},
                                                      {kGold, "5%"},   {kSilver, "10%"}};
    for (const auto& [row, text] : tolerances) {
        click(window, row, SwatchColumn::Tolerance);
        EXPECT_EQ(window.cell_text(Cell::Tolerance), text);
        EXPECT_EQ(window.band_colour(5), colour_rows()[row].paint);
    }
}

TEST(ResistorWindow, digits_after_a_multiplier_keep_its_layout)
{
    ResistorWindow window;
    // Red places a point after digit 1 and K. Later digit clicks replace only the digits, so 5
    // then 0 keep that layout.
    click_digits(window, {4, 7});
    click(window, kRed, SwatchColumn::Multiplier);
    click(window, kGreen, SwatchColumn::Digit1);
    EXPECT_EQ(window.displayed_value(), "5.7K");
    click(window, kBlack, SwatchColumn::Digit2);
    EXPECT_EQ(window.displayed_value(), "5.0K");

    window.set_five_band_mode();
    click_digits(window, {4, 7, 2});
    // Five-band Yellow puts the point after digit 1 and writes M. White then makes digit 3 a 9,
    // giving 4.79M.
    click(window, kYellow, SwatchColumn::Multiplier);
    click(window, kWhite, SwatchColumn::Digit3);
    EXPECT_EQ(window.displayed_value(), "4.79M");
}

TEST(ResistorWindow, silver_then_gold_drops_the_leading_zero)
{
    ResistorWindow window;
    click_digits(window, {4, 7});
    // Silver writes 0. into Prefix. The Prefix check shows that Gold's empty prefix overwrites it
    // rather than leaving it.
    click(window, kSilver, SwatchColumn::Multiplier);
    EXPECT_EQ(window.displayed_value(), "0.47");
    click(window, kGold, SwatchColumn::Multiplier);
    EXPECT_EQ(window.displayed_value(), "4.7");
    EXPECT_EQ(window.cell_text(Cell::Prefix), "");
}

TEST(ResistorWindow, five_band_after_yellow_or_silver_leaves_no_stray_unit_or_zero)
{
    // Four-band Yellow and Silver fill Suffix2 and Prefix, the two cells the five-band sample does
    // not write. The switch must clear both.
    for (int row : {kYellow, kSilver}) {
        ResistorWindow window;
        click(window, row, SwatchColumn::Multiplier);
        window.set_five_band_mode();
        EXPECT_EQ(window.displayed_value(), "102K");
        EXPECT_EQ(window.cell_text(Cell::Prefix), "");
        EXPECT_EQ(window.cell_text(Cell::Suffix2), "");
        // The sample digits 1 0 2 with five-band Yellow read 1.02M.
        click(window, kYellow, SwatchColumn::Multiplier);
        EXPECT_EQ(window.displayed_value(), "1.02M");
    }
}

TEST(ResistorWindow, hover_shows_one_hint_with_the_swatch_meaning)
{
    // Multiplier hint texts indexed directly by row number for the rows up to Blue. Gold and
    // Silver are checked separately.
    const char* const multipliers[] = {"×1", "×10", "×100", "×1000", "×10000", "×100000", "×1000000"};
    const std::map<int, const char*> tolerances{{kBrown, "1%"},  {kRed, "2%"},     {kGreen, "0.5%"},
                                                {kBlue, "0.25%"}, {kPurple, "0.1%"}, {kGrey, "0.05%"},
                                                {kGold, "5%"},   {kSilver, "10%"}};
    ResistorWindow window;
    window.set_five_band_mode();
    // Straight from swatch to swatch, column after column, never over the background.
    for (int i = 0; i < int(swatches().size()); ++i) {
        const Swatch& s = swatches()[i];
        QString expected;
        switch (s.column) {
        case SwatchColumn::Multiplier:
            expected = s.row == kGold ? "10" : s.row == kSilver ? "100" : QString::fromUtf8(multipliers[s.row]);
            break;
        case SwatchColumn::Tolerance:
            expected = QString::fromUtf8(tolerances.at(s.row));
            break;
        default:
            // A digit swatch's hint is its row counted from kBlack.
            expected = QString::number(s.row - kBlack);
        }
        // No background hover happens between calls, so each hover_swatch must hide the hint of
        // the previous column itself.
        window.hover_swatch(i);
        EXPECT_EQ(visible_hint_count(window), 1) << i;
        EXPECT_FALSE(window.hint_cell(s.column)->isHidden()) << i;
        EXPECT_EQ(window.hint_cell(s.column)->text(), expected) << i;
    }
    window.hover_background();
    EXPECT_EQ(visible_hint_count(window), 0);
}

TEST(ResistorWindow, hint_cells_take_the_width_of_their_text)
{
    // Expected multiplier hint widths per row. After each row the Black swatch is hovered, and its
    // hint must keep the width just set.
    const std::pair<int, int> widths[] = {{kBrown, 30}, {kRed, 50},  {kOrange, 50}, {kYellow, 50}, {kGreen, 50},
                                          {kBlue, 60},  {kGold, 60}, {kSilver, 60}};
    ResistorWindow window;
    QLabel* multiplier_hint = window.hint_cell(SwatchColumn::Multiplier);
    for (const auto& [row, width] : widths) {
        window.hover_swatch(swatch_index(row, SwatchColumn::Multiplier));
        EXPECT_EQ(multiplier_hint->width(), width) << row;
        // ×1 keeps whatever width the hint has.
        window.hover_swatch(swatch_index(kBlack, SwatchColumn::Multiplier));
        EXPECT_EQ(multiplier_hint->width(), width) << row;
        EXPECT_EQ(multiplier_hint->text(), "×1");
    }
    // The tolerance hint stays 30 wide for each of these rows.
    for (int row : {kBrown, kBlue, kGrey}) {
        window.hover_swatch(swatch_index(row, SwatchColumn::Tolerance));
        EXPECT_EQ(window.hint_cell(SwatchColumn::Tolerance)->width(), 30);
    }
}

TEST(ResistorWindow, swatch_grid_draws_each_colour_in_its_place)
{
    ResistorWindow window;
    for (bool four_band : {true, false}) {
        if (!four_band)
            window.set_five_band_mode();
        // grab() renders the window without showing it. Each swatch's centre pixel, 8 pixels in
        // from its corner, is checked against the expected colour.
        const QImage shot = window.grab().toImage();
        for (const Swatch& s : swatches()) {
            if (four_band && s.column == SwatchColumn::Digit3)
                continue;
            // The Gold tolerance swatch is drawn paler than the Gold paint. The click below shows
            // that the band still gets the row's paint.
            const QColor expected = s.column == SwatchColumn::Tolerance && s.row == kGold
                                        ? QColor(204, 199, 102)
                                        : colour_rows()[s.row].paint;
            const QPoint centre(column_x(s.column, four_band) + 8, 104 + 16 * s.row + 8);
            EXPECT_EQ(shot.pixelColor(centre), expected)
                << colour_rows()[s.row].caption.toStdString() << " column " << static_cast<int>(s.column);
        }
    }
    // The pale gold swatch paints the band in Gold.
    click(window, kGold, SwatchColumn::Tolerance);
    EXPECT_EQ(window.band_colour(5), kGoldPaint);
}

TEST(ResistorWindow, pointer_clicks_on_swatches_paint_bands_and_value)
{
    ResistorWindow window;
    window.show();
    // Real mouse events need an exposed window. The wait allows up to 30000 ms.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 30000));

    const auto click_at = [&window](int x, int row) {
        const QPoint point(x + 8, 104 + 16 * row + 8);
        // childAt finds the swatch at that point, so the click passes through the event filter as
        // real input would.
        QWidget* target = window.childAt(point);
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(&window, point));
    };
    click_at(76, kYellow);    // digit 1: 4
    click_at(96, kPurple);    // digit 2: 7
    click_at(116, kRed);      // multiplier column of four-band mode: ×100
    click_at(168, kGold);     // tolerance 5%
    EXPECT_EQ(window.band_colour(1), kYellowPaint);
    EXPECT_EQ(window.band_colour(2), QColor(128, 0, 128));
    EXPECT_EQ(window.band_colour(4), kRedPaint);
    EXPECT_EQ(window.band_colour(5), kGoldPaint);
    EXPECT_EQ(window.displayed_value(), "4.7K");
    EXPECT_EQ(window.cell_text(Cell::Tolerance), "5%");

    // After the switch, x 116 is digit 3 and 136 is the multiplier. The sample 1 0 with White as 9
    // and Orange's K reads 109K.
    QTest::mouseClick(window.five_band_button(), Qt::LeftButton);
    EXPECT_EQ(window.resistor_mode(), kFiveBandMode);
    click_at(116, kWhite);  // digit 3 now
    click_at(136, kOrange); // multiplier ×1000
    EXPECT_EQ(window.band_colour(3), QColor(255, 255, 255));
    EXPECT_EQ(window.displayed_value(), "109K");

    // Resting on a swatch shows its hint; the background hides it again.
    QTest::mouseMove(&window, QPoint(136 + 8, 104 + 16 * kGold + 8));
    EXPECT_EQ(window.hint_cell(SwatchColumn::Multiplier)->text(), "10");
    EXPECT_EQ(visible_hint_count(window), 1);
    // (300, 20) lies outside the grid, the picture, the cells and the buttons, on the background
    // label, whose MouseMove hides the hint.
    QTest::mouseMove(&window, QPoint(300, 20));
    EXPECT_EQ(visible_hint_count(window), 0);
}
