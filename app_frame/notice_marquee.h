#pragma once
// The notice marquee at the bottom of the main window: the notices of table xx
// addressed to the logged-in operator and not yet read by him rise one after the
// other through a small frame, each held for four seconds; without notices a
// fixed banner runs. The pointer resting on the text stops it.

#include <QFrame>
#include <QStringList>
#include <QTimer>

class QLabel;

inline constexpr const char16_t* kDefaultNoticeBanner = u"  ◆◆ Ombrin软件之《Dovrin》 ◆◆";

// The notices still to be shown, front first; kept for the whole run.
extern QStringList g_notice_queue;

// True when the recipients text (operator IDs parted by blanks) names the operator.
bool notice_addressed_to(const QString& recipients, const QString& operator_id);
// True when the read marks hold the mark of the operator (ID + "-@"). A mark
// counts only as a whole ID: the mark of operator 112 is not the mark of 12.
bool notice_read_by(const QString& read_marks, const QString& operator_id);
// The texts of a reload, newest first: the notices addressed to the operator
// and unread by him, or the default banner when there is none. A failed query
// shows the database error box and gives the banner.
QStringList load_notice_texts(const QString& operator_id);

class NoticeMarquee : public QFrame {
    Q_OBJECT
public:
    // Runs while the system database is open: it stops before the connection
    // closes and starts again when it opens.
    explicit NoticeMarquee(QWidget* parent = nullptr);
    ~NoticeMarquee() override;

    // 消息提示时钟: one step of the text.
    void scroll_notice_marquee();
    // The pointer entered (true) or left (false) the text.
    void pause_marquee_on_hover(bool inside);

    QLabel* label() const { return label_; }
    QTimer* timer() { return &timer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The platform's interval: 0 stops the timer.
    void set_interval(int ms);

    QLabel* label_ = nullptr;
    QTimer timer_;
    bool database_open_ = false;
    int database_listener_ = 0;
};
