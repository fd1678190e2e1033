/*
 * Builds and caches a large, repeatable shop database for the benchmarks, and opens sessions on
 * it. large_shop_database names the cache file after a hash of the shipped schema, the generator
 * version string and the scale. When no such file exists, it copies the shipped database and fills
 * it through Generator in one transaction, with the wxsj_cx and wxsj_rhz triggers dropped; it then
 * fills the quick-search index and day sums in bulk, restores the triggers and renames the file
 * into place. Generator's steps run in a fixed order, and each reads rows that earlier steps
 * wrote. open_large_shop then points the session globals at the cache, opened read-only, or at a
 * writable copy of it.
 */
#include "bench/large_shop.h"

#include "app_frame/session.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace {

// Changes whenever the generated data changes, so an old cache is not reused.
constexpr const char* kGeneratorVersion = "large-shop-7";
// The fixed seed of rng_: with the same sizes and the same standard library, every build draws the
// same names, prices, states and quantities, so a cached file can stand for any later build with
// the same key.
constexpr unsigned kSeed = 20260301;

void complain(const QString& text)
{
    std::fprintf(stderr, "large shop database: %s\n", qPrintable(text));
}

// One prepared insert, run once per row.
class Insert {
public:
    // One "?" is built per column, so three columns give "insert into kfsj (BH,MC,XS) values
    // (?,?,?)". A failed prepare is reported here and leaves stmt_ null, so every later row()
    // returns false without touching SQLite.
    Insert(Connection& db, const QString& table, const QStringList& columns) : db_(db)
    {
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        stmt_ = db.prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(QLatin1Char(',')), marks),
                           {});
        if (!stmt_)
            complain(table + QStringLiteral(": ") + db.last_error());
    }
    // Finalizing a null statement does nothing in SQLite, so a failed prepare needs no check here.
    ~Insert() { sqlite3_finalize(stmt_); }
    // Not copyable, because two copies would both finalize the same statement.
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // Binds values by position, the first to parameter 1, so their order must match the column
    // list given to the constructor.
    bool row(const QVariantList& values)
    {
        if (!stmt_)
            return false;
        for (int i = 0; i < values.size(); ++i)
            bind_value(stmt_, i + 1, values[i]);
        const int rc = sqlite3_step(stmt_);
        // Reset happens before the result is checked, so the statement is ready for the next row
        // even after a failure. Reset keeps the old bindings, so a shorter values list would leave
        // the later parameters at the previous row's values.
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) {
            db_.take_error();
            complain(db_.last_error());
        }
        return rc == SQLITE_DONE;
    }

private:
    // Held by reference, so the connection must outlive the Insert.
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Fills a copied shop through db_ and remembers the IDs it creates (staff, warehouses, partners,
// parts), so that later steps can point their rows at them.
class Generator {
public:
    explicit Generator(Connection& db) : db_(db), rng_(kSeed) {}

    // The steps run left to right and stop at the first that returns false. The order carries
    // data: orders and documents draw from the lists the first four steps fill.
    // factory_settlements sets JSBH before order_postings and settlements, both of which skip
    // orders that have JSBH. running_totals reads every line and ledger row, so it comes last.
    bool run(const LargeShopSize& size)
    {
        return staff(size.staff) && warehouses(size.warehouses) && partners(size.partners)
               && parts(size.parts) && repair_orders(size.repair_orders) && opening_stock()
               && goods_documents(size) && factory_settlements() && order_postings() && settlements()
               && payroll_months() && running_totals();
    }

private:
    // Inclusive at both ends: pick(0, 3) yields 0, 1, 2 or 3, so pick(0, 3) == 0 is one draw in
    // four.
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }

    // The index is drawn over the whole list, so the list must not be empty.
    QString pick_of(const QStringList& list) { return list[pick(0, static_cast<int>(list.size()) - 1)]; }

    QString person_name()
    {
        // Splitting on an empty separator cuts the text into single characters; SkipEmptyParts
        // drops the empty pieces at both ends.
        static const QStringList family = QString::fromUtf8("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐").split(QString(), Qt::SkipEmptyParts);
        static const QStringList given = QString::fromUtf8("伟芳娜敏静丽强磊军洋勇艳杰涛明超秀霞平刚桂英华").split(QString(), Qt::SkipEmptyParts);
        // A family name plus one given character, with a second one on half the draws, so names
        // have two or three characters.
        QString n = pick_of(family) + pick_of(given);
        if (pick(0, 1))
            n += pick_of(given);
        return n;
    }

    // The nine drawn digits never start with zero, so every number is "13" followed by nine
    // digits, eleven in all.
    QString phone() { return QStringLiteral("13%1").arg(pick(100000000, 999999999)); }

    QString address()
    {
        static const QStringList roads{QStringLiteral("中山路"), QStringLiteral("人民路"), QStringLiteral("解放路"),
                                       QStringLiteral("建设路"), QStringLiteral("和平街"), QStringLiteral("新华街")};
        return QStringLiteral("上海市") + pick_of(roads) + QString::number(pick(1, 999)) + QStringLiteral("号");
    }

    bool staff(int n)
    {
        Insert ins(db_, QStringLiteral("ygsj"), {"BH", "MC", "CZY", "QXZID", "XS", "XT", "MM", "QX"});
        for (int i = 1; i <= n; ++i) {
            // The index suffix keeps staff names unique even when two draws give the same name.
            const QString name = person_name() + QString::number(i);
            // Numbers are zero-padded to three digits: member 7 is Y007, and member 1234 is Y1234
            // because the width is only a minimum.
            if (!ins.row({QStringLiteral("Y%1").arg(i, 3, 10, QLatin1Char('0')), name, QStringLiteral("假"),
                          QStringLiteral("真"), QStringLiteral("假"), QString(), QString(), QString()}))
                return false;
            // last_insert_id gives the ID SQLite assigned; it is kept with the name for the orders
            // and documents that name a clerk or repairman.
            staff_ << QPair<qint64, QString>(db_.last_insert_id(), name);
        }
        return true;
    }

    bool warehouses(int n)
    {
        Insert ins(db_, QStringLiteral("kfsj"), {"BH", "MC", "XS"});
        for (int i = 1; i <= n; ++i) {
            // Warehouse numbers are padded to two digits (01, 02, …), and names carry the same
            // index.
            if (!ins.row({QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("仓库%1").arg(i), QStringLiteral("假")}))
                return false;
            warehouses_ << db_.last_insert_id();
        }
        return true;
    }

    bool partners(int n)
    {
        Insert ins(db_, QStringLiteral("khsj"),
                   {"BH", "MC", "LBMC", "DWLX", "LXR", "GDDH", "YDDH", "LXDZ", "YE", "XS", "LBBM"});
        for (int i = 1; i <= n; ++i) {
            const QString name = person_name();
            // The same drawn name fills the partner and its contact person. Numbers run K000001
            // onward. YE starts at 0 and is set later by running_totals from the ledger.
            if (!ins.row({QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')), name, QStringLiteral("个人客户"),
                          QStringLiteral("客户"), name, QStringLiteral("021-%1").arg(pick(50000000, 69999999)), phone(),
                          address(), 0.0, QStringLiteral("假"), QStringLiteral("00000001#")}))
                return false;
            partners_ << QPair<qint64, QString>(db_.last_insert_id(), name);
        }
        return true;
    }

    bool parts(int n)
    {
        static const QStringList kinds{QStringLiteral("压缩机"), QStringLiteral("电容"), QStringLiteral("电机"),
                                       QStringLiteral("主板"), QStringLiteral("温控器"), QStringLiteral("加热管"),
                                       QStringLiteral("遥控器"), QStringLiteral("门封条")};
        Insert ins(db_, QStringLiteral("pjsj"),
                   {"BH", "PJCB", "MC", "XH", "GG", "JLDW", "JHJ", "WXJ", "XSJ", "PJFL", "XS", "LBBM"});
        for (int i = 1; i <= n; ++i) {
            // The cost lies between 1.00 and 500.00, in whole cents. For example, a cost of 12.34
            // gives a repair price of round(1851.0)/100 = 18.51 and a sale price of
            // round(1604.2)/100 = 16.04.
            const double cost = pick(100, 50000) / 100.0;
            // Prices in whole cents, as the part editor stores them.
            const double repair_price = std::round(cost * 150) / 100, sale_price = std::round(cost * 130) / 100;
            if (!ins.row({QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("ZY%1").arg(i),
                          pick_of(kinds) + QString::number(i), QStringLiteral("X-%1").arg(pick(100, 999)),
                          QStringLiteral("%1W").arg(pick(10, 3000)), QStringLiteral("个"), cost, repair_price, sale_price,
                          QStringLiteral("新件"), QStringLiteral("假"), QStringLiteral("00000001#")}))
                return false;
            // Only the ID and repair price are kept. Later steps derive the cost back as the
            // repair price divided by 1.5, rounded to cents: 18.51 gives 12.34.
            parts_ << QPair<qint64, double>(db_.last_insert_id(), repair_price);
        }
        return true;
    }

    bool repair_orders(int n)
    {
        static const QStringList brands{QStringLiteral("海尔"), QStringLiteral("美的"), QStringLiteral("格力"),
                                        QStringLiteral("西门子"), QStringLiteral("松下"), QStringLiteral("长虹")};
        static const QStringList categories{QStringLiteral("空调"), QStringLiteral("冰箱"), QStringLiteral("洗衣机"),
                                            QStringLiteral("热水器"), QStringLiteral("电视")};
        static const QStringList faults{QStringLiteral("不制冷"), QStringLiteral("不开机"), QStringLiteral("漏水"),
                                        QStringLiteral("噪音大"), QStringLiteral("不加热"), QStringLiteral("显示故障")};
        Insert order(db_, QStringLiteral("wxsj"),
                     {"ID", "BH", "KID", "RQ", "ZDYG", "ZDRQ", "SH", "YGID", "DWID", "JSDWID", "KHXM", "KHLX",
                      "GDDH", "YDDH", "LXDZ", "XXLY", "DJLX", "DQPP", "DQLB", "DQXH", "JH1", "BX", "BXGZ", "HHZT",
                      "PGRQ", "WGRQ", "QJRQ", "JCF", "CLF", "QTF", "HJJE", "BCJS", "WXYID", "WXYXM", "KFID", "BZ"});
        // Line rows are tied to their order by DJID, which is given the same index as the order's
        // ID.
        Insert line(db_, QStringLiteral("wxmx"),
                    {"DJID", "RQ", "BH", "DWID", "KFID", "PJID", "SH", "KID", "SL", "XSL", "DJ", "JE", "CBDJ", "ZT", "JJRK"});
        // The states of the shipped ztk rows (waiting, in repair, finished,
        // handed back, cancelled), so that a state filter selects real orders.
        QStringList states;
        {
            // The RecordSet lives in its own block, so it is gone before the inserts below start.
            RecordSet rs(db_);
            if (rs.open(QStringLiteral("select MC from ztk where MC<>'' order by ID")))
                while (rs.next())
                    states << rs.text(0);
        }
        // Any count other than five falls back to kLargeShopStates; the draws below index states
        // from 0 to 4.
        if (states.size() != 5) {
            states.clear();
            for (const char* name : kLargeShopStates)
                states << QString::fromUtf8(name);
        }
        // Six years of a busy shop, one order every few minutes of opening time.
        const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
        // span and span * (i - 1) are computed in 64 bits, so six years of seconds times the order
        // count does not overflow.
        const qint64 span = first.secsTo(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        const auto stamp = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
        const QString business = QStringLiteral("2026-01-01");
        for (int i = 1; i <= n; ++i) {
            // Intakes spread evenly by index. Order 1 falls at the first instant and order n at
            // span*(n-1)/n, one step before the end.
            const QDateTime intake = first.addSecs(span * (i - 1) / n);
            // The newest orders are still open, enough for a batch settlement to take.
            const bool recent = i > n - 2000;
            // An index into states. The last 2000 orders draw 0 to 2, the open states; older
            // orders get 4 on one draw in twenty and 3 otherwise. The audit flag SH is therefore
            // "3" only for state 3, and only state 3 gets a pick-up time.
            const int state = recent ? pick(0, 2) : (pick(0, 19) == 0 ? 4 : 3);
            // Finished 2 to 120 whole hours after intake, and picked up 1 to 72 hours after that.
            const QDateTime finished = intake.addSecs(pick(2, 120) * 3600);
            const QDateTime picked = finished.addSecs(pick(1, 72) * 3600);
            const auto& customer = partners_[pick(0, static_cast<int>(partners_.size()) - 1)];
            const auto& repairman = staff_[pick(0, static_cast<int>(staff_.size()) - 1)];
            const qint64 warehouse = warehouses_[pick(0, static_cast<int>(warehouses_.size()) - 1)];
            const QString audit = state == 3 ? QStringLiteral("3") : QStringLiteral("2");
            // The number carries the intake day and the padded index; order 42 ends in -000042.
            const QString number = QStringLiteral("WX") + intake.toString(QStringLiteral("yyyyMMdd"))
                                   + QStringLiteral("-%1").arg(i, 6, 10, QLatin1Char('0'));
            // Zero to three stock lines; an order with none has a material total of 0.
            const int lines = pick(0, 3);
            double materials = 0;
            for (int k = 0; k < lines; ++k) {
                const auto& part = parts_[pick(0, static_cast<int>(parts_.size()) - 1)];
                const int quantity = pick(1, 2);
                materials += quantity * part.second;
                // SL is the negated quantity because parts leave stock. CBDJ is the repair price
                // over 1.5, in cents. Orders in state 3 or above mark their lines 已确认 and the rest
                // 已用; neither is '待用', so every line counts toward stock and cost later.
                if (!line.row({i, stamp(intake), number, customer.first, warehouse, part.first, audit, QStringLiteral("1"),
                               -quantity, 0, part.second, quantity * part.second, std::round(part.second / 1.5 * 100) / 100,
                               state >= 3 ? QStringLiteral("已确认") : QStringLiteral("已用"), QStringLiteral("假")}))
                    return false;
            }
            // The check fee is 0 to 50 in tens, and the other fee is 0 to 15 in fives.
            const double check = pick(0, 5) * 10.0;
            const double other = pick(0, 3) * 5.0;
            // Only states 2 and 3 get a finish time; states 0, 1 and 4 leave WGRQ empty.
            const QString done = state >= 2 && state != 4 ? stamp(finished) : QString();
            // HJJE is the sum of the three fees. This step writes no ledger rows for the order;
            // order_postings adds them in bulk later.
            if (!order.row({i, number, QStringLiteral("1"), stamp(intake), QStringLiteral("系统管理员"), business, audit,
                            repairman.first, customer.first, customer.first, customer.second, QStringLiteral("上门"),
                            QString(), phone(), address(), QStringLiteral("老客户"), QStringLiteral("维修"),
                            pick_of(brands), pick_of(categories), QStringLiteral("KF-%1").arg(pick(100, 999)),
                            QStringLiteral("SN%1").arg(pick(10000000, 99999999)),
                            pick(0, 1) ? QStringLiteral("保内") : QStringLiteral("过保"), pick_of(faults),
                            states[state], stamp(intake.addSecs(3600)), done,
                            state == 3 ? stamp(picked) : QString(), check, materials, other, check + materials + other,
                            // One in five is handed back unpaid and settled later by a receipt.
                            state == 3 && pick(0, 4) != 0 ? check + materials + other : 0.0, repairman.first,
                            repairman.second, warehouse,
                            QString()}))
                return false;
        }
        // Order IDs were given explicitly as 1 to n, so goods_documents continues numbering after
        // n.
        next_document_id_ = n;
        return true;
    }

    // Opening stock of 100 for every part in every generated warehouse.
    bool opening_stock()
    {
        // Only the generated warehouses get stock, and their IDs go straight into the SQL:
        // warehouses 3 and 4 give "k.ID in (3,4)". Each part's opening unit price is its JHJ, the
        // cost column.
        QStringList ids;
        for (qint64 w : warehouses_)
            ids << QString::number(w);
        return db_.execute(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ, RQ) select p.ID, k.ID, 100, 0, p.JHJ, "
                                          "'2019-12-31' from pjsj p, kfsj k where k.ID in (%1)")
                               .arg(ids.join(QLatin1Char(','))));
    }

    // Six years of purchases, sales and transfers between the warehouses, each
    // audited: headers, lines and the ledger rows their audit posts.
    bool goods_documents(const LargeShopSize& size)
    {
        Insert header(db_, QStringLiteral("wxsj"),
                      {"ID", "BH", "KID", "RQ", "ZDYG", "ZDRQ", "SH", "SHYG", "SHRQ", "YGID", "DWID", "JSDWID", "KFID",
                       "ZHID", "HJJE", "BCJS", "YHJE", "BZ"});
        Insert line(db_, QStringLiteral("wxmx"),
                    {"DJID", "RQ", "BH", "DWID", "TDWID", "KFID", "PJID", "SH", "KID", "SL", "DJ", "JE", "CBDJ", "ZT"});
        Insert ledger(db_, QStringLiteral("djfygl"), {"DJID", "ZHID", "DWID", "YGID", "KFID", "KID", "RQ", "BZ", "JE"});
        Insert settled(db_, QStringLiteral("sfkmx"), {"DJID", "RQ", "JE", "SFKDID", "DWID", "SFKDKID", "TYPE", "KID"});
        // Document counts scale with the order count. At half the orders there are 15000
        // purchases, 30000 sales and 4000 transfers, and each count stays at least 1.
        const double scale = size.repair_orders / 200000.0;
        const int purchases = std::max(1, static_cast<int>(30000 * scale)), sales = std::max(1, static_cast<int>(60000 * scale)),
                  transfers = std::max(1, static_cast<int>(8000 * scale));
        const int total = purchases + sales + transfers;
        const QDateTime first(QDate(2020, 1, 1), QTime(9, 0));
        const qint64 span = first.secsTo(QDateTime(QDate(2026, 1, 1), QTime(9, 0)));
        const QString business = QStringLiteral("2026-01-01");
        const QString cash = QStringLiteral("1");
        // Suppliers are the first partners; customers of sales any partner.
        const int suppliers = std::min(200, static_cast<int>(partners_.size()));
        qint64 id = next_document_id_;
        int done[3] = {0, 0, 0};
        for (int i = 0; i < total; ++i) {
            // The three families interleaved in time.
            int family = pick(0, total - 1 - i);
            // The family is drawn without replacement from what remains of each. With 30000, 60000
            // and 8000 left, a pick below 30000 is a purchase, below 90000 a sale, and anything
            // else a transfer. Each family therefore ends exactly at its count, and the three stay
            // mixed across the whole span.
            family = family < purchases - done[0] ? 0 : family < purchases - done[0] + sales - done[1] ? 1 : 2;
            ++done[family];
            // Documents spread evenly in time by their position i, whatever their family.
            const QDateTime when = first.addSecs(span * i / total);
            const QString date = when.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
            // Purchases are KID 2, sales 3 and transfers 11, numbered with the prefixes JH, XS and
            // DB.
            const QString kind = family == 0 ? QStringLiteral("2") : family == 1 ? QStringLiteral("3") : QStringLiteral("11");
            const QString number = (family == 0 ? QStringLiteral("JH") : family == 1 ? QStringLiteral("XS") : QStringLiteral("DB"))
                                   + when.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("-%1").arg(i, 6, 10, QLatin1Char('0'));
            const auto& partner = family == 0 ? partners_[pick(0, suppliers - 1)]
                                              : partners_[pick(0, static_cast<int>(partners_.size()) - 1)];
            const qint64 from = warehouses_[pick(0, static_cast<int>(warehouses_.size()) - 1)];
            qint64 to = from;
            // A transfer redraws its target until it differs from the source. With a single
            // warehouse the loop never runs, and the transfer stays inside that warehouse.
            while (family == 2 && warehouses_.size() > 1 && to == from)
                to = warehouses_[pick(0, static_cast<int>(warehouses_.size()) - 1)];
            const auto& clerk = staff_[pick(0, static_cast<int>(staff_.size()) - 1)];
            // Lines per document: 10 for a purchase, 8 for a sale and 6 for a transfer.
            const int lines = family == 0 ? 10 : family == 1 ? 8 : 6;
            double due = 0, cost = 0;
            // Each document takes the next ID after the last one given.
            ++id;
            const QString doc = QString::number(id);
            for (int k = 0; k < lines; ++k) {
                const auto& part = parts_[pick(0, static_cast<int>(parts_.size()) - 1)];
                const double unit_cost = std::round(part.second / 1.5 * 100) / 100;
                // Purchases buy 5 to 20 at cost, sales sell 1 to 3 at 1.3 times cost, and
                // transfers move 1 to 3 at cost. For example, a part costing 12.34 sold twice has
                // a price of 16.04, an amount of 32.08 and a cost of 24.68.
                const int quantity = family == 0 ? pick(5, 20) : pick(1, 3);
                const double price = family == 1 ? std::round(unit_cost * 130) / 100 : unit_cost;
                const double amount = quantity * price;
                due += amount;
                cost += quantity * unit_cost;
                // Stock goes in (positive SL and JE) on purchases and out on sales and on the
                // sending side of a transfer.
                const int sign = family == 0 ? 1 : -1;
                const qint64 party = family == 2 ? to : partner.first;
                if (!line.row({doc, date, number, party, party, from, part.first, QStringLiteral("3"), kind,
                               sign * quantity, price, sign * amount, unit_cost, QString()}))
                    return false;
                // A transfer writes a second, positive line for the receiving warehouse with ZT
                // set to DB. The pair cancels in total stock but moves it between warehouses.
                if (family == 2
                    && !line.row({doc, date, number, party, party, to, part.first, QStringLiteral("3"),
                                  kind, quantity, price, amount, unit_cost, QStringLiteral("DB")}))
                    return false;
            }
            // Totals are rounded to cents once, after summing the unrounded line amounts.
            due = std::round(due * 100) / 100;
            cost = std::round(cost * 100) / 100;
            // Most are paid at once; some stay open on the partner's balance.
            const double paid = family == 2 || pick(0, 3) == 0 ? 0 : due;
            // A transfer's counterparty is the receiving warehouse.
            const qint64 party = family == 2 ? to : partner.first;
            // Every header is audited (SH "3") by its clerk on the business date. A transfer's
            // HJJE is 0, and it writes no ledger or settlement rows.
            if (!header.row({id, number, kind, date, clerk.second, business, QStringLiteral("3"), clerk.second, business,
                             clerk.first, party, party, from, cash, family == 2 ? 0.0 : due, paid, 0.0, QString()}))
                return false;
            if (family == 2)
                continue;
            const double sign = family == 1 ? 1 : -1;  // money in for sales, out for purchases
            // Each ledger row records the document, the partner, the clerk and the source
            // warehouse, with the amount rounded to cents.
            const auto post = [&](const QString& account, double amount) {
                return ledger.row({doc, account, partner.first, clerk.first, from, kind, date, QString(),
                                   std::round(amount * 100) / 100});
            };
            // Money paid posts to account 1, signed by direction, plus an sfkmx row that names the
            // document as its own settling document.
            if (paid > 0
                && !(post(cash, sign * paid)
                     && settled.row({doc, date, sign * paid, doc, partner.first, kind,
                                     family == 1 ? QStringLiteral("出") : QStringLiteral("进"), kind})))
                return false;
            // A sale posts its total to 213, its cost to 229 and the negated cost to 39; a
            // purchase posts its total to 39. The sale of 32.08 costing 24.68 posts 32.08, 24.68
            // and -24.68.
            const bool ok = family == 1 ? post(QStringLiteral("213"), due) && post(QStringLiteral("229"), cost)
                                              && post(QStringLiteral("39"), -cost)
                                        : post(QStringLiteral("39"), due);
            if (!ok)
                return false;
            // Only an unpaid remainder above half a cent posts: to 19 for sales and to 101 for
            // purchases. running_totals turns these rows into partner balances.
            if (due - paid > 0.004 && !post(family == 1 ? QStringLiteral("19") : QStringLiteral("101"), due - paid))
                return false;
        }
        // Later bulk inserts let SQLite assign IDs; payroll_months re-reads the highest ID instead
        // of trusting this value.
        next_document_id_ = id;
        return true;
    }

    // What the audit of every audited repair order posted: revenue, the cost of
    // its stock lines, the stock value, the money taken and what stays open.
    bool order_postings()
    {
        // Selects audited repair orders (KID 1, SH 3) that no settlement holds. The cost is taken
        // from each order's stock lines; SL is negative there, so -SL*CBDJ is positive, and '待用'
        // lines are skipped.
        return post_audit_rows(QStringLiteral("o"), QStringLiteral("KFID"), QStringLiteral("WGRQ"),
                               QStringLiteral("KID = '1' and SH = '3' and ifnull(JSBH, '') = ''"),
                               QStringLiteral("(select round(total(-m.SL * m.CBDJ), 2) from wxmx m where m.DJID = "
                                              "cast(o.ID as text) and ifnull(m.ZT,'') <> '待用')"),
                               QStringLiteral("出"));
    }

    // The rows an audit of a repair order or of a settlement posts, for every
    // document of the condition (its table alias `as`): 212 the fees, 228 the
    // cost, 39 the cost out of stock value, the money paid with its settlement
    // row, and 19 what stays open.
    bool post_audit_rows(const QString& as, const QString& warehouse, const QString& date, const QString& condition,
                         const QString& cost, const QString& direction)
    {
        // Each call is one insert…select over wxsj with alias `as`. Account, warehouse and date
        // become column expressions or literals, and `where` is appended to the condition. For an
        // order of 100.00 with 80.00 paid, the open-rest call posts round(HJJE - BCJS, 2) = 20.00
        // to 19; an order paid in full matches no row.
        const auto post = [&](const QString& account, const QString& amount, const QString& where = QString()) {
            return db_.execute(QStringLiteral("insert into djfygl (DJID, ZHID, DWID, YGID, KFID, KID, RQ, BZ, JE) "
                                              "select ID, '%1', DWID, YGID, %2, KID, %3, '', %4 from wxsj %5 "
                                              "where %6 %7")
                                   .arg(account, warehouse, date, amount, as, condition, where));
        };
        // Account 1 and the sfkmx row are written only for documents with BCJS above 0. The sfkmx
        // row uses the document's own ID as SFKDID and its KID as both SFKDKID and KID, with the
        // direction as TYPE.
        return post(QStringLiteral("212"), QStringLiteral("HJJE")) && post(QStringLiteral("228"), cost)
               && post(QStringLiteral("39"), QLatin1Char('-') + cost)
               && post(QStringLiteral("1"), QStringLiteral("BCJS"), QStringLiteral("and BCJS > 0"))
               && post(QStringLiteral("19"), QStringLiteral("round(HJJE - BCJS, 2)"), QStringLiteral("and HJJE - BCJS > 0.004"))
               && db_.execute(QStringLiteral("insert into sfkmx (DJID, RQ, JE, SFKDID, DWID, SFKDKID, TYPE, KID) "
                                             "select ID, %1, BCJS, ID, DWID, KID, '%2', KID from wxsj where %3 and BCJS > 0")
                                  .arg(date, direction, condition));
    }

    // Half of the audited warranty orders are settled with their brand's maker
    // (a partner of its own) once a month: a settlement per maker and month
    // holds them (JSBH, JSLB '厂家结算', JSDWID = the maker) and posts what their
    // own audit would have: the fees as revenue, the cost of their stock lines
    // out of stock value, the money the maker paid and what stays open on the
    // maker. The last quarter is still unpaid.
    bool factory_settlements()
    {
        // Bound below as HJFXX on each maker settlement.
        const QString all_fees = QStringLiteral("检查费:真 材料费:真 其它费:真 ");
        // The statements run in order. First comes a maker per brand, numbered CJ01 onward by
        // brand. batch_orders then holds the even-ID audited warranty orders with their maker and
        // month, taken from WGRQ's first seven characters. Next comes one KID 8 settlement per
        // maker and month, with BZ set to makerID|month so that batch_ids can find it again. The
        // oid index serves the update's per-order subqueries. Months compare as text, which sorts
        // them in time. post_settlement_rows runs before BZ is cleared and the temp tables are
        // dropped.
        return db_.execute(QStringLiteral(
                   "insert into khsj (BH, MC, LBMC, DWLX, YE, XS, LBBM) select printf('CJ%02d', row_number() over "
                   "(order by DQPP)), DQPP || '厂家', '厂家', '厂家结算', 0, '', '00000001#' from (select distinct DQPP "
                   "from wxsj where KID = '1' and DQPP <> '')"))
               && db_.execute(QStringLiteral(
                   "create temp table batch_orders as select o.ID as oid, p.ID as pid, substr(o.WGRQ, 1, 7) as ym "
                   "from wxsj o join khsj p on p.MC = o.DQPP || '厂家' and p.DWLX = '厂家结算' "
                   "where o.KID = '1' and o.SH = '3' and o.BX = '保内' and o.ID % 2 = 0 and o.WGRQ <> ''"))
               && db_.execute(QStringLiteral(
                   "insert into wxsj (BH, KID, RQ, ZDYG, ZDRQ, SH, SHYG, SHRQ, YGID, DWID, JSDWID, ZHID, HJJE, BCJS, "
                   "YHJE, HJFXX, BZ) select 'JS' || replace(b.ym, '-', '') || '-' || b.pid, '8', b.ym || '-28 10:00', "
                   "'系统管理员', '2026-01-01', '3', '系统管理员', '2026-01-01', '1', b.pid, b.pid, '1', "
                   "round(total(o.JCF + o.CLF + o.QTF), 2), case when b.ym < '2025-10' then "
                   "round(total(o.JCF + o.CLF + o.QTF), 2) else 0 end, 0, ?, b.pid || '|' || b.ym "
                   "from batch_orders b join wxsj o on o.ID = b.oid group by b.pid, b.ym order by b.ym, b.pid"),
                               {all_fees})
               && db_.execute(QStringLiteral(
                   "create temp table batch_ids as select s.ID as sid, b.oid as oid from batch_orders b "
                   "join wxsj s on s.KID = '8' and s.BZ = b.pid || '|' || b.ym"))
               && db_.execute(QStringLiteral("create index temp.batch_ids_oid on batch_ids(oid)"))
               && db_.execute(QStringLiteral(
                   "update wxsj set JSBH = (select cast(sid as text) from batch_ids where oid = wxsj.ID), "
                   "JSLB = '厂家结算', JSDWID = (select s.DWID from batch_ids i join wxsj s on s.ID = i.sid "
                   "where i.oid = wxsj.ID), BCJS = 0 where ID in (select oid from batch_ids)"))
               && post_settlement_rows() && db_.execute(QStringLiteral("update wxsj set BZ = '' where KID = '8'"))
               && db_.execute(QStringLiteral("drop table batch_ids"))
               && db_.execute(QStringLiteral("drop table batch_orders"));
    }

    // Settlements are aliased s, post no warehouse and date their rows with their own RQ. The cost
    // sums the stock lines of every order batch_ids maps to the settlement, so this must run while
    // batch_ids still exists.
    bool post_settlement_rows()
    {
        return post_audit_rows(QStringLiteral("s"), QStringLiteral("''"), QStringLiteral("RQ"), QStringLiteral("KID = '8'"),
                               QStringLiteral("(select round(total(-m.SL * m.CBDJ), 2) from batch_ids i join wxmx m on "
                                              "m.DJID = cast(i.oid as text) where i.sid = s.ID and ifnull(m.ZT,'') <> '待用')"),
                               QStringLiteral("进"));
    }

    // Six years of monthly payroll for every staff member: the salary sheet
    // (gzmx), its document (wxsj, keyed "~yyyymm~" in SH) and its two ledger
    // rows, as the payroll save writes them.
    bool payroll_months()
    {
        Insert header(db_, QStringLiteral("wxsj"),
                      {"ID", "BH", "HJJE", "WXF", "BZ", "ZHID", "YGID", "JSFS", "RQ", "SH"});
        Insert sheet(db_, QStringLiteral("gzmx"),
                     {"YF", "YGID", "DJID", "JBGZ", "TC", "QTTC", "KQKK", "GZBZ", "JL", "KC", "BZ", "HJ", "WTCHJ", "JSLX"});
        Insert ledger(db_, QStringLiteral("djfygl"), {"DJID", "ZHID", "DWID", "YGID", "KFID", "KID", "RQ", "BZ", "JE"});
        {
            RecordSet rs(db_);
            if (!rs.open(QStringLiteral("select max(ID) from wxsj")) || !rs.next())
                return false;
            // Numbering restarts after the highest wxsj ID, because the settlement and receipt
            // inserts took IDs from SQLite rather than from next_document_id_.
            next_document_id_ = static_cast<qint64>(rs.number(0));
        }
        // One payroll document per month over the six years, 72 in all.
        for (QDate month(2020, 1, 1); month < QDate(2026, 1, 1); month = month.addMonths(1)) {
            const QString key = month.toString(QStringLiteral("yyyyMM"));
            // The sheet is dated on the month's last day, found by adding daysInMonth - 1 days to
            // the first; a 30-day month gives the 30th.
            const QString date = month.addDays(month.daysInMonth() - 1).toString(QStringLiteral("yyyy-MM-dd"));
            const qint64 id = ++next_document_id_;
            double total = 0, without = 0;
            for (const auto& member : staff_) {
                // Base pay is 3000, commission 0.00 to 3000.00, and the deduction 0 to -50 in
                // tens. WTCHJ holds pay without commission, while HJ includes it.
                const double base = 3000, commission = pick(0, 300000) / 100.0, deduction = -pick(0, 5) * 10.0;
                const double pay = base + commission + deduction;
                total += pay;
                without += base + deduction;
                if (!sheet.row({key, member.first, id, base, commission, 0, deduction, 0, 0, 0, QString(), pay,
                                base + deduction, QStringLiteral("WGRQ")}))
                    return false;
            }
            total = std::round(total * 100) / 100;
            without = std::round(without * 100) / 100;
            // The document's HJJE is the month's rounded total and WXF the total without
            // commission. The two ledger rows move the same total, negative on 1 and positive on
            // 257, so they sum to zero.
            if (!header.row({id, key, total, without, QString(), QStringLiteral("1"), QStringLiteral("1"),
                             QStringLiteral("WGRQ"), date, QStringLiteral("~") + key + QStringLiteral("~")})
                || !ledger.row({id, QStringLiteral("1"), QString(), QStringLiteral("系统管理员"), QString(),
                                QStringLiteral("39"), date, QString(), -total})
                || !ledger.row({id, QStringLiteral("257"), QString(), QStringLiteral("系统管理员"), QString(),
                                QStringLiteral("39"), date, QString(), total}))
                return false;
        }
        return true;
    }

    // Receipts settling two in three of the orders and sales left open, and
    // payments for two in three of the open purchases, a week later: each
    // settles its document whole (sfkmx) and posts the money and the partner
    // side, as the receipt window's audit does. The settled document's ID rides
    // in the receipt's BZ while the rows are made.
    bool settlements()
    {
        const auto make = [&](const QString& kind, const QString& prefix, const QString& documents,
                              const QString& open_side, double sign) {
            const QString s = QString::number(sign);
            // QString::arg replaces only %1 to %99, so strftime's %Y, %m, %d, %H and %M pass
            // through unchanged. The query picks audited documents of the given kinds left open by
            // more than half a cent, skipping IDs divisible by three and orders held by a maker
            // settlement. Each receipt's HJJE and BCJS are the open rest, dated seven days later.
            return db_.execute(QStringLiteral(
                       "insert into wxsj (BH, KID, RQ, ZDYG, ZDRQ, SH, SHYG, SHRQ, YGID, DWID, JSDWID, ZHID, HJJE, BCJS, "
                       "YHJE, BZ) select '%2' || ID, '%1', strftime('%Y-%m-%d %H:%M', RQ, '+7 days'), ZDYG, ZDRQ, '3', "
                       "ZDYG, ZDRQ, YGID, DWID, DWID, '1', round(HJJE - BCJS, 2), round(HJJE - BCJS, 2), 0, ID from wxsj "
                       "where KID in (%3) and SH = '3' and HJJE - BCJS > 0.004 and ID % 3 <> 0 "
                       "and ifnull(JSBH, '') = '' order by ID")
                                       .arg(kind, prefix, documents))
                   && db_.execute(QStringLiteral(
                       "insert into sfkmx (DJID, RQ, JE, SFKDID, SFKDKID, TYPE, DWID, KID) select r.ID, r.RQ, %2 * r.HJJE, "
                       "r.BZ, d.KID, '%3', r.DWID, r.KID from wxsj r join wxsj d on d.ID = cast(r.BZ as integer) "
                       "where r.KID = '%1' and r.BZ <> ''")
                                      .arg(kind, s, sign > 0 ? QStringLiteral("进") : QStringLiteral("出")))
                   && db_.execute(QStringLiteral(
                       "insert into djfygl (DJID, ZHID, DWID, YGID, KFID, KID, RQ, BZ, JE) select ID, '1', DWID, YGID, "
                       "'', KID, RQ, '', %2 * HJJE from wxsj where KID = '%1' and BZ <> ''")
                                      .arg(kind, s))
                   && db_.execute(QStringLiteral(
                       "insert into djfygl (DJID, ZHID, DWID, YGID, KFID, KID, RQ, BZ, JE) select ID, '%2', DWID, YGID, "
                       "'', KID, RQ, '', -HJJE from wxsj where KID = '%1' and BZ <> ''")
                                      .arg(kind, open_side))
                   && db_.execute(QStringLiteral("update wxsj set BZ = '' where KID = '%1'").arg(kind));
        };
        // Receipts (KID 4, numbered SK plus the document ID) take orders and sales and post
        // against 19; payments (KID 5, FK) take purchases and post against 101. For example, a
        // sale left open at 32.08 gets a receipt posting +32.08 to 1 and -32.08 to 19, so that
        // partner's 19 rows net to zero.
        return make(QStringLiteral("4"), QStringLiteral("SK"), QStringLiteral("'1','3'"), QStringLiteral("19"), 1)
               && make(QStringLiteral("5"), QStringLiteral("FK"), QStringLiteral("'2'"), QStringLiteral("101"), -1);
    }

    // The running totals the postings keep: stock on hand from the opening
    // stock and the lines, partner balances from the open amounts.
    bool running_totals()
    {
        // Stock per part and warehouse is the opening 100 plus the summed SL of lines of kinds 1,
        // 2, 3 and 11: a purchase of 12 and a repair using 2 leave 110, valued at the opening unit
        // price. YE counts 19 rows up and 101 rows down, so an open purchase of 80 gives -80 until
        // its payment's -80 on 101 restores 0. Partners with no rows get total()'s 0.0.
        return db_.execute(QStringLiteral("delete from pjkc"))
               && db_.execute(QStringLiteral(
                   "insert into pjkc (PJID, KFID, Qty, JJSL, Price, Total) "
                   "select q.PJID, q.KFID, q.SL + ifnull(m.SL, 0), 0, q.DJ, round((q.SL + ifnull(m.SL, 0)) * q.DJ, 2) "
                   "from qc q left join (select PJID, KFID, total(SL) as SL from wxmx where KID in ('1','2','3','11') "
                   "and ifnull(ZT,'') <> '待用' group by PJID, KFID) m on m.PJID = q.PJID and m.KFID = q.KFID "
                   "where q.PJID <> ''"))
               && db_.execute(QStringLiteral(
                   "update khsj set YE = (select round(total(case when ZHID = '19' then JE else -JE end), 2) "
                   "from djfygl where djfygl.DWID = cast(khsj.ID as text) and ZHID in ('19','101'))"));
    }

    Connection& db_;
    std::mt19937 rng_;
    // The ID and name of each generated staff member, in creation order.
    QList<QPair<qint64, QString>> staff_;
    QList<qint64> warehouses_;
    QList<QPair<qint64, QString>> partners_;
    // The ID and repair price of each part; cost and sale prices are derived from the price.
    QList<QPair<qint64, double>> parts_;
    qint64 next_document_id_ = 0;  // the last wxsj ID given
};

QString shipped_database()
{
    // The environment variable wins over the built-in path when it is set and non-empty.
    const QByteArray env = qgetenv("KORVEL_SHIPPED_DB");
    return env.isEmpty() ? QStringLiteral(KORVEL_SHIPPED_DB_PATH) : QString::fromLocal8Bit(env);
}

// The cache file name follows the shipped schema, the generator and the scale.
QString cache_path(const QString& shipped, double scale)
{
    // Opened read-only. A missing or unreadable shipped file yields an empty path, which
    // large_shop_database reports.
    Connection db;
    if (!db.open(shipped, true))
        return {};
    RecordSet rs(db);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray(kGeneratorVersion));
    // The scale in its shortest text form, 1 as "1" and 0.5 as "0.5", so each scale gets its own
    // file.
    hash.addData(QByteArray::number(scale));
    // Schema statements are taken in name order, so the hash does not depend on the order in which
    // SQLite lists its objects.
    if (rs.open(QStringLiteral("select sql from sqlite_master where sql is not null order by name")))
        while (rs.next())
            hash.addData(rs.text(0).toUtf8());
    // The first twelve hex digits of the SHA-1 name the file inside the cache folder.
    return QDir(QStringLiteral(KORVEL_BENCH_CACHE_DIR))
        .filePath(QStringLiteral("large_shop_%1.wdb").arg(QString::fromLatin1(hash.result().toHex().left(12))));
}

// The shop marked as the program marks a file whose schema it found whole:
// the generator drops and makes the triggers again, which changes the
// schema's cookie, and a file not marked for its cookie has its kept tables
// compared and refilled after each login, beside whatever is timed.
bool marked_current(const QString& path)
{
    Connection db;
    if (!db.open(path)) {
        complain(QStringLiteral("cannot open ") + path);
        return false;
    }
    // A file already marked passes without a write; otherwise marking is tried, and a failure is
    // reported with the database's error.
    if (schema_marked_current(db) || mark_schema_if_current(db))
        return true;
    complain(QStringLiteral("the schema of ") + path + QStringLiteral(" is not the shipped one: ") + db.last_error());
    return false;
}

} // namespace

double large_shop_scale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("KORVEL_SHOP_SCALE").toDouble(&ok);
    // Anything that is not a positive number, including an unset variable, gives 1: "0.1" yields
    // 0.1, while "abc" or "-2" yields 1.
    return ok && scale > 0 ? scale : 1;
}

LargeShopSize large_shop_size(double scale)
{
    // Starts from LargeShopSize's defaults; staff and warehouses keep them at any scale.
    LargeShopSize size;
    size.repair_orders = std::max(1, static_cast<int>(size.repair_orders * scale));
    size.parts = std::max(1, static_cast<int>(size.parts * scale));
    // Scaled counts are truncated, with floors of 1 order, 1 part and 2 partners.
    size.partners = std::max(2, static_cast<int>(size.partners * scale));
    return size;
}

QString large_shop_database()
{
    const QString shipped = shipped_database();
    const double scale = large_shop_scale();
    const QString path = cache_path(shipped, scale);
    if (path.isEmpty()) {
        complain(QStringLiteral("cannot read the shipped database ") + shipped);
        return {};
    }
    // The rename below gives the cache name only to a build that committed, so an existing file is
    // reused without rebuilding.
    if (QFile::exists(path))
        return marked_current(path) ? path : QString();

    std::fprintf(stderr, "large shop database: building %s (once)\n", qPrintable(path));
    // The build happens under a .part name. Any leftover from an earlier attempt is removed first,
    // because QFile::copy does not overwrite an existing file.
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    // The copy is made readable and writable by its owner, so the build can write to it.
    if (!QFile::copy(shipped, building) || !QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner)) {
        complain(QStringLiteral("cannot copy ") + shipped);
        return {};
    }
    bool ok;
    {
        Connection db;
        // Journal and sync are off. The file is renamed into place only after commit, so a crash
        // leaves at most a .part file, which the next build removes.
        ok = db.open(building) && db.execute(QStringLiteral("PRAGMA journal_mode=OFF"))
             && db.execute(QStringLiteral("PRAGMA synchronous=OFF")) && db.begin_transaction();
        // The quick-search index and the business summary's day sums are filled
        // once at the end, in key order, rather than by their triggers row by row.
        QStringList triggers;
        RecordSet rs(db);
        if (ok && rs.open(QStringLiteral("select name, sql from sqlite_master where type = 'trigger' and "
                                         "(name like 'wxsj_cx%' or name like 'wxsj_rhz%')")))
            while (rs.next())
                triggers << rs.text(0) << rs.text(1);
        // The read of sqlite_master finishes before any trigger is dropped.
        rs.close();
        // triggers holds names and SQL in pairs: even indices are names, and odd indices are the
        // CREATE statements restored after the bulk fill.
        for (qsizetype i = 0; ok && i < triggers.size(); i += 2)
            ok = db.execute(QStringLiteral("DROP TRIGGER ") + triggers[i]);
        // Each step runs only if everything before it succeeded; the bulk fills run while the
        // triggers are absent.
        ok = ok && Generator(db).run(large_shop_size(scale)) && db.execute(quick_search_fill_sql())
             && db.execute(business_day_sums_fill_sql());
        for (qsizetype i = 0; ok && i < triggers.size(); i += 2)
            ok = db.execute(triggers[i + 1]);
        ok = ok && db.commit_transaction();
        if (!ok)
            complain(db.last_error());
    }
    // On any failure the .part file is deleted and no cache file appears. The connection's block
    // has ended before the rename.
    if (!ok || !QFile::rename(building, path)) {
        QFile::remove(building);
        return {};
    }
    return marked_current(path) ? path : QString();
}

bool copy_large_shop_database(const QString& to)
{
    const QString from = large_shop_database();
    // The target is removed first because QFile::copy will not overwrite. An empty source, meaning
    // no cache, fails without copying.
    QFile::remove(to);
    return !from.isEmpty() && QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Starts a session (globals, sys.ini in the folder, page size, business date)
// on the large shop: the cached database itself, read-only, a writable copy
// of it inside the folder, or (with a path) a copy made before.
static bool open_large_shop(const QString& folder, bool writable_copy, const QString& copy_made = {})
{
    // A given copy is opened as it is. A writable session copies the cache afresh to qz_data.wdb
    // in the folder. Otherwise the cache itself is used.
    const QString path = !copy_made.isEmpty() ? copy_made
                         : writable_copy      ? QDir(folder).filePath(QStringLiteral("qz_data.wdb"))
                                              : large_shop_database();
    // Globals are set before the database opens, so routines see this configuration file, a page
    // size of 500 and the fixed business date.
    init_globals();
    g_config_path = QDir(folder).filePath(QStringLiteral("sys.ini"));
    g_page_size = 500;
    g_business_date = 46023;  // 2026-01-01
    // Only the read-only branch passes true as the second argument, and an empty cache path fails
    // before any open.
    const bool ready = !copy_made.isEmpty() ? g_database.open(path)
                       : writable_copy      ? copy_large_shop_database(path) && g_database.open(path)
                                            : !path.isEmpty() && g_database.open(path, true);
    if (!ready) {
        std::fprintf(stderr, "no large shop database\n");
        return false;
    }
    return true;
}

bool open_large_shop_session(const QString& config_folder)
{
    return open_large_shop(config_folder, false);
}

bool open_large_shop_copy(const QString& folder)
{
    return open_large_shop(folder, true);
}

// The folder still supplies sys.ini; the given path takes precedence over making a new copy.
bool open_large_shop_copy_made(const QString& folder, const QString& path)
{
    return open_large_shop(folder, true, path);
}
