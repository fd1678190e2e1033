/*
 * Moves a label up one pixel per timer tick through a 20-pixel frame and rests it near the top.
 * Once the label has passed out of the top, it is placed at the bottom with the next text from
 * g_notice_queue, which is reloaded from table xx only when empty. A database state listener,
 * added in the constructor and removed in the destructor, keeps the timer running only while
 * g_database is open. The pointer entering the label stops the timer, and leaving it restarts the
 * timer after a short delay.
 */
#include "app_frame/notice_marquee.h"

#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QEvent>
#include <QLabel>

QStringList g_notice_queue;

namespace {
constexpr int kFrameHeight = 20;
constexpr int kLabelHeight = 16;
// At this y, scroll_notice_marquee switches to the hold interval.
constexpr int kHoldTop = 3;
constexpr int kStepMs = 20;
constexpr int kHoldMs = 4000;
constexpr int kResumeMs = 100;
} // namespace

bool notice_addressed_to(const QString& recipients, const QString& operator_id)
{
    // The split is on single blanks and needs an exact match: "7 12" names "12" but not "1".
    return recipients.split(QLatin1Char(' ')).contains(operator_id);
}

bool notice_read_by(const QString& read_marks, const QString& operator_id)
{
    const QString mark = operator_id + QStringLiteral("-@");
    // Every occurrence is checked, and a hit just after a digit is the tail of a longer ID. Marks
    // "112-@" with operator "12" hit at 1, which follows '1', so the notice counts as unread.
    for (qsizetype at = read_marks.indexOf(mark); at >= 0; at = read_marks.indexOf(mark, at + 1))
        if (at == 0 || !read_marks.at(at - 1).isDigit())
            return true;
    return false;
}

QStringList load_notice_texts(const QString& operator_id)
{
    QStringList texts;
    RecordSet rs;
    if (rs.open(QStringLiteral("select * from xx ORDER BY ID DESC "))) {
        while (rs.next())
            if (notice_addressed_to(rs.text(QStringLiteral("SYGID")), operator_id)
                && !notice_read_by(rs.text(QStringLiteral("YDBZ")), operator_id))
                texts << rs.text(QStringLiteral("MC"));
    } else {
        show_db_error(QString(), QStringLiteral("数据查询出错啦！"));
    }
    if (texts.isEmpty())
        texts << QString::fromUtf16(kDefaultNoticeBanner);
    return texts;
}

NoticeMarquee::NoticeMarquee(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("公告外形框"));
    setFixedHeight(kFrameHeight);
    setFrameShape(QFrame::NoFrame);
    // The frame paints its own background: a step of the text repaints the
    // frame alone, not the status bar and the window under it.
    setAutoFillBackground(true);
    label_ = new QLabel(QString::fromUtf16(kDefaultNoticeBanner), this);
    label_->setObjectName(QStringLiteral("标签1"));
    // The label starts at y 8 inside the 20-pixel frame, as wide as the frame.
    label_->setGeometry(0, 8, width(), kLabelHeight);
    label_->setMouseTracking(true);
    label_->installEventFilter(this);
    timer_.setObjectName(QStringLiteral("消息提示时钟"));
    connect(&timer_, &QTimer::timeout, this, &NoticeMarquee::scroll_notice_marquee);
    database_open_ = g_database.is_open();
    // database_open_ is updated before set_interval, so a close stops the timer and an open
    // restarts it at the step interval.
    database_listener_ = g_database.add_state_listener([this](bool open) {
        database_open_ = open;
        set_interval(open ? kStepMs : 0);
    });
    set_interval(kStepMs);
}

NoticeMarquee::~NoticeMarquee()
{
    g_database.remove_state_listener(database_listener_);
}

void NoticeMarquee::set_interval(int ms)
{
    // Nothing moves while the database is closed: the next text needs a query.
    if (ms == 0 || !database_open_)
        timer_.stop();
    else
        timer_.start(ms);
}

void NoticeMarquee::scroll_notice_marquee()
{
    // The interval set here is the wait before the next tick. At y 3 it sets 4000 ms and moves to
    // 2, so the text rests at y 2 for four seconds.
    set_interval(label_->y() == kHoldTop ? kHoldMs : kStepMs);
    label_->move(label_->x(), label_->y() - 1);
    // With a 16-pixel label, this is true once y reaches -17.
    if (label_->y() + label_->height() < 0) {
        label_->move(label_->x(), height());
        // The timer stays stopped while load_notice_texts may query or show an error box. The
        // restart at 782 does nothing while the database is closed.
        set_interval(0);
        if (g_notice_queue.isEmpty())
            g_notice_queue = load_notice_texts(g_operator_id);
        // load_notice_texts always returns at least the banner, so takeFirst has an element.
        label_->setText(g_notice_queue.takeFirst());
        set_interval(kStepMs);
    }
}

void NoticeMarquee::pause_marquee_on_hover(bool inside)
{
    // Leaving waits 100 ms for the first tick, and that tick sets the normal interval again.
    set_interval(inside ? 0 : kResumeMs);
}

bool NoticeMarquee::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_) {
        if (event->type() == QEvent::Enter)
            pause_marquee_on_hover(true);
        else if (event->type() == QEvent::Leave)
            pause_marquee_on_hover(false);
    }
    // Enter and Leave are only observed here, and the label still receives them.
    return QFrame::eventFilter(watched, event);
}

void NoticeMarquee::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Keeps the label as wide as the frame at its fixed height.
    label_->resize(width(), kLabelHeight);
}
