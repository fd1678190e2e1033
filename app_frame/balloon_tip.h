#pragma once
// A balloon pop-up with simple mark-up: line breaks "<br>", rules
// "<hr color=...>", images "<image index=N>" and links
// "<a event=" + event text + ">" + caption + "</a>". Clicking a link hands its
// event text to link_clicked and hides the balloon.

#include <QFrame>

class QLabel;

class BalloonTip : public QFrame {
    Q_OBJECT
public:
    explicit BalloonTip(QWidget* parent = nullptr);

    // Shows the text at a screen position; an empty text hides the balloon.
    void show_text(const QString& markup, const QPoint& global_pos);
    QString markup() const { return markup_; }
    QLabel* label() const { return label_; }

    // The mark-up as the label's rich text; every other character is shown as
    // written (blanks kept).
    static QString to_html(const QString& markup);

signals:
    void link_clicked(const QString& event);

private:
    QLabel* label_ = nullptr;
    QString markup_;
};
