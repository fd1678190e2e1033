#pragma once
// The charts of the repair analysis: a line chart and a bar chart, each given a
// title, its labels and values; the value axis runs to 10, or to the largest
// value when that is higher.

#include <QList>
#include <QString>
#include <QStringList>

class QChartView;

// The axis maximum: 10, raised to the largest value.
double chart_axis_maximum(const QList<double>& values);

void show_line_chart(QChartView* view, const QString& title, const QStringList& labels, const QList<double>& values);
void show_bar_chart(QChartView* view, const QString& title, const QStringList& labels, const QList<double>& values,
                    double axis_maximum);

// Read back for tests: title, axis maximum, labels and values of a chart.
struct ChartContent {
    QString title;
    double axis_maximum = 0;
    QStringList labels;
    QList<double> values;
};
ChartContent chart_content(const QChartView* view);
