#pragma once
// ComplaintListWindow "返修投诉处理": the complaint and rework records of a date
// range, optionally those penalising one staff member with that member's total.

#include <QWidget>

class DataGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;

class ComplaintListWindow : public QWidget {
    Q_OBJECT
public:
    explicit ComplaintListWindow(QWidget* parent = nullptr);

    void run_complaint_list_toolbar(int button);
    void query_complaints(const QString& table = QStringLiteral("ts"));
    void open_complaint_record();

    DataGrid* grid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QDateEdit* first_ = nullptr;
    QDateEdit* last_ = nullptr;
    QComboBox* staff_ = nullptr;
    QCheckBox* complaints_ = nullptr;
    QCheckBox* reworks_ = nullptr;
    DataGrid* grid_ = nullptr;
};
