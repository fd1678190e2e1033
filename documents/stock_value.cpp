#include "documents/stock_value.h"

#include <algorithm>
#include <cmath>

namespace {

bool is_nothing(double quantity)
{
    return std::fabs(quantity) <= kStockQuantityEpsilon;
}

// Quantities are kept with two decimals, as the stock rows store them.
double stored_quantity(double quantity)
{
    const double rounded = std::round(quantity * 100) / 100;
    return is_nothing(rounded) ? 0 : rounded;
}

} // namespace

std::optional<double> stock_price(const StockPosition& row)
{
    if (is_nothing(row.quantity))
        return std::nullopt;
    return row.value / row.quantity;
}

StockValuation value_stock_movement(const StockPosition& row, const StockMovement& movement)
{
    const double held = is_nothing(row.quantity) ? 0 : row.quantity;
    // A row that holds nothing holds no value.
    const double value = held == 0 ? 0 : row.value;
    const std::optional<double> price = stock_price({held, value});
    // Goods moving at the row's price: an empty row has none and takes the
    // part's purchase price; a price below zero (a row an older release left
    // so) moves nothing.
    const double row_price = price ? std::max(*price, 0.0) : movement.empty_row_price;
    const double quantity = movement.quantity;

    StockValuation result;
    result.cost = movement.cost ? *movement.cost : row_price;
    if (is_nothing(quantity)) {
        result.row = {held, value};
        return result;
    }
    const double after = stored_quantity(held + quantity);
    double kept = 0;
    if (quantity > 0 && held < 0) {
        // The negative quantity is filled at the row's price first; a row
        // filled exactly holds nothing.
        const double filled = std::min(quantity, -held);
        const double filled_value = filled >= -held - kStockQuantityEpsilon ? 0 : value + filled * (value / held);
        kept = filled_value + (quantity - filled) * result.cost;
    } else {
        kept = value + quantity * result.cost;
    }
    // Nothing left holds nothing; no row keeps a value of the other sign than
    // its quantity.
    if (after == 0 || (after > 0 && kept < 0) || (after < 0 && kept > 0))
        kept = 0;
    result.row = {after, kept};
    result.unkept = quantity * result.cost - (kept - value);
    if (std::fabs(result.unkept) < 1e-9)
        result.unkept = 0;
    return result;
}
