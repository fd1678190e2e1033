#pragma once
// The records a rights-filtered list offers, and the cash and bank accounts of
// the documents' 帐户 lists.

#include <QList>
#include <QString>

#include <optional>

class QComboBox;

// The rows fill_rights_filtered_combo (combo_helpers.h) offers, in its order;
// nothing after a failed query (its error box shown).
struct ChoosableRecord {
    QString id;
    QString code;  // BH
    QString name;  // MC
};
std::optional<QList<ChoosableRecord>> rights_filtered_records(const QString& table, const QString& condition);

// The cash and bank accounts a document's 帐户 list offers: the leaf accounts
// under 1001 and 1002 that are not stopped (and, read through the routines
// here, that the operator may use).
QString document_account_condition();
// The 帐户 list of a document window: fill_rights_filtered_combo with those.
bool fill_document_account_combo(QComboBox* combo, const QString& first_item = QString(),
                                 std::optional<qint64> id_to_select = std::nullopt);
