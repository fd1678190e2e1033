#pragma once
// The search of 多项选择: unaudited repair orders that no batch settlement holds,
// by their finish date and ten further texts, each sought anywhere in its
// column (a NULL column never matches, an empty one matches an empty text). The texts are bound and their
// % and _ taken as themselves.

#include <QString>
#include <QVariantList>

#include <optional>

struct OrderSelection {
    bool by_finish_date = true;  // the 完工日期 tick: off, the finish date narrows nothing
    QString from;  // yyyy-mm-dd, first finish day
    QString to;    // yyyy-mm-dd, last finish day (included)
    QString customer;        // KHXM
    QString brand;           // DQPP
    QString model;           // DQXH
    QString number;          // BH
    QString factory_number;  // CPBH
    QString repairman;       // WXYXM
    QString warranty;        // BX
    QString order_kind;      // DJLX
    QString status;          // HHZT
    QString shop;            // GMSD
    // For 厂家结算: only warranty orders (BX 保内) whose 结算单位 is this
    // partner or none; unset, any order.
    std::optional<QString> settling_party;
};

// The where clause (without "where") and its bound values.
struct BoundCondition {
    QString sql;
    QVariantList params;
};
BoundCondition order_selection_condition(const OrderSelection& selection);

