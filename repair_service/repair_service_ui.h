#pragma once
// Small controls the repair management windows share.

#include <QString>

#include <functional>

class QComboBox;
class QDateEdit;
class QWidget;

// A date picker with a calendar pop-up, showing yyyy-MM-dd.
QDateEdit* make_service_date_box(QWidget* parent, const QString& name);
// A combo whose list is refilled each time it is about to open.
QComboBox* make_refilling_combo(QWidget* parent, std::function<void(QComboBox*)> refill);
