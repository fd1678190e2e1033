#pragma once
// ResistorWindow: Resivo's one window. Resting the pointer on a colour swatch shows
// what the colour means in its column; clicking it paints the band of that column
// and updates the value display (digits, decimal point and unit letter placed by the
// multiplier, as text) and the tolerance. Two buttons switch between four-band and
// five-band resistors.

#include "resistor/colour_code.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <initializer_list>
#include <utility>
#include <vector>

class ColourBlock;
class QLabel;
class QToolButton;

class ResistorWindow : public QWidget {
    Q_OBJECT
public:
    // The nine cells of the value display, left to right.
    enum class Cell { Prefix, Digit1, Separator1, Digit2, Separator2, Digit3, Suffix1, Suffix2, Tolerance };

    explicit ResistorWindow(QWidget* parent = nullptr);

    void set_four_band_mode();
    void set_five_band_mode();

    // The pointer rests on swatch `index` (of swatches()) / on the window's background.
    void hover_swatch(int index);
    void hover_background();
    // Left button pressed on swatch `index`.
    void click_swatch(int index);

    // ResistorMode: kFourBandMode or kFiveBandMode.
    const QString& resistor_mode() const { return resistor_mode_; }

    QString cell_text(Cell cell) const;
    // The value as it reads: the shown cells but the tolerance, left to right.
    QString displayed_value() const;
    // Band 1..5 of the resistor picture.
    QColor band_colour(int band) const;
    QWidget* band(int band) const;
    QLabel* value_cell(Cell cell) const;
    QLabel* hint_cell(SwatchColumn column) const;
    QWidget* swatch_widget(int index) const;
    QToolButton* four_band_button() const { return four_band_button_; }
    QToolButton* five_band_button() const { return five_band_button_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place_mode_controls(bool four_band);
    // Empties the value display but the tolerance and writes the mode's sample value.
    void show_sample_value(std::initializer_list<std::pair<Cell, QString>> sample);

    QString resistor_mode_;
    QLabel* background_ = nullptr;
    std::array<ColourBlock*, 5> bands_{};
    std::array<QLabel*, 9> cells_{};
    std::array<QLabel*, kColumnCount> hints_{};
    std::vector<ColourBlock*> swatch_widgets_;
    QToolButton* four_band_button_ = nullptr;
    QToolButton* five_band_button_ = nullptr;
};
