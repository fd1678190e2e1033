/*
 * Turns an "ID|kind" text into an open document window and maps a kind to its counterparty table.
 * The family, found from business category kind[9], supplies the window name and the globals that
 * the window reads. open_document writes the ID global first and the kind global only after the
 * reach check passes.
 */
#include "documents/open_document.h"

#include "app_frame/document_kind.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/rights.h"
#include "documents/document_rights.h"

#include <QStringList>

void open_document(const QString& handover)
{
    const QStringList parts = handover.split(QLatin1Char('|'));
    if (parts.size() < 2)
        return;
    const QString& document_id = parts[0];
    const QString& kind_id = parts[1];
    if (!check_right(QStringLiteral("913") + kind_id, true))
        return;
    const DocumentKind kind = load_document_kind(kind_id);
    const DocumentFamily* family = document_family(kind[9]);
    if (!family)
        return;
    *family->id_global = document_id;
    if (document_id.isEmpty())
        return;
    // The row may have been listed before another computer changed the
    // operator: his standing and, for a repair order, 90010 asked now.
    if (!may_reach_stored_order(document_id))
        return;
    *family->kind_global = kind_id;
    open_window(QString::fromUtf16(family->window), WindowMode::Modal, QStringLiteral("修改"));
}

QString party_table_for_kind(const DocumentKind& kind)
{
    const QString category = kind[9];
    if (category.size() < 2)
        return {};
    // Category "13" gives khsj; a one-character category returns empty above.
    switch (category.at(1).unicode()) {
    case u'3':
        return QStringLiteral("ygsj");
    case u'2':
        return QStringLiteral("dqpp");
    case u'5':
        return QStringLiteral("kfsj");
    case u'1':
        return QStringLiteral("khsj");
    default:
        return {};
    }
}
