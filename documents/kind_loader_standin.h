#pragma once
// Stand-in for the kind loader of app_frame until it lands on main.
#include "app_frame/document_kind.h"
#include <QString>
DocumentKind load_document_kind(const QString& kind_id, int report_missing = 0);
