#include "documents/stock_value.h"

#include "app_frame/money.h"

#include <algorithm>
#include <cmath>

namespace {

bool is_nothing(double quantity)
{
    return std::fabs(quantity) <= kStockQuantityEpsilon;
}

} // namespace

double stored_stock_quantity(double quantity)
{
    const double rounded = round_decimals(quantity, 2);
    return is_nothing(rounded) ? 0 : rounded;
}

std::optional<double> stock_price(const StockPosition& row)
{
    if (is_nothing(row.quantity))
        return std::nullopt;
    return row.value / row.quantity;
}

StockValuation value_stock_movement(const StockPosition& row, const StockMovement& movement)
{
    const double held = stored_stock_quantity(row.quantity);
    // A row that holds nothing holds no value; a row holds cents.
    const double value = held == 0 ? 0 : round_money(row.value);
    const std::optional<double> price = stock_price({held, value});
    // Goods moving at the row's price: an empty row has none and takes the
    // part's purchase price; a price below zero (a row an older release left
    // so) moves nothing.
    const double row_price = price ? std::max(*price, 0.0) : movement.empty_row_price;
    const double quantity = stored_stock_quantity(movement.quantity);

    StockValuation result;
    result.cost = movement.cost ? *movement.cost : row_price;
    if (quantity == 0) {
        result.row = {held, value};
        return result;
    }
    const double after = stored_stock_quantity(held + quantity);
    double kept = 0;
    if (movement.value) {
        // A reversal gives back exactly what its line put in.
        result.amount = round_money(*movement.value);
        kept = value + result.amount;
    } else {
        result.amount = round_money(movement.amount ? *movement.amount : quantity * result.cost);
        // Goods that empty a row at its price take all it holds.
        if (!movement.cost && !movement.amount && after == 0)
            result.amount = -value;
        if (quantity > 0 && held < 0) {
            // The negative quantity is filled at the row's price first; a row
            // filled exactly holds nothing. The rest enters at the cost, or
            // with what is left of the amount given.
            const double filled = std::min(quantity, -held);
            const double filled_value = filled >= -held - kStockQuantityEpsilon ? 0 : round_money(value * (held + filled) / held);
            const double rest = movement.amount ? result.amount - round_money(filled * result.cost)
                                                : round_money((quantity - filled) * result.cost);
            kept = filled_value + rest;
        } else {
            kept = value + result.amount;
        }
    }
    // Nothing left holds nothing; no row keeps a value of the other sign than
    // its quantity.
    kept = round_money(kept);
    if (after == 0 || (after > 0 && kept < 0) || (after < 0 && kept > 0))
        kept = 0;
    result.row = {after, kept};
    result.cost = result.amount / quantity;
    result.unkept = round_money(result.amount - (kept - value));
    return result;
}
