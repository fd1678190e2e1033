#pragma once
// Resivo's own artwork, drawn in code: the resistor body behind the band widgets,
// the pictures of the two mode buttons, and the plain colour block that serves as
// a band or a swatch.

#include <QColor>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// Size of the resistor picture box; band positions are inside it.
inline constexpr QSize kResistorPictureSize(176, 56);

// Where band 1..5 sits inside the resistor picture (band 4 moves with the mode).
QRect band_rect(int band, bool four_band);

// The resistor body with its leads and no bands, the size of the picture box.
QPixmap resistor_body_picture();

// A mode button's picture: a resistor with four or five bands, in colour for the
// active mode, in two tones for the other.
QPixmap mode_button_picture(int band_count, bool coloured);
inline constexpr QSize kModeButtonPictureSize(110, 35);

// A rectangle of one colour, with an optional thin frame (the swatches have one so
// that White shows on the window's background).
class ColourBlock : public QWidget {
public:
    explicit ColourBlock(QWidget* parent, const QColor& colour = Qt::black, bool framed = false);
    void set_colour(const QColor& colour);
    QColor colour() const { return colour_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor colour_;
    bool framed_;
};
