#include "documents/stock_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

// The valuation rule on its own, each case worked by hand: a row (quantity,
// value), a movement, and what the row becomes, the cost the line carries and
// what the row cannot keep (quantity x cost less what its value moved by).
TEST(StockValueRule, every_movement_keeps_the_row_and_books_what_it_cannot_keep)
{
    struct Case {
        const char* what;
        StockPosition row;
        double quantity;
        std::optional<double> cost;
        double empty_row_price;
        StockPosition after;
        double carried;
        double unkept;
    };
    const Case cases[] = {
        {"a sale leaves at the row's price", {10, 30}, -4, {}, 9, {6, 18}, 3, 0},
        {"a sale from an empty row leaves at the purchase price", {0, 0}, -3, {}, 30, {-3, -90}, 30, 0},
        {"a sale below zero keeps the row's price", {-3, -90}, -2, {}, 99, {-5, -150}, 30, 0},
        {"a sale beyond the row goes below zero at its price", {2, 60}, -5, {}, 99, {-3, -90}, 30, 0},
        {"a purchase into an empty row", {0, 0}, 3, 50, 30, {3, 150}, 50, 0},
        {"a purchase averages", {10, 30}, 10, 5, 0, {20, 80}, 5, 0},
        {"a purchase brings a row below zero to exactly zero", {-3, -90}, 3, 50, 0, {0, 0}, 50, 60},
        {"goods into a row that stays below zero fill it at its price", {-5, -150}, 3, 60, 0, {-2, -60}, 60, 90},
        {"goods across zero: the rest enters at its cost", {-5, -150}, 6, 3.9, 0, {1, 3.9}, 3.9, -130.5},
        {"a purchase of 2 at 14 into 2 below zero at 12", {-2, -24}, 2, 14, 0, {0, 0}, 14, 4},
        {"a free purchase into an emptied row enters at 0", {0, 0}, 3, 0, 20, {3, 0}, 0, 0},
        {"a purchase into a row of free parts averages", {3, 0}, 2, 50, 0, {5, 100}, 50, 0},
        {"goods at the row's price into a row below zero", {-2, -60}, 5, {}, 99, {3, 90}, 30, 0},
        {"goods at the row's price into an empty row take the purchase price", {0, 0}, 4, {}, 7, {4, 28}, 7, 0},
        {"a reversal leaving a row empty keeps no value", {3, 135}, -3, 50, 0, {0, 0}, 50, -15},
        {"a reversal may not leave value below zero with parts on hand", {4, 135}, -3, 50, 0, {1, 0}, 50, -15},
        {"a row an older release left at a price below zero moves nothing at it", {3, -5.19}, -1, {}, 9, {2, 0}, 0,
         -5.19},
        {"nothing moved", {2, 8}, 0, {}, 9, {2, 8}, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StockValuation v = value_stock_movement(c.row, {c.quantity, c.cost, c.empty_row_price});
        EXPECT_NEAR(v.row.quantity, c.after.quantity, 1e-9);
        EXPECT_NEAR(v.row.value, c.after.value, 1e-9);
        EXPECT_NEAR(v.cost, c.carried, 1e-9);
        EXPECT_NEAR(v.unkept, c.unkept, 1e-9);
        // What the line books is what the row took plus what it could not keep.
        EXPECT_NEAR(c.quantity * v.cost, v.row.value - (std::fabs(c.row.quantity) < 1e-7 ? 0 : c.row.value) + v.unkept,
                    1e-9);
        // No row keeps a value of the other sign than its quantity.
        EXPECT_GE(v.row.quantity * v.row.value, -1e-9);
        if (v.row.quantity == 0)
            EXPECT_EQ(v.row.value, 0);
    }
}

// Rows hold cents: a movement moves a row by its amount rounded to the cent,
// the one its line books, and goods that empty a row at its price take all it
// holds. A reversal moves the row by exactly the value given, whatever its
// sign; only a row left at 0 with a value, or with a value of the other sign,
// keeps 0 and leaves the rest unkept.
TEST(StockValueRule, rows_hold_cents_and_a_reversal_gives_back_exactly_what_its_line_put_in)
{
    struct Case {
        const char* what;
        StockPosition row;
        double quantity;
        std::optional<double> cost;
        std::optional<double> value;
        StockPosition after;
        double amount;
        double unkept;
    };
    const Case cases[] = {
        {"a third of 5 leaves at 1.67", {3, 5}, -1, {}, {}, {2, 3.33}, -1.67, 0},
        {"half of 3.33 leaves at 1.67", {2, 3.33}, -1, {}, {}, {1, 1.66}, -1.67, 0},
        {"the last piece takes what is left", {1, 1.66}, -1, {}, {}, {0, 0}, -1.66, 0},
        {"a purchase of 1.5 at 0.33 moves the row by 0.50", {0, 0}, 1.5, 0.33, {}, {1.5, 0.5}, 0.5, 0},
        {"a sale given back into a row below zero at what it left at", {-2, -40}, 3, {}, 45, {1, 5}, 45, 0},
        {"a purchase given back out of a row below zero", {-2, -40}, -3, {}, -75, {-5, -115}, -75, 0},
        {"a reversal leaving 0 with a value books it", {2, 44}, -2, {}, -80, {0, 0}, -80, -36},
        {"a reversal leaving a value of the other sign books it", {-2, -50}, 4, {}, 40, {2, 0}, 40, -10},
        {"goods at the row's price into a row below zero that they empty", {-2, -50}, 2, {}, {}, {0, 0}, 50, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const StockValuation v = value_stock_movement(c.row, {c.quantity, c.cost, 99, c.value});
        EXPECT_NEAR(v.row.quantity, c.after.quantity, 1e-9);
        EXPECT_NEAR(v.row.value, c.after.value, 1e-9);
        EXPECT_NEAR(v.amount, c.amount, 1e-9);
        EXPECT_NEAR(v.unkept, c.unkept, 1e-9);
        EXPECT_NEAR(c.quantity * v.cost, v.amount, 1e-9);
        EXPECT_NEAR(v.amount, v.row.value - c.row.value + v.unkept, 1e-9);
    }
}
