/*
 * PagesReadWhole sets both page times of SlicedCount to kWholePage for its lifetime and restores
 * -1 when destroyed. wait_until_counted waits until a window shows no pending count.
 */
#include "list_counts.h"

#include "app_frame/data_grid.h"
#include "storage/sliced_count.h"

#include <QLabel>
#include <QTest>

PagesReadWhole::PagesReadWhole()
{
    SlicedCount::set_page_read_ms(kWholePage);
    SlicedCount::set_page_cut_ms(kWholePage);
}

PagesReadWhole::~PagesReadWhole()
{
    SlicedCount::set_page_cut_ms(-1);
    SlicedCount::set_page_read_ms(-1);
}

bool wait_until_counted(const QWidget* window)
{
    // qWaitFor keeps processing events between checks and returns false if the condition still
    // fails after 60000 ms.
    return QTest::qWaitFor(
        [window] {
            for (const QLabel* label : window->findChildren<QLabel*>())
                if (label->text().contains(QStringLiteral("…")))
                    return false;
            for (const DataGrid* grid : window->findChildren<DataGrid*>())
                if (grid->filling())
                    return false;
            return true;
        },
        60000);
}
