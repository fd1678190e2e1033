#pragma once
// A balloon pop-up with simple mark-up: line breaks "<br>", rules
// "<hr color=...>", images "<image index=N>" and links
// "<a event=" + event text + ">" + caption + "</a>". Clicking a link hands its
// event text to link_clicked and hides the balloon.
//
// Every run of breaks and rules ends one line; a rule drawn in a colour other
// than white shows as a line across, a white one (the kind list's separator)
// only separates. A balloon taller than the screen's free area lays its lines
// out in columns, and it is always moved fully onto that area.

#include <QFrame>
#include <QPointer>
#include <QStringList>

class QLabel;
class QScrollArea;

class BalloonTip : public QFrame {
    Q_OBJECT
public:
    explicit BalloonTip(QWidget* parent = nullptr);

    // Shows the text at a screen position (links to choose from: it takes the
    // mouse and the keyboard until one is chosen or it is clicked away); an
    // empty text hides the balloon.
    // Given a screen rectangle (a window's frame), the balloon is kept inside
    // it as well as on the screen's free area.
    void show_text(const QString& markup, const QPoint& global_pos, const QRect& within = QRect());
    // Shows a notice (a field left empty, a check's message): it takes neither the mouse nor the
    // keyboard, and the next click or key anywhere hides it and still goes
    // where it was aimed.
    void show_notice(const QString& markup, const QPoint& global_pos, const QRect& within = QRect());
    QString markup() const { return markup_; }
    QLabel* label() const { return label_; }
    // Columns of the lines as last shown.
    int columns() const { return columns_; }

    // The mark-up as the label's rich text, its lines laid out in that many
    // columns (filled top to bottom); every other character is shown as written
    // (blanks kept). A single line without rules comes back as that line.
    static QString to_html(const QString& markup, int columns = 1);
    // The lines of the mark-up as rich text; kRuleLine stands for a drawn rule.
    static QStringList to_lines(const QString& markup);
    static inline const QString kRuleLine = QStringLiteral("<hr>");

signals:
    void link_clicked(const QString& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A character typed while the balloon is up closes it and goes on to the
    // field that had the keyboard before it (a double-clicked cell takes it
    // as typing).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void set_notice(bool notice);
    void place_and_show(const QString& markup, const QPoint& global_pos, const QRect& within);

    QScrollArea* scroll_ = nullptr;
    QLabel* label_ = nullptr;
    QString markup_;
    QPointer<QWidget> typed_into_;
    int columns_ = 1;
    bool notice_ = false;
};
