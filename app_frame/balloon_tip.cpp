#include "app_frame/balloon_tip.h"

#include <QLabel>
#include <QRegularExpression>
#include <QVBoxLayout>

BalloonTip::BalloonTip(QWidget* parent) : QFrame(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setFrameShape(QFrame::Box);
    setStyleSheet(QStringLiteral("BalloonTip { background: #ffffe1; border: 1px solid #808080; }"));
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(label_);
    connect(label_, &QLabel::linkActivated, this, [this](const QString& event) {
        hide();
        emit link_clicked(event);
    });
}

void BalloonTip::show_text(const QString& markup, const QPoint& global_pos)
{
    markup_ = markup;
    label_->setText(to_html(markup));
    if (markup.isEmpty()) {
        hide();
        return;
    }
    adjustSize();
    move(global_pos);
    show();
}

QString BalloonTip::to_html(const QString& markup)
{
    static const QRegularExpression tag(QStringLiteral("<(br|hr[^>]*|image[^>]*|a event=([^>]*)|/a)>"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString html;
    auto plain = [&html](QStringView text) {
        html += text.toString().toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
    };
    qsizetype at = 0;
    for (auto it = tag.globalMatch(markup); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        plain(QStringView(markup).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("br"))
            html += QStringLiteral("<br>");
        else if (name.startsWith(QLatin1String("hr")))
            html += QStringLiteral("<hr>");
        else if (name.startsWith(QLatin1String("image")))
            html += QStringLiteral("&#9670;");
        else if (name == QLatin1String("/a"))
            html += QStringLiteral("</a>");
        else
            html += QStringLiteral("<a href=\"") + m.captured(2).toHtmlEscaped() + QStringLiteral("\">");
    }
    plain(QStringView(markup).mid(at));
    return html;
}
