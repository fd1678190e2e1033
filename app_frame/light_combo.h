#pragma once

#include <QComboBox>
#include <QSize>
#include <QString>

// A combo box as wide as its minimum contents length asks (the sizing of
// QComboBox::AdjustToMinimumContentsLengthWithIcon), whose pop-up, the list
// view and its frame, is built only when first opened or asked for. Its
// items, current item, typed text and completion are there from the start as
// in any combo: what it leaves out is only a pop-up per box, built at once,
// in a form of a score of boxes most of which are never opened.
class LightCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LightCombo(bool editable, int minimum_contents_length, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    // The hints a combo of this font, style, kind and length gets with that
    // sizing (the same for every such combo: its items do not count).
    void take_hints() const;
    mutable QString hints_for_;
    mutable QSize hint_;
    mutable QSize minimum_hint_;
};
