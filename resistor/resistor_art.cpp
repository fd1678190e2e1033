/*
 * Draws the resistor artwork with QPainter. One shared routine paints the lead bar, a shaded body
 * made of two rounded caps joined by a middle rectangle, the colour bands clipped to that body,
 * and an outline, always in 176 × 56 picture coordinates. resistor_body_picture draws it without
 * bands at that size. mode_button_picture builds a band list whose fourth band moves with
 * band_rect's mode flag, then scales the painter down before drawing. ColourBlock is a separate
 * widget that fills itself with one colour, with an optional frame, and repaints whenever the
 * colour is set.
 */
#include "resistor/resistor_art.h"

#include "resistor/colour_code.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

// Colours for one rendering: the two gradient stops of the body, the outline pen and the lead bar.
struct BodyLook {
    QColor body_light;
    QColor body_dark;
    QColor outline;
    QColor lead;
};

const BodyLook kColouredLook{QColor(240, 222, 186), QColor(196, 160, 112), QColor(128, 96, 60), QColor(150, 150, 156)};
// Light and dark are equal here, so the two-tone body gradient comes out flat grey.
const BodyLook kTwoToneLook{QColor(214, 214, 214), QColor(214, 214, 214), QColor(120, 120, 120), QColor(150, 150, 150)};
// In two-tone pictures every band gets this single grey instead of its row's paint.
const QColor kTwoToneBand(110, 110, 110);

// The body outline in picture coordinates: two wide end caps joined by a narrower
// middle, centred on the leads at y = 26.
QPainterPath body_path()
{
    QPainterPath left_cap;
    left_cap.addRoundedRect(QRectF(24, 1, 26, 50), 10, 10);
    QPainterPath right_cap;
    right_cap.addRoundedRect(QRectF(113, 1, 28, 50), 10, 10);
    QPainterPath middle;
    middle.addRect(QRectF(44, 6, 75, 40));
    // The caps overlap the middle (x 24–50 and 113–141 against 44–119). Merging and simplifying
    // gives one outline, so the final stroke follows only the outer edge.
    return left_cap.united(middle).united(right_cap).simplified();
}

// Draws the resistor in picture coordinates (176 × 56) scaled into the painter's
// current target, with the given bands on it.
void paint_resistor(QPainter& painter, const BodyLook& look, const std::vector<std::pair<QRect, QColor>>& bands)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.lead);
    // The lead bar runs the full 176 width, 3 high and centred on y = 26. It is drawn first so the
    // body hides its middle.
    painter.drawRect(QRectF(0, 24.5, 176, 3));

    const QPainterPath body = body_path();
    // Vertical gradient over the body's height 1..51: plain light colour for the top 35 percent,
    // then darkening towards the bottom.
    QLinearGradient shade(0, 1, 0, 51);
    shade.setColorAt(0, look.body_light);
    shade.setColorAt(0.35, look.body_light);
    shade.setColorAt(1, look.body_dark);
    painter.setBrush(shade);
    painter.drawPath(body);

    painter.save();
    // The clip keeps the tall end-cap bands (y 2..50) inside the rounded corners. save/restore
    // removes the clip before the outline is drawn.
    painter.setClipPath(body);
    for (const auto& [rect, colour] : bands)
        painter.fillRect(rect, colour);
    painter.restore();

    // The outline is stroked last so it lies over the band edges.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(look.outline, 1));
    painter.drawPath(body);
}

}  // namespace

QRect band_rect(int band, bool four_band)
{
    switch (band) {
    case 1: return {32, 2, 6, 48};
    case 2: return {52, 7, 6, 38};
    case 3: return {72, 7, 6, 38};
    // In four-band mode band 4 moves to x 73, the slot band 3 would use. Any band number other
    // than 1..4, including 5, falls to the wide right-cap rect.
    case 4: return {four_band ? 73 : 92, 7, 6, 38};
    default: return {122, 2, 8, 48};
    }
}

QPixmap resistor_body_picture()
{
    QPixmap picture(kResistorPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // An empty band list gives the bare body.
    paint_resistor(painter, kColouredLook, {});
    return picture;
}

QPixmap mode_button_picture(int band_count, bool coloured)
{
    const bool four_band = band_count == 4;
    // A 4.7K resistor: yellow, purple, (black,) red/brown, gold.
    const std::vector<ColourRow>& colours = colour_rows();
    std::vector<std::pair<QRect, QColor>> bands;
    const auto add = [&](int band, int colour_row) {
        bands.emplace_back(band_rect(band, four_band), coloured ? colours[colour_row].paint : kTwoToneBand);
    };
    add(1, kYellow);
    add(2, kPurple);
    if (!four_band)
        add(3, kBlack);
    add(4, four_band ? kRed : kBrown);
    add(5, kGold);

    QPixmap picture(kModeButtonPictureSize);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // Maps the 176 × 56 picture space onto 110 × 35 with a factor of 0.625 on both axes, so
    // paint_resistor's fixed coordinates need no change.
    painter.scale(qreal(kModeButtonPictureSize.width()) / kResistorPictureSize.width(),
                  qreal(kModeButtonPictureSize.height()) / kResistorPictureSize.height());
    paint_resistor(painter, coloured ? kColouredLook : kTwoToneLook, bands);
    return picture;
}

ColourBlock::ColourBlock(QWidget* parent, const QColor& colour, bool framed)
    : QWidget(parent), colour_(colour), framed_(framed)
{
}

void ColourBlock::set_colour(const QColor& colour)
{
    colour_ = colour;
    // update() schedules a repaint so the new colour appears.
    update();
}

void ColourBlock::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
    if (framed_) {
        painter.setPen(QColor(96, 96, 96));
        // Shrinking by one pixel keeps the 1-pixel pen's right and bottom edges inside the widget.
        // A 16 × 16 swatch is framed from 0 to 15.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
