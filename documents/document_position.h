#pragma once
// The steps to the previous and next document of a kind, for every document
// window.
//
// The documents of a kind are its wxsj rows (KID = kind ID) in ascending ID
// order. A step reads the neighbouring ID of the kind from the index of kind
// and ID and nothing else; windows load the document by that ID. Nothing counts
// the documents before one to find its place: for a recent document that would
// read every document of its kind.

#include <QString>

enum class DocumentStep { Previous, Next };

// The ID of the neighbouring document of the kind in the step's direction; empty
// when there is none or the query failed (its error box shown). From a new
// document (empty ID) the previous one is the last of the kind and there is no
// next one. A condition on wxsj, when given, passes over the documents it
// leaves out (an operator who may see only his own).
QString neighbour_document(const QString& kind_id, const QString& document_id, DocumentStep step,
                           const QString& only_where = QString());

// A document window's place among the documents of its kind.
struct DocumentPlace {
    QString kind_id;
    QString document_id;  // empty: a new document
    QString only_where;   // the steps pass over the documents this leaves out

    // Moves to the neighbouring document. When there is none the message
    // "无记录了！" is shown and the place stays as it was; false then and after
    // a failed query.
    bool step(DocumentStep direction);
};
