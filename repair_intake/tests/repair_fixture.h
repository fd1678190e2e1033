#pragma once
// A small shop for the repair order tests: a warehouse with stock, a
// repairman, a customer, a settlement partner, fee subjects, and a form of a
// new repair order filled as the counter fills it.

#include "app_frame/picker_dialog.h"
#include "app_frame/tests/support/test_support.h"
#include "repair_intake/repair_order_form.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// While it runs, every picker that opens as the modal window is answered
// once, by answer (which accepts or rejects it).
class PickerAnswers {
public:
    explicit PickerAnswers(std::function<void(PickerDialog*)> answer)
    {
        QObject::connect(&timer_, &QTimer::timeout, [answer = std::move(answer)] {
            auto* picker = qobject_cast<PickerDialog*>(QApplication::activeModalWidget());
            if (!picker || picker->property("answered").toBool())
                return;
            picker->setProperty("answered", true);
            answer(picker);
        });
        timer_.start(5);
    }
    void stop() { timer_.stop(); }

private:
    QTimer timer_;
};

class RepairTest : public KorvelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static const QString kWarehouse;  // kfsj "1"
    static const QString kRepairman;  // ygsj "2"
    static const QString kPartner;    // khsj "1", settles orders
    static const QString kAccount;    // kjkm "1", cash
    static const QString kSubjectA;   // kjkm "501", shared by every brand
    static const QString kSubjectB;   // kjkm "502", of brand "7"
    // The counter's rights on the repair order form.
    static const QString kOrderFormRights;

    // The session of an order form about to open at the counter: those rights,
    // the repair kind, no rework or caller hand-over pending.
    static void start_order_form_session();

    // A part with a code, name and stock (Qty at cost Price) in the warehouse.
    QString add_part(const QString& code, const QString& stock = QStringLiteral("10"),
                     const QString& cost = QStringLiteral("30"));
    // A new order as the form holds it after the counter typed it in.
    RepairOrderForm new_form() const;
    // A new order whose parts leave the warehouse with the repairman.
    RepairOrderForm parts_form() const;
    // Finished at the time, settled by the partner into the cash account.
    static void finish(RepairOrderForm& form, const QString& finish_time);
    static OrderPartRow part_row(const QString& part, const QString& code, const QString& quantity,
                                 const QString& price, const QString& state = QStringLiteral("已用"),
                                 bool old_part = false);
    // The form after a committed save, as the form reloads it for the next save.
    static void reopen(RepairOrderForm& form);
    // Answers CustomerConflictDialog with the given customer ID ("" = 新建);
    // counts how often it was opened.
    void answer_conflict_with(const QString& customer_id);
    int conflict_dialogs = 0;

    static QString value(const QString& sql, const QVariantList& params = {});
    static int count(const QString& sql, const QVariantList& params = {});
    static double number(const QString& sql, const QVariantList& params = {});
    static void exec(const QString& sql, const QVariantList& params = {});
    // Every row of the tables a save, an audit or a customer touches.
    static QString dump();
};

#define EXPECT_INVARIANTS_HOLD() EXPECT_EQ(check_posting_invariants(), QStringList())
