#pragma once
// The one rule that values stock. Nothing else in the program computes a stock
// price.
//
// A stock row (a part in a warehouse, pjkc, or held by a staff member, ygpjkc)
// is a quantity and a value in cents; its price is value / quantity while the
// quantity is not zero. Every movement of every road (purchase, purchase
// return, sale, sales return, transfer, loan, return, repair line, stocktake
// adjustment, and the reversal of any of them by a re-save or a delete) goes
// through value_stock_movement:
// - goods leave a row at the cost given, else at the row's price; a row that
//   holds nothing has no price and they leave at the part's purchase price;
//   goods that empty a row at its price take all the value it holds;
// - goods entering a row below zero first fill the negative quantity at the
//   row's price; the rest enters at the cost given (else the row's price, for
//   an empty row the part's purchase price);
// - a reversal moves the row by exactly the value its line put in, whatever
//   the row's sign;
// - a row that reaches zero holds value 0, and no row keeps a value of the
//   other sign than its quantity (a negative price).
// What the movement is worth (quantity x cost, rounded to the cent: the very
// amount the books take) and what the row took may then differ: the
// difference is the value the row cannot keep. The document that made the
// movement books it as 成本调整 (6405) against 库存商品 (1405, the
// stock-value account), so that the stock rows at their value always equal
// the books to the cent (book_unkept_stock_value in stock_levels.h; the
// posting checker tests it row by row).

#include <optional>

struct StockPosition {
    double quantity = 0;
    double value = 0;
};

struct StockMovement {
    double quantity = 0;          // signed: goods in above zero, out below
    std::optional<double> cost;   // per piece; none: at the row's price
    double empty_row_price = 0;   // the part's purchase price, for a row that holds nothing
    std::optional<double> value;  // a reversal: exactly the value (signed) the row moves by
    // What the goods are worth in all, in cents, where it is not quantity x
    // cost: the part of a line's own amount that a change of its quantity
    // adds (round(new quantity x price) - round(old quantity x price)).
    std::optional<double> amount;
};

struct StockValuation {
    StockPosition row;   // the row after the movement
    double cost = 0;     // per piece: amount / quantity
    double amount = 0;   // what the line carries, in cents (what the books take)
    double unkept = 0;   // amount less what the row's value moved by, in cents
};

// Quantities below this are nothing (stored quantities carry two decimals).
inline constexpr double kStockQuantityEpsilon = 1e-7;

// A quantity as lines and rows store it: with the two decimals a line shows.
double stored_stock_quantity(double quantity);

StockValuation value_stock_movement(const StockPosition& row, const StockMovement& movement);

// The row's price: value / quantity, none while it holds nothing.
std::optional<double> stock_price(const StockPosition& row);
