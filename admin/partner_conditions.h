#pragma once
// What the partner list and the partner form compose without widgets: the
// category code kept in khsj.LBBM, the list conditions of the category tree and
// the two searches, and the LBBM/LBMC texts of the ticked categories.
//
// Search words enter the conditions through like_contains(): quoted, with "%"
// and "_" escaped, so a quote, "%" or "_" is sought as itself.

#include <QList>
#include <QString>

// The code of a partner category in LBBM: the last eight characters of
// "00000000" + the category's code ("12" gives 00000012, the root -1 000000-1).
QString partner_category_code(const QString& code);

// True when the partner's LBBM names the category.
bool partner_in_category(const QString& lbbm, const QString& code);

// The list of a tree node: partners ticked on that very category (a positive
// code, or the roots -1 and -6) that are not stopped; empty for any other node.
QString partner_category_condition(const QString& code);

// The quick search: number, name, telephones, address or post code holding the
// text; stopped partners never.
QString partner_quick_search_condition(const QString& text);

// The search form: the quick search's columns and the remark; within the
// category when a category code is given; stopped partners only when asked.
QString partner_search_condition(const QString& text, const QString& category_code, bool include_stopped);

// One ticked node of the form's category tree.
struct TickedCategory {
    QString code;
    QString name;
};

// LBBM and LBMC of the ticked nodes, given in tree order: each code (name)
// followed by "#", put in front, so that the last ticked node comes first.
struct PartnerCategoryTexts {
    QString codes;
    QString names;
};
PartnerCategoryTexts partner_category_texts(const QList<TickedCategory>& ticked);
