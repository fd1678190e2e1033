/*
 * Builds two shared controls: a calendar-popup date box that shows yyyy-MM-dd, and a combo box
 * that runs a caller-given callback to refill its items just before each popup opens.
 */
#include "repair_service/repair_service_ui.h"

#include <QComboBox>
#include <QDateEdit>

namespace {

class RefillingCombo : public QComboBox {
public:
    RefillingCombo(QWidget* parent, std::function<void(QComboBox*)> refill)
        : QComboBox(parent), refill_(std::move(refill))
    {
    }
    void showPopup() override
    {
        // An empty callback is skipped, so the popup opens with whatever items the combo already
        // holds.
        if (refill_)
            refill_(this);
        QComboBox::showPopup();
    }

private:
    std::function<void(QComboBox*)> refill_;
};

} // namespace

QDateEdit* make_service_date_box(QWidget* parent, const QString& name)
{
    auto* box = new QDateEdit(parent);
    box->setObjectName(name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return box;
}

QComboBox* make_refilling_combo(QWidget* parent, std::function<void(QComboBox*)> refill)
{
    return new RefillingCombo(parent, std::move(refill));
}
