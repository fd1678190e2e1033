/*
 * Builds the one window from absolutely positioned widgets and routes all pointer input through
 * its event filter. The constructor creates, in stacking order: a full-size background label; the
 * resistor picture with five ColourBlock bands; the row captions; one framed ColourBlock per entry
 * of swatches(), tagged with its index; one hidden hint label per column; and the nine value
 * cells. It then lays everything out for four-band mode. Mode switches hide or move only the
 * columns that differ and rewrite a sample value. Hovering a swatch shows just its column's hint.
 * A left click paints that column's band and writes its cell, or, for a multiplier, rewrites the
 * placement cells from multiplier_layout.
 */
#include "resistor/resistor_window.h"

#include "resistor/resistor_art.h"

#include <QEvent>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace {

// Dynamic property that marks a widget as a swatch. Its value is the index into swatches(), and
// eventFilter uses its presence to tell swatches apart from the background.
const char* const kSwatchProperty = "swatch";

constexpr QSize kClientSize(426, 312);
constexpr int kSwatchSize = 16;
constexpr int kFirstSwatchRowY = 104;
constexpr int kCaptionX = 32;
constexpr int kCaptionWidth = 40;
constexpr int kHintY = 32;
constexpr int kValueY = 16;
constexpr int kRowHeight = 16;
constexpr QPoint kPicturePosition(48, 48);

// The columns that move with the mode: the multiplier sits where the digit-3
// column is in four-band mode.
int multiplier_x(bool four_band)
{
    // In four-band mode the multiplier takes x 116, the digit-3 column, which is hidden then. In
    // five-band mode it moves one 20-pixel step right to 136.
    return four_band ? 116 : 136;
}

int swatch_x(SwatchColumn column, bool four_band)
{
    switch (column) {
    case SwatchColumn::Digit1: return 76;
    case SwatchColumn::Digit2: return 96;
    case SwatchColumn::Digit3: return 116;
    case SwatchColumn::Multiplier: return multiplier_x(four_band);
    case SwatchColumn::Tolerance: return 168;
    }
    return 0;
}

struct HintPlace {
    int x;
    int width;  // until the first hover resizes it
};

HintPlace hint_place(SwatchColumn column, bool four_band)
{
    switch (column) {
    case SwatchColumn::Digit1: return {80, 16};
    case SwatchColumn::Digit2: return {96, 16};
    case SwatchColumn::Digit3: return {112, 16};
    // Multiplier and tolerance hints start 30 wide, against 16 for digits. hover_swatch may resize
    // them per swatch.
    case SwatchColumn::Multiplier: return {multiplier_x(four_band), 30};
    case SwatchColumn::Tolerance: return {168, 30};
    }
    return {0, 0};
}

struct CellPlace {
    int x;
    int width;
};

// Fixed positions along the value row. Digits are 10 wide, with 8-wide separators between them.
// For example, the four-band sample 1.0K uses Digit1 at 80, Separator1 at 88, Digit2 at 96 and
// Suffix1 at 116.
CellPlace cell_place(ResistorWindow::Cell cell, bool four_band)
{
    using Cell = ResistorWindow::Cell;
    switch (cell) {
    case Cell::Prefix: return {64, 16};
    case Cell::Digit1: return {80, 10};
    case Cell::Separator1: return {88, 8};
    case Cell::Digit2: return {96, 10};
    case Cell::Separator2: return {104, 8};
    case Cell::Digit3: return {112, 10};
    case Cell::Suffix1: return {multiplier_x(four_band), 10};
    case Cell::Suffix2: return {144, 10};
    case Cell::Tolerance: return {168, 40};
    }
    return {0, 0};
}

// The cell a digit or tolerance swatch writes.
ResistorWindow::Cell clicked_cell(SwatchColumn column)
{
    using Cell = ResistorWindow::Cell;
    switch (column) {
    case SwatchColumn::Digit1: return Cell::Digit1;
    case SwatchColumn::Digit2: return Cell::Digit2;
    case SwatchColumn::Digit3: return Cell::Digit3;
    // Multiplier swatches would also land here, but click_swatch handles them before it calls
    // this.
    default: return Cell::Tolerance;
    }
}

int column_number(SwatchColumn column)
{
    // The column's numeric value is used as the index into hints_ and bands_, so it must stay
    // within 0..kColumnCount-1.
    return static_cast<int>(column);
}

QToolButton* make_mode_button(QWidget* parent, const QString& mode, const QRect& geometry)
{
    auto* button = new QToolButton(parent);
    button->setText(mode);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(kModeButtonPictureSize);
    button->setGeometry(geometry);
    return button;
}

}  // namespace

ResistorWindow::ResistorWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResistorWindow"));
    setWindowTitle(QStringLiteral("色环电阻辨识器"));
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(11);
    setFont(font);
    setFixedSize(kClientSize);
    move(50, 50);

    // The background comes first so that every other control lies above it.
    background_ = new QLabel(this);
    background_->setGeometry(QRect(QPoint(0, 0), kClientSize));
    // Mouse tracking delivers MouseMove without a pressed button. Moving off the swatches onto
    // this label is what hides the hints.
    background_->setMouseTracking(true);
    background_->installEventFilter(this);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("resistor_picture"));
    picture->setGeometry(QRect(kPicturePosition, kResistorPictureSize));
    picture->setPixmap(resistor_body_picture());
    // Starting band colours, taken from fixed row constants rather than from any value shown.
    const std::array<int, 5> design_colours{kBrown, kBlack, kRed, kOrange, kYellow};
    for (int band = 1; band <= 5; ++band) {
        bands_[band - 1] = new ColourBlock(picture, colour_rows()[design_colours[band - 1]].paint);
        bands_[band - 1]->setObjectName(QStringLiteral("band%1").arg(band));
        // Bands are children of the picture label, so band_rect's picture coordinates apply
        // directly. All bands start in their four-band geometry.
        bands_[band - 1]->setGeometry(band_rect(band, true));
    }

    for (int row = 0; row < int(colour_rows().size()); ++row) {
        auto* caption = new QLabel(colour_rows()[row].caption, this);
        caption->setGeometry(kCaptionX, kFirstSwatchRowY + kRowHeight * row, kCaptionWidth, kRowHeight);
    }

    const std::vector<Swatch>& all = swatches();
    for (int i = 0; i < int(all.size()); ++i) {
        auto* block = new ColourBlock(this, all[i].drawn, true);
        // swatch_widgets_ is filled in the same order as the property indices, so the property,
        // swatches() and swatch_widgets_ all share one index.
        block->setProperty(kSwatchProperty, i);
        block->setMouseTracking(true);
        block->installEventFilter(this);
        // Every swatch starts at its four-band x. Later, place_mode_controls moves only the
        // multiplier swatches.
        block->setGeometry(swatch_x(all[i].column, true), kFirstSwatchRowY + kRowHeight * all[i].row, kSwatchSize,
                           kSwatchSize);
        swatch_widgets_.push_back(block);
    }

    for (int c = 0; c < kColumnCount; ++c) {
        const HintPlace place = hint_place(SwatchColumn(c), true);
        hints_[c] = new QLabel(this);
        hints_[c]->setObjectName(QStringLiteral("hint%1").arg(c + 1));
        hints_[c]->setGeometry(place.x, kHintY, place.width, kRowHeight);
        hints_[c]->hide();
    }

    for (int c = 0; c < int(cells_.size()); ++c) {
        const CellPlace place = cell_place(Cell(c), true);
        cells_[c] = new QLabel(this);
        cells_[c]->setGeometry(place.x, kValueY, place.width, kRowHeight);
    }

    four_band_button_ = make_mode_button(this, kFourBandMode, QRect(248, 104, 144, 80));
    five_band_button_ = make_mode_button(this, kFiveBandMode, QRect(248, 200, 144, 80));
    connect(four_band_button_, &QToolButton::clicked, this, &ResistorWindow::set_four_band_mode);
    connect(five_band_button_, &QToolButton::clicked, this, &ResistorWindow::set_five_band_mode);

    // Sets the four-band layout, both button icons and the sample value, so the window opens in a
    // consistent state.
    set_four_band_mode();
}

// Only what differs between the modes changes here: the icons, visibility of the digit-3 swatches,
// cell and band, the x of the multiplier swatches, hint and Suffix1 cell, and band 4's rect. All
// other geometry stays as the constructor set it.
void ResistorWindow::place_mode_controls(bool four_band)
{
    four_band_button_->setIcon(QIcon(mode_button_picture(4, four_band)));
    five_band_button_->setIcon(QIcon(mode_button_picture(5, !four_band)));

    const std::vector<Swatch>& all = swatches();
    for (int i = 0; i < int(all.size()); ++i) {
        if (all[i].column == SwatchColumn::Digit3)
            swatch_widgets_[i]->setHidden(four_band);
        else if (all[i].column == SwatchColumn::Multiplier)
            swatch_widgets_[i]->move(swatch_x(SwatchColumn::Multiplier, four_band), swatch_widgets_[i]->y());
    }
    value_cell(Cell::Digit3)->setHidden(four_band);
    bands_[2]->setHidden(four_band);

    QLabel* multiplier_hint = hint_cell(SwatchColumn::Multiplier);
    multiplier_hint->move(hint_place(SwatchColumn::Multiplier, four_band).x, kHintY);
    value_cell(Cell::Suffix1)->move(cell_place(Cell::Suffix1, four_band).x, kValueY);
    bands_[3]->setGeometry(band_rect(4, four_band));
}

void ResistorWindow::show_sample_value(std::initializer_list<std::pair<Cell, QString>> sample)
{
    for (int c = 0; c < int(cells_.size()); ++c) {
        // The tolerance survives a mode switch. Every other cell is cleared first so a
        // multiplier's leftovers cannot stay. For example, four-band Yellow leaves K in Suffix2,
        // which would otherwise turn the five-band sample into 102KK.
        if (Cell(c) != Cell::Tolerance)
            cells_[c]->clear();
    }
    for (const auto& [cell, text] : sample)
        value_cell(cell)->setText(text);
}

void ResistorWindow::set_four_band_mode()
{
    place_mode_controls(true);
    // The mode string is stored after the layout. click_swatch reads it through is_four_band to
    // choose the multiplier layout.
    resistor_mode_ = kFourBandMode;
    show_sample_value({{Cell::Digit1, QStringLiteral("1")},
                       {Cell::Separator1, QStringLiteral(".")},
                       {Cell::Digit2, QStringLiteral("0")},
                       {Cell::Suffix1, QStringLiteral("K")}});
}

void ResistorWindow::set_five_band_mode()
{
    place_mode_controls(false);
    resistor_mode_ = kFiveBandMode;
    show_sample_value({{Cell::Digit1, QStringLiteral("1")},
                       {Cell::Digit2, QStringLiteral("0")},
                       {Cell::Digit3, QStringLiteral("2")},
                       {Cell::Suffix1, QStringLiteral("K")}});
}

void ResistorWindow::hover_swatch(int index)
{
    const Swatch& swatch = swatches().at(index);
    const int column = column_number(swatch.column);
    // Hides every other column's hint, so at most one hint is visible at a time.
    for (int c = 0; c < kColumnCount; ++c) {
        if (c != column)
            hints_[c]->hide();
    }
    QLabel* hint = hints_[column];
    hint->setText(swatch.meaning);
    // A zero hint_width keeps whatever width the label last had, so a hover can inherit an earlier
    // swatch's width.
    if (swatch.hint_width > 0)
        hint->resize(swatch.hint_width, hint->height());
    hint->show();
}

void ResistorWindow::hover_background()
{
    for (QLabel* hint : hints_)
        hint->hide();
}

void ResistorWindow::click_swatch(int index)
{
    const Swatch& swatch = swatches().at(index);
    const int column = column_number(swatch.column);
    // The column's number selects the band, so a multiplier recolours band 4 and a tolerance
    // recolours band 5. The colour is the row's paint, not the swatch's drawn colour.
    bands_[column]->set_colour(colour_rows()[swatch.row].paint);
    if (swatch.column != SwatchColumn::Multiplier) {
        value_cell(clicked_cell(swatch.column))->setText(swatch.cell_text);
        return;
    }
    // A multiplier click leaves the digit cells alone and rewrites all five placement cells, empty
    // strings included, so nothing from an earlier multiplier remains.
    const ValueLayout layout = multiplier_layout(swatch.row, is_four_band(resistor_mode_));
    value_cell(Cell::Prefix)->setText(layout.prefix);
    value_cell(Cell::Separator1)->setText(layout.separator1);
    value_cell(Cell::Separator2)->setText(layout.separator2);
    value_cell(Cell::Suffix1)->setText(layout.suffix1);
    value_cell(Cell::Suffix2)->setText(layout.suffix2);
}

QString ResistorWindow::cell_text(Cell cell) const
{
    return value_cell(cell)->text();
}

QString ResistorWindow::displayed_value() const
{
    QString value;
    for (int c = 0; c < int(cells_.size()); ++c) {
        // Hidden cells are skipped, so in four-band mode any text left in Digit3 does not enter
        // the value.
        if (Cell(c) != Cell::Tolerance && !cells_[c]->isHidden())
            value += cells_[c]->text();
    }
    return value;
}

QColor ResistorWindow::band_colour(int band) const
{
    // at() throws std::out_of_range for a band outside 1..5.
    return bands_.at(band - 1)->colour();
}

QWidget* ResistorWindow::band(int band) const
{
    return bands_.at(band - 1);
}

QLabel* ResistorWindow::value_cell(Cell cell) const
{
    // Indexes by the enumerator's value, which runs 0..8 in display order.
    return cells_[static_cast<int>(cell)];
}

QLabel* ResistorWindow::hint_cell(SwatchColumn column) const
{
    return hints_[column_number(column)];
}

QWidget* ResistorWindow::swatch_widget(int index) const
{
    return swatch_widgets_.at(index);
}

bool ResistorWindow::eventFilter(QObject* watched, QEvent* event)
{
    // MouseMove goes to the background or to the swatch named by the property. A left press on a
    // swatch is consumed after click_swatch. All other events pass to the base filter.
    if (event->type() == QEvent::MouseMove) {
        if (watched == background_) {
            hover_background();
        } else if (const QVariant index = watched->property(kSwatchProperty); index.isValid()) {
            hover_swatch(index.toInt());
        }
    } else if (event->type() == QEvent::MouseButtonPress) {
        const QVariant index = watched->property(kSwatchProperty);
        if (index.isValid() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            click_swatch(index.toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
