#include "documents/document_window_parts.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/prompt.h"
#include "documents/document_commands.h"
#include "documents/document_position.h"

#include <QCoreApplication>
#include <QLabel>
#include <QWidget>

QLabel* make_audit_stamp(QWidget* window, const QString& name)
{
    auto* stamp = new QLabel(window);
    stamp->setObjectName(name);
    stamp->setFixedSize(73, 31);
    stamp->setAlignment(Qt::AlignCenter);
    return stamp;
}

void show_audit_stamp(QLabel* stamp, bool audited)
{
    if (audited) {
        stamp->setText(QStringLiteral("审核"));
        stamp->setStyleSheet(
            QStringLiteral("color: red; border: 2px solid red; border-radius: 15px; font-weight: bold;"));
    } else {
        stamp->clear();
        stamp->setStyleSheet(QString());
    }
}

QLabel* make_document_cover(QWidget* window)
{
    auto* cover = new QLabel(window);
    cover->setObjectName(QStringLiteral("透明标签_关闭"));
    cover->hide();
    return cover;
}

void cover_document_window(QWidget* cover)
{
    cover->setGeometry(cover->parentWidget()->rect());
    cover->raise();
    cover->show();
}

void begin_document_save(QWidget* audit_box, QWidget* cover, QString& last_balloon)
{
    audit_box->setFocus();
    cover_document_window(cover);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    last_balloon.clear();
}

void show_empty_field_balloon(BalloonTip* balloon, QString& last_balloon, QWidget* field, const QPoint& at)
{
    last_balloon = QStringLiteral("此信息不能为空,请输入！");
    balloon->show_text(last_balloon, at);
    field->setFocus();
}

void run_document_navigation(int index, DocumentCommands& commands, const DocumentPlace& place, QWidget* window,
                             const std::function<void(const QString&)>& load)
{
    switch (index) {
    case 1:
        commands.start_new_document();
        break;
    case 3:
    case 4: {
        DocumentPlace next = place;
        if (index == 3 && next.position - 1 < 0) {
            show_message(QStringLiteral("无记录了！"));
            break;
        }
        if (next.step(index == 3 ? DocumentStep::Previous : DocumentStep::Next))
            load(next.document_id);
        break;
    }
    case 23:
        window->close();
        break;
    default:
        break;
    }
}
