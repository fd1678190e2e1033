#include "app_frame/masked_date_edit.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A date box with the keys routed through masked_date_key, caret at position.
struct DateBox {
    explicit DateBox(const QString& text, int position)
    {
        edit.setText(text);
        edit.setCursorPosition(position);
        install_masked_date_keys(&edit);
    }
    void type(const QString& digits)
    {
        for (const QChar c : digits)
            QTest::keyClick(&edit, c.toLatin1());
    }
    QLineEdit edit;
};

} // namespace

TEST(MaskedDateKey, end_of_text_swallows_every_key_but_the_arrows)
{
    QLineEdit edit(QStringLiteral("2026-03-05"));
    edit.setCursorPosition(10);
    for (int key : {int('1'), int('A'), 189, 8, 46, 13})
        EXPECT_FALSE(masked_date_key(&edit, key)) << key;
    for (int key : {37, 39})
        EXPECT_TRUE(masked_date_key(&edit, key)) << key;
}

// A typed separator steps over the box's own; Backspace and Delete clear (to
// "0") the digit they reach, skipping separators, or every digit selected.
TEST(MaskedDateKey, separators_step_over_and_backspace_and_delete_clear_what_they_reach)
{
    struct Case {
        const char* text;
        int position;
        int selected;  // characters selected from position on
        Qt::Key key;
        const char* result;
        int caret;
    } cases[] = {
        {"2026-03-05 09:30", 4, 0, Qt::Key_Minus, "2026-03-05 09:30", 5},
        {"2026-03-05 09:30", 6, 0, Qt::Key_Minus, "2026-03-05 09:30", 6},  // no separator there: nothing
        {"2026-03-05 09:30", 10, 0, Qt::Key_Space, "2026-03-05 09:30", 11},
        {"2026-03-05 09:30", 6, 0, Qt::Key_Underscore, "2026-03-05 09:30", 6},
        {"2026-03-05 09:30", 7, 0, Qt::Key_Backspace, "2026-00-05 09:30", 6},
        {"2026-03-05 09:30", 5, 0, Qt::Key_Backspace, "2020-03-05 09:30", 3},  // over the "-"
        {"2026-03-05 09:30", 0, 0, Qt::Key_Backspace, "2026-03-05 09:30", 0},
        {"2026-03-05 09:30", 4, 0, Qt::Key_Delete, "2026-03-05 09:30", 6},     // over the "-": the 0
        {"2026-03-05 09:30", 14, 0, Qt::Key_Delete, "2026-03-05 09:00", 15},
        {"2026-03-05 09:30", 16, 0, Qt::Key_Delete, "2026-03-05 09:30", 16},
        {"2026-03-05 09:30", 5, 5, Qt::Key_Delete, "2026-00-00 09:30", 5},
        {"2026-03-05 09:30", 11, 5, Qt::Key_Backspace, "2026-03-05 00:00", 11},
    };
    for (const Case& c : cases) {
        DateBox box(QString::fromLatin1(c.text), c.position);
        if (c.selected > 0)
            box.edit.setSelection(c.position, c.selected);
        QTest::keyClick(&box.edit, c.key);
        EXPECT_EQ(box.edit.text(), QString::fromLatin1(c.result)) << c.text << " @" << c.position << " key " << c.key;
        EXPECT_EQ(box.edit.cursorPosition(), c.caret) << c.text << " @" << c.position << " key " << c.key;
    }
    // The arrows still move the caret; letters never enter.
    DateBox box(QStringLiteral("2026-03-05 09:30"), 6);
    QTest::keyClick(&box.edit, Qt::Key_Left);
    EXPECT_EQ(box.edit.cursorPosition(), 5);
    box.type(QStringLiteral("a"));
    EXPECT_EQ(box.edit.text(), QStringLiteral("2026-03-05 09:30"));
}

TEST(MaskedDateKey, typing_over_a_date_keeps_its_separators)
{
    struct Case {
        const char* text;
        int position;
        const char* typed;
        const char* result;
    } cases[] = {
        {"2026-03-05", 0, "20270412", "2027-04-12"},
        {"2026-03-05", 4, "1", "2026-13-05"},  // at a "-": the digit after it
        {"2026-03-05 09:30", 10, "1", "2026-03-05 19:30"},
        {"2026-03-05 09:30", 13, "4", "2026-03-05 09:40"},
        {"2026-03-05", 9, "79", "2026-03-07"},  // the last digit, then the end
    };
    for (const Case& c : cases) {
        DateBox box(QString::fromLatin1(c.text), c.position);
        box.type(QString::fromLatin1(c.typed));
        EXPECT_EQ(box.edit.text(), QString::fromLatin1(c.result)) << c.text << " @" << c.position;
    }
}

// A date-time typed in the form the box shows lands as typed, from the caret
// or over a selection (written from the selection's start).
TEST(MaskedDateKey, a_date_time_typed_as_the_box_shows_it_lands_as_typed)
{
    struct Case {
        const char* text;
        int position;
        int selected;
        const char* typed;
        const char* result;
    } cases[] = {
        {"0000-00-00 00:00", 0, 0, "2026-12-14 16:00", "2026-12-14 16:00"},
        {"0000-00-00 00:00", 0, 16, "2026-12-14 16:00", "2026-12-14 16:00"},
        {"2026-03-05 09:30", 0, 16, "2026-12-14 16:00", "2026-12-14 16:00"},
        {"2026-03-05 09:30", 11, 5, "16:00", "2026-03-05 16:00"},
        {"2026-03-05 09:30", 5, 2, "12", "2026-12-05 09:30"},
        {"2026-03-05", 0, 10, "1", "1026-03-05"},
        {"2026-03-05", 0, 0, "2027-4-1", "2027-41-05"},  // short parts are not guessed: digits go where typed
    };
    for (const Case& c : cases) {
        DateBox box(QString::fromLatin1(c.text), c.position);
        if (c.selected > 0)
            box.edit.setSelection(c.position, c.selected);
        box.type(QString::fromLatin1(c.typed));
        EXPECT_EQ(box.edit.text(), QString::fromLatin1(c.result)) << c.text << " typed " << c.typed;
    }
    // Typed over a selection made again each time, as the mouse does.
    DateBox box(QStringLiteral("2026-03-05"), 0);
    box.edit.selectAll();
    box.type(QStringLiteral("1"));
    box.edit.selectAll();
    box.type(QStringLiteral("9"));
    EXPECT_EQ(box.edit.text(), QStringLiteral("9026-03-05"));
}
