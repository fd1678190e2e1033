/*
 * Runs random document operations against the shared database and reports after each one.
 * DriftWorker keeps a seeded generator and the documents it has saved so far; work calls step
 * until the count or the deadline is reached, and after each step it hands the step's description
 * to a callback that can stop the run. step picks a new save, a repeated save, an audit toggle or
 * a delete. run_stock_steps runs the worker in this process. run_stock_drift_worker adds a
 * stock-versus-books reading after every step and turns the worst reading into the exit code.
 */
#include "stock_drift_worker.h"

#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/document_routines.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"
#include "stock/stock_document.h"
#include "storage/database.h"

#include "app_frame/tests/support/shop/test_shop.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

void report(const QString& line)
{
    // Stdout goes to a pipe read by the parent test, so each line is flushed at once; otherwise
    // lines could still be in the buffer when the process ends.
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class DriftWorker {
public:
    DriftWorker(unsigned seed, const QString& run, bool alone) : rng_(seed), run_(run), alone_(alone) {}

    bool work(int operations, int seconds, const std::function<bool(const QString&)>& after)
    {
        const qint64 until = QDateTime::currentMSecsSinceEpoch() + qint64(seconds) * 1000;
        // With seconds above zero the deadline alone ends the loop and operations is ignored. With
        // seconds at zero, exactly operations steps run.
        for (int n = 0; seconds > 0 ? QDateTime::currentMSecsSinceEpoch() < until : n < operations; ++n) {
            // Cleared so that a step that returns early, such as one on an audited order, reports
            // an empty description instead of the previous step's.
            what_.clear();
            step();
            if (!after(what_))
                return false;
        }
        return true;
    }

private:
    // Gives a value in [0, n); n must be positive. step only picks an index when documents_ is not
    // empty, so n is never zero there.
    int pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    // Whole pieces mostly, now and then a fraction.
    QString quantity()
    {
        static const QString fractions[] = {QStringLiteral("2.5"), QStringLiteral("1.67"), QStringLiteral("0.33")};
        // pick(4) is nonzero three times in four, giving a whole quantity from 1 to 4. Otherwise
        // one of the three fractions is used, so rounding of fractional quantities gets exercised.
        return pick(4) ? QString::number(1 + pick(4)) : fractions[pick(3)];
    }
    // What the order booked for single stock rows (a reversal its rows could
    // not take whole).
    static bool books_row_remainders(const QString& order_id)
    {
        RecordSet rs;
        return rs.open(QStringLiteral("select 1 from djfygl where DJID=? and BZ like '%（配件%' limit 1"), {order_id})
               && rs.next();
    }

    void step()
    {
        // With no documents the action is always 0, a new save. Otherwise, of the seven actions,
        // 0–1 save new, 2–3 save again, 4–5 toggle the audit and 6 deletes.
        const int action = documents_.empty() ? 0 : pick(7);
        if (action <= 1)
            return save_new();
        const size_t i = static_cast<size_t>(pick(static_cast<int>(documents_.size())));
        Document& d = documents_[i];
        if (action == 2 || action == 3) {
            // Saved again: unchanged, or with another quantity.
            what_ = (action == 2 ? QStringLiteral("unchanged ") : QStringLiteral("changed "))
                    + (d.order ? QStringLiteral("order ") + d.order->order_id : QStringLiteral("goods ") + d.goods.id);
            // Only a lone copy can demand that an unchanged save moves nothing. Another copy's
            // commit between the two snapshots would change the figures without any fault.
            const bool unchanged = action == 2 && alone_;
            const RunningFigures before = unchanged ? snapshot_running_figures() : RunningFigures();
            const QString books = unchanged ? ledger() : QString();
            bool saved = false;
            if (d.order) {
                RepairOrderForm& form = *d.order;
                // Rereads the audit state and change stamp, which an earlier audit toggle has
                // moved, so this save starts from what is stored.
                reload(form);
                // An audited order is not saved again; the step ends with only its description.
                if (form.audit_state == QLatin1String("3"))
                    return;
                // A save refused (the staff holding too little to take a
                // quantity back, say) stores nothing: the form goes back to
                // what is stored, so that a later unchanged save is one.
                const RepairOrderForm stored = form;
                if (action == 3)
                    form.parts[0].cells.insert(QStringLiteral("SL"), quantity());
                saved = save_repair_order(form);
                if (!saved)
                    form = stored;
                // An order that booked what a row could not keep is saved
                // again at once with a remark alone: no row and no book moves.
                if (saved && action == 3 && alone_ && books_row_remainders(form.order_id)) {
                    reload(form);
                    const RunningFigures figures = snapshot_running_figures();
                    const QString books = ledger();
                    form.set_field("BZ", QStringLiteral("再存"));
                    if (save_repair_order(form)) {
                        QStringList moved = compare_running_figures(figures, snapshot_running_figures());
                        if (ledger() != books)
                            moved << QStringLiteral("ledger rows");
                        if (!moved.isEmpty()) {
                            what_ = QStringLiteral("unchanged save moved: ") + moved.join(QStringLiteral("; "))
                                    + QStringLiteral(" (remark on order ") + form.order_id + QLatin1Char(')');
                            return;
                        }
                    }
                    reload(form);
                }
            } else if (d.goods.state != QLatin1String("3")) {
                const StockDocument stored = d.goods;
                if (action == 3)
                    d.goods.lines[0].quantity = quantity();
                saved = save_stock_document(d.goods);
                if (!saved)
                    d.goods = stored;
            }
            if (saved && unchanged) {
                QStringList moved = compare_running_figures(before, snapshot_running_figures());
                if (ledger() != books)
                    moved << QStringLiteral("ledger rows");
                if (!moved.isEmpty())
                    what_ = QStringLiteral("unchanged save moved: ") + moved.join(QStringLiteral("; ")) + QStringLiteral(" (")
                            + what_ + QLatin1Char(')');
            }
        } else if (action == 4 || action == 5) {
            what_ = QStringLiteral("audit or cancel ") + (d.order ? d.order->order_id : d.goods.id);
            if (d.order) {
                // Reloaded before the toggle so the branch follows the stored state, and again
                // after so the stamp matches the new state.
                reload(*d.order);
                if (d.order->audit_state == QLatin1String("3"))
                    unaudit_repair_order(*d.order);
                else
                    audit_repair_order(*d.order);
                reload(*d.order);
            } else {
                // The local state flips only when the audit or cancel succeeds. The header reread
                // then replaces it with the stored state and stamp whenever that load succeeds.
                if (d.goods.state == QLatin1String("3") ? unaudit_stored_stock_document(d.goods.id)
                                                        : audit_stored_stock_document(d.goods.id))
                    d.goods.state = d.goods.state == QLatin1String("3") ? QStringLiteral("1") : QStringLiteral("3");
                StockDocument fresh;
                if (load_stock_document_header(d.goods.id, fresh)) {
                    d.goods.state = fresh.state;
                    d.goods.stamp = fresh.stamp;
                }
            }
        } else {
            const QString id = d.order ? d.order->order_id : d.goods.id;
            what_ = QStringLiteral("delete ") + id;
            // The document leaves documents_ only when the delete succeeds; a refused delete keeps
            // it for later steps.
            if (run_checked_transaction(QStringLiteral("wxsj"), QStringLiteral("数据删除出错啦！"),
                                        [&] { return delete_stored_document(id); }))
                documents_.erase(documents_.begin() + static_cast<long>(i));
        }
    }

    // Every ledger row, in an order of their own.
    static QString ledger()
    {
        RecordSet rs;
        QStringList rows;
        // Rows come sorted by their own text, so two readings of the same rows give the same
        // string and any added, removed or changed row makes them differ.
        if (rs.open(QStringLiteral("select DJID||' '||ZHID||' '||JE from djfygl order by 1")))
            while (rs.next())
                rows << rs.text(0);
        return rows.join(QLatin1Char(';'));
    }

    static void reload(RepairOrderForm& form)
    {
        // Marks the form as an edit of the stored order and takes its current fields as the loaded
        // ones. If the row is missing, the state and stamp keep their old values.
        form.mode = QStringLiteral("修改");
        RecordSet rs;
        if (rs.open(QStringLiteral("select SH,XGBJ from wxsj where ID=?"), {form.order_id}) && rs.next()) {
            form.audit_state = rs.text(0);
            form.stamp = rs.text(1).toLongLong();
        }
        form.loaded = form.fields;
    }

    void save_new()
    {
        const QString part = kDriftParts[pick(2)];
        const QString quantity = this->quantity();
        // Each of the two parts and each of the two warehouses is chosen half the time.
        const QString warehouse = pick(2) ? test_shop::kWarehouse : kDriftWarehouse;
        static const QString kinds[] = {QStringLiteral("2"),  QStringLiteral("33"), QStringLiteral("3"),
                                        QStringLiteral("34"), QStringLiteral("15"), QStringLiteral("16"),
                                        QStringLiteral("11"), QStringLiteral("10"), QStringLiteral("1"),
                                        QStringLiteral("13")};
        const QString kind = kinds[pick(10)];
        what_ = QStringLiteral("new of kind ") + kind;
        Document d;
        if (kind == test_shop::kRepairKind) {
            RepairOrderForm form = test_shop::repair_order(QStringLiteral("客户") + run_, part, quantity);
            form.set_field("KFID", warehouse);
            form.set_field("HJJE", QStringLiteral("150"));
            form.staff = {{test_shop::kStaff, QStringLiteral("李四"), QStringLiteral("10"), QStringLiteral("0")}};
            if (!save_repair_order(form))
                return;
            reload(form);
            d.order = std::make_shared<RepairOrderForm>(form);
        } else {
            static const QString prices[] = {QStringLiteral("0"), QStringLiteral("19.9"), QStringLiteral("25"),
                                             QStringLiteral("41.37"), QStringLiteral("33.333")};
            StockDocument doc = test_shop::goods_document(kind, part, quantity, prices[pick(5)]);
            doc.warehouse_id = warehouse;
            // Kind 13 takes the maker as counterparty, kind 11 the other warehouse (for example K2
            // when the document is in the shop's warehouse), and kinds 15 and 16 the staff member.
            if (kind == QLatin1String("13"))
                doc.counterparty_id = kDriftMaker;
            else if (kind == QLatin1String("11"))
                doc.counterparty_id = warehouse == kDriftWarehouse ? test_shop::kWarehouse : kDriftWarehouse;
            else if (kind == QLatin1String("15") || kind == QLatin1String("16"))
                doc.counterparty_id = test_shop::kStaff;
            // Half of kind 10 documents carry a negative quantity, so stock moves both ways
            // through the same kind.
            if (kind == QLatin1String("10") && pick(2))
                doc.lines[0].quantity = QStringLiteral("-") + quantity;
            // A refused save, for example for too little stock, adds nothing to documents_.
            if (!save_stock_document(doc))
                return;
            d.goods = doc;
        }
        documents_.push_back(d);
    }

    // A non-null order marks a repair order and goods is then unused. The shared pointer makes
    // copies of a Document share one form.
    struct Document {
        std::shared_ptr<RepairOrderForm> order;  // a repair order, else the goods document
        StockDocument goods;
    };
    std::mt19937 rng_;
    QString run_;
    bool alone_ = false;
    QString what_;
    std::vector<Document> documents_;
};

// What the stock rows hold beyond the books, read in one read transaction so
// that no other copy's commit falls between its queries. Rows hold cents and
// the books take the very cents a row moved: any difference is reported with
// the step before it.
double difference(const QString& what)
{
    // If BEGIN fails, nothing is read or reported and the step counts as a zero difference.
    if (!g_database.execute(QStringLiteral("BEGIN")))
        return 0;
    const double d = unexplained_stock_value_difference();
    g_database.execute(QStringLiteral("COMMIT"));
    // The test counts these "V " lines to check that readings were taken.
    report(QStringLiteral("V %1").arg(d, 0, 'f', 6));
    // Sums of cents: only the last bits of the floating sums may differ.
    if (std::fabs(d) < 0.001)
        return 0;
    // An "X " line keeps the step description, so a drift can be traced to the operation before
    // it.
    report(QStringLiteral("X %1 after %2").arg(d, 0, 'f', 6).arg(what));
    return d;
}

} // namespace

bool run_stock_steps(unsigned seed, const QString& run, int operations, int seconds, bool alone,
                     const std::function<bool(const QString& what)>& after)
{
    // Registration is finished before the first save, which may depend on it.
    finish_document_routine_registration();
    return DriftWorker(seed, run, alone).work(operations, seconds, after);
}

int run_stock_drift_worker(unsigned seed, const QString& run, int operations, int seconds)
{
    double worst = 0;
    // The callback always returns true, so every operation runs and worst keeps the largest
    // absolute difference seen.
    run_stock_steps(seed, run, operations, seconds, false, [&](const QString& what) {
        worst = std::max(worst, std::fabs(difference(what)));
        return true;
    });
    // Exit 5 when any reading reached 0.001; a rounding leftover such as 1e-9 counts as zero.
    report(QStringLiteral("W %1").arg(worst, 0, 'f', 6));
    // Not a cent apart, ever.
    return worst >= 0.001 ? 5 : 0;
}
