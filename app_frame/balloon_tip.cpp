/*
 * Shows mark-up in a frameless balloon. place_and_show turns the mark-up into label rich text with
 * to_lines and to_html, measures it, spreads the lines over more columns when they are taller than
 * the free screen area, then sizes the frame and moves it fully onto that area. The label sits in
 * a scroll area whose bars appear only when even the column layout does not fit. show_text and
 * show_notice first switch the window kind through set_notice, which also adds or removes the
 * application-wide event filter, and only then place and show.
 */
#include "app_frame/balloon_tip.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int kMarginX = 8;
constexpr int kMarginY = 6;

QString escaped(QStringView text)
{
    // Blanks become &nbsp; so runs of spaces survive rich text's whitespace collapsing; this is
    // done after HTML escaping so the inserted ampersands are not escaped again.
    return text.toString().toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
}

} // namespace

// Starts as a pop-up, which matches notice_ starting false, so the first show_text changes no
// window flags.
BalloonTip::BalloonTip(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("BalloonTip { background: #ffffe1; border: 1px solid #808080; }"));
    label_ = new QLabel;
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Transparent so the frame's yellow background shows through the label.
    label_->setStyleSheet(QStringLiteral("background: transparent;"));
    // Only a balloon that even its columns cannot fit scrolls.
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidget(label_);
    // The label is stretched to the viewport, so the scroll area's fixed size decides the shown
    // area.
    scroll_->setWidgetResizable(true);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMarginX, kMarginY, kMarginX, kMarginY);
    layout->addWidget(scroll_);
    // Hidden before the signal, so a slot that shows the balloon again is not undone by a later
    // hide.
    connect(label_, &QLabel::linkActivated, this, [this](const QString& event) {
        hide();
        emit link_clicked(event);
    });
}

void BalloonTip::show_text(const QString& markup, const QPoint& global_pos, const QRect& within)
{
    set_notice(false);
    place_and_show(markup, global_pos, within);
}

void BalloonTip::show_notice(const QString& markup, const QPoint& global_pos, const QRect& within)
{
    set_notice(true);
    place_and_show(markup, global_pos, within);
}

void BalloonTip::set_notice(bool notice)
{
    // An unchanged kind returns at once, so the filter is never installed twice and a visible
    // balloon of the same kind is only re-placed.
    if (notice == notice_)
        return;
    notice_ = notice;
    // Hidden first so the window kind changes while the balloon is off screen.
    hide();
    // A pop-up grabs the mouse and the keyboard and eats the click that closes
    // it; a notice is a tool tip window that watches for that click instead.
    setWindowFlags(notice ? Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus
                          : Qt::Popup | Qt::FramelessWindowHint);
    // A notice appears without taking activation, so the keyboard stays with the field it was
    // shown for.
    setAttribute(Qt::WA_ShowWithoutActivating, notice);
    if (notice)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void BalloonTip::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Notices and empty or non-printable keys, such as Escape or arrows, get the frame's default
    // handling.
    if (notice_ || text.isEmpty() || !text.at(0).isPrint()) {
        QFrame::keyPressEvent(event);
        return;
    }
    // The QPointer is null if that widget was destroyed while the balloon was up; the key is then
    // dropped.
    const QPointer<QWidget> target = typed_into_;
    hide();
    if (target && target->isVisible()) {
        // A fresh key event with the same key, modifiers and text is sent synchronously to that
        // field.
        QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), text);
        QApplication::sendEvent(target, &typed);
    }
}

bool BalloonTip::eventFilter(QObject* watched, QEvent* event)
{
    // While a notice is up, any mouse or key press anywhere in the application hides it; the base
    // result is returned, so the event still reaches its target.
    if (notice_ && isVisible()
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
        hide();
    return QFrame::eventFilter(watched, event);
}

void BalloonTip::place_and_show(const QString& markup, const QPoint& global_pos, const QRect& within)
{
    // The field is recorded only when the balloon was hidden, so re-showing keeps the first one,
    // and focus inside the balloon itself is never recorded.
    if (!isVisible()) {
        QWidget* focus = QApplication::focusWidget();
        typed_into_ = focus && focus != this && !isAncestorOf(focus) ? focus : nullptr;
    }
    markup_ = markup;
    columns_ = 1;
    // markup_ and columns_ are already reset here, so after an empty text markup() is empty and
    // columns() is 1.
    if (markup.isEmpty()) {
        label_->clear();
        hide();
        return;
    }
    const QScreen* screen = QGuiApplication::screenAt(global_pos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Without any screen, a 4096-pixel square from the point stands in as the area.
    QRect area = screen ? screen->availableGeometry() : QRect(global_pos, QSize(4096, 4096));
    // A rectangle that does not overlap the area is ignored.
    if (within.isValid() && area.intersects(within))
        area = area.intersected(within);
    const int frame = 2 * frameWidth();
    // Room for the scroll area: e.g. a 1920-wide area with a 1-pixel frame leaves 1920 - 16 - 2 =
    // 1902.
    const QSize room(area.width() - 2 * kMarginX - frame, area.height() - 2 * kMarginY - frame);

    ensurePolished();  // the label measures its text in the font it is shown in
    const int lines = static_cast<int>(to_lines(markup).size());
    label_->setText(to_html(markup, 1));
    QSize content = label_->sizeHint();
    // Too tall: as many columns as the free height asks for.
    if (content.height() > room.height() && lines > 1) {
        // First guess is the rounded-up ratio of heights, capped at the line count: content 2500
        // and room 1000 give (2500 + 999) / 1000 = 3 columns. The loop adds one column at a time
        // until the text fits or every line has its own column.
        columns_ = std::min(lines, (content.height() + room.height() - 1) / std::max(1, room.height()));
        for (;; ++columns_) {
            label_->setText(to_html(markup, columns_));
            content = label_->sizeHint();
            if (content.height() <= room.height() || columns_ >= lines)
                break;
        }
    }
    const bool scrolls = content.width() > room.width() || content.height() > room.height();
    // When scrolling, the bar's width is added to both sides so the bars do not cover text; the
    // result is clipped to the room.
    const int bar = scrolls ? style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const QSize inner(std::min(content.width() + bar, room.width()), std::min(content.height() + bar, room.height()));
    scroll_->setFixedSize(inner);
    // The layout's minimum is still that of the last text: bring it up to date
    // first, or a short text keeps the size of a longer one.
    layout()->activate();
    resize(inner.width() + 2 * kMarginX + frame, inner.height() + 2 * kMarginY + frame);

    // Fully on the free area: moved left and up as far as needed.
    const int x = std::max(area.left(), std::min(global_pos.x(), area.right() + 1 - width()));
    const int y = std::max(area.top(), std::min(global_pos.y(), area.bottom() + 1 - height()));
    move(x, y);
    show();
}

QStringList BalloonTip::to_lines(const QString& markup)
{
    static const QRegularExpression tag(
        QStringLiteral("<(br|hr(?:\\s+color=([^>]*))?[^>]*|image[^>]*|a event=([^>]*)|/a)>"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList lines;
    QString line;
    bool in_break = false;   // inside a run of breaks and rules
    bool drawn_rule = false;  // that run holds a visible rule
    // Closes a pending run of breaks: the line is pushed unless it is empty with nothing before it
    // and no rule, so leading breaks add no empty line. A drawn rule follows the line as
    // kRuleLine.
    const auto end_run = [&] {
        if (!in_break)
            return;
        if (!line.isEmpty() || !lines.isEmpty() || drawn_rule)
            lines << line;
        if (drawn_rule)
            lines << kRuleLine;
        line.clear();
        in_break = drawn_rule = false;
    };
    qsizetype at = 0;
    // Empty text between adjacent tags does not close a run, so "a<br><br>b" gives just "a" and
    // "b".
    const auto plain = [&](QStringView text) {
        if (text.isEmpty())
            return;
        end_run();
        line += escaped(text);
    };
    for (auto it = tag.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plain(QStringView(markup).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("br")) {
            in_break = true;
        } else if (name.startsWith(QLatin1String("hr"))) {
            in_break = true;
            // Quotes are stripped and case ignored; a rule with no colour counts as drawn.
            const QString colour = m.captured(2).trimmed().remove(QLatin1Char('"')).toLower();
            if (colour != QLatin1String("white") && colour != QLatin1String("#ffffff"))
                drawn_rule = true;
        } else {
            // An image or link tag closes a run too, since it starts the next line's content.
            end_run();
            if (name.startsWith(QLatin1String("image")))
                line += QStringLiteral("&#9670;");
            else if (name == QLatin1String("/a"))
                line += QStringLiteral("</a>");
            else
                line += QStringLiteral("<a href=\"") + m.captured(3).toHtmlEscaped() + QStringLiteral("\">");
        }
    }
    plain(QStringView(markup).mid(at));
    // A trailing run ends the last line only when it holds a drawn rule; plain trailing breaks add
    // nothing.
    if (in_break && drawn_rule) {
        lines << line << kRuleLine;
        line.clear();
    }
    if (!line.isEmpty())
        lines << line;
    // A line that is only the tail of an empty first run carries nothing.
    while (!lines.isEmpty() && lines.first().isEmpty())
        lines.removeFirst();
    return lines;
}

QString BalloonTip::to_html(const QString& markup, int columns)
{
    const QStringList lines = to_lines(markup);
    // A lone line is returned without a table.
    if (lines.size() == 1 && lines.first() != kRuleLine)
        return lines.first();
    columns = std::clamp(columns, 1, std::max(1, static_cast<int>(lines.size())));
    const int rows = (static_cast<int>(lines.size()) + columns - 1) / columns;
    QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
    for (int r = 0; r < rows; ++r) {
        html += QStringLiteral("<tr>");
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                html += QStringLiteral("<td width=\"12\"></td>");
            const int i = c * rows + r;
            html += QStringLiteral("<td>") + (i < lines.size() ? lines[i] : QString()) + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}
