#pragma once
// The document routine table (documents/document_routines.h) filled by every
// subsystem that owns a family of documents: what the program does at start,
// and what every test of a road that deletes or cancel-audits documents of any
// kind does first.

void register_all_document_routines();
