#pragma once
// Which business partners a document kind's partner list offers.

#include <QString>

// The kind whose partners a kind also offers: a return offers the partners of
// the kind it takes back (进货退货单 those of 进货单, 销售退货单 those of 销售单);
// empty for every other kind. Spaces in the name do not count.
QString mirrored_partner_kind(const QString& kind_name);

// The condition on khsj for the partners a kind's list offers: those whose
// partner type (DWLX) is the kind's name, or the name of the kind it mirrors
// (the sales side also those with no type, the repair counter's customers),
// and that are not stopped.
QString partner_list_condition(const QString& kind_name);
