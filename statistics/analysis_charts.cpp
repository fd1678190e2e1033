/*
 * Draws the repair analysis charts into a QChartView and reads them back for tests. Each show
 * function first swaps in a new chart through fresh_chart, then adds its one series, then calls
 * add_axes to attach a category axis and a value axis. chart_content walks the current chart's
 * axes and series to recover the title, axis maximum, labels and values.
 */
#include "statistics/analysis_charts.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontMetrics>
#include <QLineSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The new chart is installed in the view before the old one is deleted, so the view never holds a
// deleted chart; a view with no chart yet gives a null old, which delete ignores.
QChart* fresh_chart(QChartView* view, const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    chart->setTitleFont(font);
    QChart* old = view->chart();
    view->setChart(chart);
    delete old;
    return chart;
}

// The value axis counts orders: its ticks stand on whole numbers, about five of
// them from 0 up to the maximum. No label is cut to "…": when the category
// labels do not fit side by side in the view they stand upright.
void add_axes(QChartView* view, QChart* chart, QAbstractSeries* series, const QStringList& labels, double maximum)
{
    auto* x = new QBarCategoryAxis;
    x->append(labels);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPointSizeF(x->labelsFont().pointSizeF());
    x->setLabelsFont(font);
    x->setTruncateLabels(false);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label));
    // The plot takes the view's width less the value axis and the margins.
    const int room = std::max(1, view->width() - 120);
    // Example: six labels with a widest advance of 60 and an average char width of 8 need 408
    // pixels; a view 500 wide leaves room 380, so the labels turn upright.
    if (!labels.isEmpty() && (widest + metrics.averageCharWidth()) * labels.size() > room)
        x->setLabelsAngle(-90);
    auto* y = new QValueAxis;
    y->setLabelsFont(font);
    y->setTruncateLabels(false);
    y->setRange(0, maximum);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTickType(QValueAxis::TicksDynamic);
    y->setTickAnchor(0);
    // Example: a maximum of 23 gives an interval of ceil(4.6) = 5, ticks 0 to 20; a maximum of 10
    // gives 2; below 5 the interval stays 1.
    y->setTickInterval(std::max(1.0, std::ceil(maximum / 5)));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

}  // namespace

// The floor of 10 gives an empty or small list an axis from 0 to 10; {3, 14} gives 14.
double chart_axis_maximum(const QList<double>& values)
{
    double maximum = 10;
    for (double v : values)
        maximum = std::max(maximum, v);
    return maximum;
}

void show_line_chart(QChartView* view, const QString& title, const QStringList& labels, const QList<double>& values)
{
    QChart* chart = fresh_chart(view, title);
    auto* series = new QLineSeries;
    series->setPointsVisible(true);
    // Point x values are the indices 0 to n-1, the positions the category axis gives its labels.
    for (int i = 0; i < values.size(); ++i)
        series->append(i, values.at(i));
    chart->addSeries(series);
    // The points sit on the category positions of the labels.
    add_axes(view, chart, series, labels, chart_axis_maximum(values));
}

// Unlike the line chart, the axis maximum comes from the caller rather than from the values.
void show_bar_chart(QChartView* view, const QString& title, const QStringList& labels, const QList<double>& values,
                    double axis_maximum)
{
    QChart* chart = fresh_chart(view, title);
    auto* set = new QBarSet(QString());
    for (double v : values)
        *set << v;
    auto* series = new QBarSeries;
    series->append(set);
    series->setLabelsVisible(true);
    chart->addSeries(series);
    add_axes(view, chart, series, labels, axis_maximum);
}

// With no chart the content stays default: empty title, maximum 0, no labels or values. Values of
// every line series and bar set are appended in the chart's series order.
ChartContent chart_content(const QChartView* view)
{
    ChartContent content;
    const QChart* chart = view->chart();
    if (!chart)
        return content;
    content.title = chart->title();
    for (QAbstractAxis* axis : chart->axes()) {
        if (auto* y = qobject_cast<QValueAxis*>(axis))
            content.axis_maximum = y->max();
        if (auto* x = qobject_cast<QBarCategoryAxis*>(axis))
            content.labels = x->categories();
    }
    for (QAbstractSeries* series : chart->series()) {
        if (auto* line = qobject_cast<QLineSeries*>(series)) {
            for (const QPointF& p : line->points())
                content.values << p.y();
        } else if (auto* bars = qobject_cast<QBarSeries*>(series)) {
            for (QBarSet* set : bars->barSets())
                for (int i = 0; i < set->count(); ++i)
                    content.values << set->at(i);
        }
    }
    return content;
}
