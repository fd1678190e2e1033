#include "bench/large_shop.h"

#include "app_frame/database.h"
#include "app_frame/session.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <random>

namespace {

// Changes whenever the generated data changes, so an old cache is not reused.
constexpr const char* kGeneratorVersion = "large-shop-2";
constexpr unsigned kSeed = 20260301;

void complain(const QString& text)
{
    std::fprintf(stderr, "large shop database: %s\n", qPrintable(text));
}

// One prepared insert, run once per row.
class Insert {
public:
    Insert(Connection& db, const QString& table, const QStringList& columns) : db_(db)
    {
        const QString marks = QStringList(columns.size(), QStringLiteral("?")).join(QLatin1Char(','));
        stmt_ = db.prepare(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(QLatin1Char(',')), marks),
                           {});
        if (!stmt_)
            complain(table + QStringLiteral(": ") + db.last_error());
    }
    ~Insert() { sqlite3_finalize(stmt_); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    bool row(const QVariantList& values)
    {
        if (!stmt_)
            return false;
        for (int i = 0; i < values.size(); ++i)
            bind_value(stmt_, i + 1, values[i]);
        const int rc = sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
        if (rc != SQLITE_DONE) {
            db_.take_error();
            complain(db_.last_error());
        }
        return rc == SQLITE_DONE;
    }

private:
    Connection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

class Generator {
public:
    explicit Generator(Connection& db) : db_(db), rng_(kSeed) {}

    bool run(const LargeShopSize& size)
    {
        return staff(size.staff) && warehouses(size.warehouses) && partners(size.partners)
               && parts(size.parts) && repair_orders(size.repair_orders);
    }

private:
    int pick(int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng_); }

    QString pick_of(const QStringList& list) { return list[pick(0, static_cast<int>(list.size()) - 1)]; }

    QString person_name()
    {
        static const QStringList family = QString::fromUtf8("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐").split(QString(), Qt::SkipEmptyParts);
        static const QStringList given = QString::fromUtf8("伟芳娜敏静丽强磊军洋勇艳杰涛明超秀霞平刚桂英华").split(QString(), Qt::SkipEmptyParts);
        QString n = pick_of(family) + pick_of(given);
        if (pick(0, 1))
            n += pick_of(given);
        return n;
    }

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
            const QString name = person_name() + QString::number(i);
            if (!ins.row({QStringLiteral("Y%1").arg(i, 3, 10, QLatin1Char('0')), name, QStringLiteral("假"),
                          QStringLiteral("真"), QStringLiteral("假"), QString(), QString(), QString()}))
                return false;
            staff_ << QPair<qint64, QString>(db_.last_insert_id(), name);
        }
        return true;
    }

    bool warehouses(int n)
    {
        Insert ins(db_, QStringLiteral("kfsj"), {"BH", "MC", "XS"});
        for (int i = 1; i <= n; ++i) {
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
            const double cost = pick(100, 50000) / 100.0;
            if (!ins.row({QStringLiteral("P%1").arg(i, 6, 10, QLatin1Char('0')), QStringLiteral("ZY%1").arg(i),
                          pick_of(kinds) + QString::number(i), QStringLiteral("X-%1").arg(pick(100, 999)),
                          QStringLiteral("%1W").arg(pick(10, 3000)), QStringLiteral("个"), cost, cost * 1.5, cost * 1.3,
                          QStringLiteral("新件"), QStringLiteral("假"), QStringLiteral("00000001#")}))
                return false;
            parts_ << QPair<qint64, double>(db_.last_insert_id(), cost * 1.5);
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
        Insert line(db_, QStringLiteral("wxmx"),
                    {"DJID", "RQ", "BH", "DWID", "KFID", "PJID", "SH", "KID", "SL", "XSL", "DJ", "JE", "CBDJ", "ZT", "JJRK"});
        // The states of the shipped ztk rows (waiting, in repair, finished,
        // handed back, cancelled), so that a state filter selects real orders.
        QStringList states;
        {
            RecordSet rs(db_);
            if (rs.open(QStringLiteral("select MC from ztk where MC<>'' order by ID")))
                while (rs.next())
                    states << rs.text(0);
        }
        if (states.size() != 5) {
            states.clear();
            for (const char* name : kLargeShopStates)
                states << QString::fromUtf8(name);
        }
        // Six years of a busy shop, one order every few minutes of opening time.
        const QDateTime first(QDate(2020, 1, 1), QTime(8, 0));
        const qint64 span = first.secsTo(QDateTime(QDate(2026, 1, 1), QTime(8, 0)));
        const auto stamp = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
        const QString business = QStringLiteral("2026-01-01");
        for (int i = 1; i <= n; ++i) {
            const QDateTime intake = first.addSecs(span * (i - 1) / n);
            const bool recent = i > n - 300;
            const int state = recent ? pick(0, 2) : (pick(0, 19) == 0 ? 4 : 3);
            const QDateTime finished = intake.addSecs(pick(2, 120) * 3600);
            const QDateTime picked = finished.addSecs(pick(1, 72) * 3600);
            const auto& customer = partners_[pick(0, static_cast<int>(partners_.size()) - 1)];
            const auto& repairman = staff_[pick(0, static_cast<int>(staff_.size()) - 1)];
            const qint64 warehouse = warehouses_[pick(0, static_cast<int>(warehouses_.size()) - 1)];
            const QString audit = state >= 3 ? QStringLiteral("3") : QStringLiteral("2");
            const QString number = QStringLiteral("WX") + intake.toString(QStringLiteral("yyyyMMdd"))
                                   + QStringLiteral("-%1").arg(i, 6, 10, QLatin1Char('0'));
            const int lines = pick(0, 3);
            double materials = 0;
            for (int k = 0; k < lines; ++k) {
                const auto& part = parts_[pick(0, static_cast<int>(parts_.size()) - 1)];
                const int quantity = pick(1, 2);
                materials += quantity * part.second;
                if (!line.row({i, stamp(intake), number, customer.first, warehouse, part.first, audit, QStringLiteral("1"),
                               quantity, 0, part.second, quantity * part.second, part.second / 1.5,
                               state >= 3 ? QStringLiteral("已确认") : QStringLiteral("已用"), QStringLiteral("假")}))
                    return false;
            }
            const double check = pick(0, 5) * 10.0;
            const double other = pick(0, 3) * 5.0;
            const QString done = state >= 2 && state != 4 ? stamp(finished) : QString();
            if (!order.row({i, number, QStringLiteral("1"), stamp(intake), QStringLiteral("系统管理员"), business, audit,
                            repairman.first, customer.first, customer.first, customer.second, QStringLiteral("上门"),
                            QString(), phone(), address(), QStringLiteral("老客户"), QStringLiteral("维修"),
                            pick_of(brands), pick_of(categories), QStringLiteral("KF-%1").arg(pick(100, 999)),
                            QStringLiteral("SN%1").arg(pick(10000000, 99999999)),
                            pick(0, 1) ? QStringLiteral("保内") : QStringLiteral("过保"), pick_of(faults),
                            states[state], stamp(intake.addSecs(3600)), done,
                            state == 3 ? stamp(picked) : QString(), check, materials, other, check + materials + other,
                            state == 3 ? check + materials + other : 0.0, repairman.first, repairman.second, warehouse,
                            QString()}))
                return false;
        }
        return true;
    }

    Connection& db_;
    std::mt19937 rng_;
    QList<QPair<qint64, QString>> staff_;
    QList<qint64> warehouses_;
    QList<QPair<qint64, QString>> partners_;
    QList<QPair<qint64, double>> parts_;
};

QString shipped_database()
{
    const QByteArray env = qgetenv("KORVEL_SHIPPED_DB");
    return env.isEmpty() ? QStringLiteral(KORVEL_SHIPPED_DB_PATH) : QString::fromLocal8Bit(env);
}

// The cache file name follows the shipped schema and the generator.
QString cache_path(const QString& shipped)
{
    Connection db;
    if (!db.open(shipped, true))
        return {};
    RecordSet rs(db);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArray(kGeneratorVersion));
    if (rs.open(QStringLiteral("select sql from sqlite_master where sql is not null order by name")))
        while (rs.next())
            hash.addData(rs.text(0).toUtf8());
    return QDir(QStringLiteral(KORVEL_BENCH_CACHE_DIR))
        .filePath(QStringLiteral("large_shop_%1.wdb").arg(QString::fromLatin1(hash.result().toHex().left(12))));
}

} // namespace

QString large_shop_database()
{
    const QString shipped = shipped_database();
    const QString path = cache_path(shipped);
    if (path.isEmpty()) {
        complain(QStringLiteral("cannot read the shipped database ") + shipped);
        return {};
    }
    if (QFile::exists(path))
        return path;

    std::fprintf(stderr, "large shop database: building %s (once)\n", qPrintable(path));
    const QString building = path + QStringLiteral(".part");
    QFile::remove(building);
    if (!QFile::copy(shipped, building) || !QFile::setPermissions(building, QFile::ReadOwner | QFile::WriteOwner)) {
        complain(QStringLiteral("cannot copy ") + shipped);
        return {};
    }
    bool ok;
    {
        Connection db;
        ok = db.open(building) && db.execute(QStringLiteral("PRAGMA journal_mode=OFF"))
             && db.execute(QStringLiteral("PRAGMA synchronous=OFF")) && db.begin_transaction();
        ok = ok && Generator(db).run(LargeShopSize()) && db.commit_transaction();
        if (!ok)
            complain(db.last_error());
    }
    if (!ok || !QFile::rename(building, path)) {
        QFile::remove(building);
        return {};
    }
    return path;
}

bool copy_large_shop_database(const QString& to)
{
    const QString from = large_shop_database();
    QFile::remove(to);
    return !from.isEmpty() && QFile::copy(from, to) && QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
}

// Starts a session (globals, sys.ini in the folder, page size, business date)
// on the large shop: the cached database itself, read-only, or a writable copy
// of it inside the folder.
static bool open_large_shop(const QString& folder, bool writable_copy)
{
    const QString path = writable_copy ? QDir(folder).filePath(QStringLiteral("qz_data.wdb")) : large_shop_database();
    init_globals();
    g_config_path = QDir(folder).filePath(QStringLiteral("sys.ini"));
    g_page_size = 500;
    g_business_date = 46023;  // 2026-01-01
    const bool ready = writable_copy ? copy_large_shop_database(path) && g_database.open(path)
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
