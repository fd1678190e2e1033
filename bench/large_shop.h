#pragma once
// A large shop database for benchmarks: years of a busy shop on top of the
// shipped database. Built once with a fixed seed and kept in the build folder
// (under a name that follows the shipped schema); later runs reuse it.

#include <QString>

struct LargeShopSize {
    int repair_orders = 200000;  // wxsj rows of kind 1, with 0..3 wxmx lines each
    int parts = 20000;           // pjsj
    int partners = 10000;        // khsj
    int staff = 40;              // ygsj, besides the administrator
    int warehouses = 3;          // kfsj
};

// The shop's scale: KORVEL_SHOP_SCALE (a number, default 1; 0.1 is the small
// shop of the ratio script) times the orders, parts and partners of the large
// shop; staff and warehouses stay. Each scale has its own cached database.
double large_shop_scale();
LargeShopSize large_shop_size(double scale);

// The generated database's path; builds it first when it is missing. Empty when
// it could not be built (the reason is printed on stderr).
QString large_shop_database();

// The session of a benchmark: the globals made anew, sys.ini in the given
// folder, pages of 500 rows, business date 2026-01-01 and the large shop
// database open read-only as g_database. False (with the reason on stderr) when
// there is no large shop database.
bool open_large_shop_session(const QString& config_folder);

// A fresh copy of the large shop database at the given path, for benchmarks that
// write; false when it could not be made.
bool copy_large_shop_database(const QString& to);

// Sets up the globals for a benchmark run in the folder (init_globals, its
// sys.ini, business date 2026-01-01) and opens g_database on a fresh copy of the
// large shop database there; false (reason on stderr) when it cannot.
bool open_large_shop_copy(const QString& folder);
// The same on a copy made before (by another process of the benchmark).
bool open_large_shop_copy_made(const QString& folder, const QString& path);

// The repair-order state names the generator uses (HHZT): the shipped ztk
// states, waiting, in repair, finished, handed back, and last "取消".
inline constexpr const char* kLargeShopStates[] = {"待修", "在修", "已完工", "已发件", "取消"};
