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

TEST(MaskedDateKey, separators_backspace_and_delete_are_swallowed)
{
    DateBox box(QStringLiteral("2026-03-05 09:30"), 6);
    for (Qt::Key key : {Qt::Key_Minus, Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Underscore})
        QTest::keyClick(&box.edit, key);
    EXPECT_EQ(box.edit.text(), QStringLiteral("2026-03-05 09:30"));
    // The arrows still move the caret.
    QTest::keyClick(&box.edit, Qt::Key_Left);
    EXPECT_EQ(box.edit.cursorPosition(), 5);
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

TEST(MaskedDateKey, a_wide_selection_collapses_to_the_last_set_length)
{
    DateBox box(QStringLiteral("2026-03-05"), 0);
    box.edit.selectAll();
    box.type(QStringLiteral("1"));  // nothing set yet: caret at the start
    EXPECT_EQ(box.edit.text(), QStringLiteral("1026-03-05"));
    box.edit.selectAll();
    box.type(QStringLiteral("9"));  // one character kept selected: typing goes after it
    EXPECT_EQ(box.edit.text(), QStringLiteral("1926-03-05"));
}
