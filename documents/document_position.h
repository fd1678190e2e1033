#pragma once
// Where a document stands among the documents of its kind, and the steps to the
// previous and next one, for every document window.
//
// The documents of a kind are its wxsj rows (KID = kind ID) in ascending ID
// order. The position of a document is the number of documents of its kind
// with a smaller ID: 0 for the first; a new document, not stored yet (empty
// ID), stands after the last, at the number of documents of the kind. A step
// reads the neighbouring ID of the kind from the index of kind and ID; windows
// load the document by that ID, never by counting rows up to a position.

#include <QString>

enum class DocumentStep { Previous, Next };

// The position of the document among its kind; -1 after a failed query (its
// error box shown).
qint64 document_position(const QString& kind_id, const QString& document_id);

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
    qint64 position = 0;
    QString only_where;   // the steps pass over the documents this leaves out

    // Finds the position of document_id; false after a failed query.
    bool locate();
    // Moves to the neighbouring document and its position. When there is none
    // the message "无记录了！" is shown and the place stays as it was; false then
    // and after a failed query.
    bool step(DocumentStep direction);
};
