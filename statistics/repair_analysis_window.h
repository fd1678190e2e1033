#pragma once
// 维修分析: monthly trend, grouped statistics, work-order, state and repairman
// statistics of the repair orders of a period, with grid and charts.

#include "app_frame/wait_cursor.h"

#include <QWidget>

#include <functional>
#include <optional>

class DataGrid;
class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolBox;
class SlicedAnalysis;
struct AnalysisPeriod;

class RepairAnalysisWindow : public QWidget {
    Q_OBJECT
public:
    explicit RepairAnalysisWindow(QWidget* parent = nullptr);
    ~RepairAnalysisWindow() override;

    void show_analysis_page(int n);
    void start_grouped_statistics();
    void repair_monthly_trend();
    void repair_grouped_statistics(const QString& column);
    void work_order_statistics();
    void repair_state_statistics();
    void repairman_statistics();
    // The "日期" menu: RQ, PGRQ, WGRQ or FJRQ with its caption.
    void choose_date_field(const QString& column, const QString& caption);

    DataGrid* grid() const { return grid_; }
    QChartView* line_chart() const { return line_; }
    QChartView* bar_chart() const { return bar_; }
    QDateEdit* from_date() const { return from_; }
    QDateEdit* to_date() const { return to_; }
    QComboBox* grouping() const { return grouping_; }
    QCheckBox* by_brand() const { return brand_; }
    QCheckBox* by_warranty() const { return warranty_; }
    QString date_field() const { return date_field_; }
    // A statistic is being computed between events: its grid and chart stay
    // empty until it is final.
    bool computing() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AnalysisPeriod period() const;
    // Starts the statistic (`start`, run again when the period changes
    // before it is final) and shows it with `show` once final.
    void compute(std::function<void()> start, std::function<void(bool ok)> show);
    void stop_computing();
    // The statistic under way computed again (the period changed).
    void compute_again();

    QToolBox* menu_ = nullptr;
    QTabWidget* pages_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QLabel* date_label_ = nullptr;
    QComboBox* grouping_ = nullptr;
    QCheckBox* brand_ = nullptr;
    QCheckBox* warranty_ = nullptr;
    QComboBox* makers_ = nullptr;
    DataGrid* grid_ = nullptr;
    QChartView* line_ = nullptr;
    QChartView* bar_ = nullptr;
    QSplitter* splitter_ = nullptr;
    QWidget* charts_ = nullptr;
    QLabel* cover1_ = nullptr;
    QLabel* cover2_ = nullptr;
    QPushButton* print_ = nullptr;
    QPushButton* export_ = nullptr;
    QString date_field_ = QStringLiteral("RQ");
    SlicedAnalysis* analysis_ = nullptr;
    std::function<void()> restart_;
    std::function<void(bool)> show_result_;
    std::optional<WaitCursor> busy_;
    int database_listener_ = 0;
};

void register_repair_analysis_window();
