#include "repair_intake/ready_order_form.h"

#include "app_frame/module_registry.h"
#include "repair_intake/repair_order_window.h"
#include "storage/event_turn.h"

#include <QPointer>
#include <QTimer>

namespace {

// Builds the form a piece a turn, then readies it for its first frame a step
// a turn; lives as long as the main window it was made for.
class ReadyOrderForm : public QObject {
public:
    explicit ReadyOrderForm(QObject* main_window) : QObject(main_window)
    {
        step_.setObjectName(QStringLiteral("时钟_备好工单窗口"));
        step_.setSingleShot(true);
        connect(&step_, &QTimer::timeout, this, [this] { step(); });
        // Once the main window's first frames are painted: the login has
        // ended by then, and the clerk's first click comes later still.
        step_.start(kFirstStepMs);
    }

    ~ReadyOrderForm() override { delete form_.data(); }

    RepairOrderWindow* take()
    {
        RepairOrderWindow* form = form_;
        if (!form)
            return nullptr;
        form_ = nullptr;
        step_.stop();
        turn_.stop();
        // The next one is built once this one has closed.
        connect(form, &QObject::destroyed, this, [this] { step_.start(0); });
        return form;
    }

private:
    static constexpr int kFirstStepMs = 300;

    void step()
    {
        if (!turn_.takes_turn()) {
            step_.start(0);
            return;
        }
        if (!form_)
            form_ = new RepairOrderWindow(RepairOrderWindow::BuiltAhead{});
        bool more = true;
        if (!form_->whole())
            form_->build_next_piece();
        else
            more = form_->warm_up_next_step();
        if (more)
            step_.start(0);
        else
            turn_.stop();
    }

    QTimer step_{this};
    TurnTaker turn_;
    QPointer<RepairOrderWindow> form_;
};

QPointer<ReadyOrderForm>& keeper()
{
    static QPointer<ReadyOrderForm> kept;
    return kept;
}

} // namespace

void keep_an_order_form_ready()
{
    when_main_window_built([](QWidget* main_window) {
        if (!keeper() || keeper()->parent() != main_window)
            keeper() = new ReadyOrderForm(main_window);
    });
}

RepairOrderWindow* take_ready_order_form()
{
    return keeper() ? keeper()->take() : nullptr;
}
