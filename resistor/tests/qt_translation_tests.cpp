#include "apps/qt_translation.h"

#include <QDialogButtonBox>
#include <QPushButton>

#include <gtest/gtest.h>

// The helper both programs call at start-up: Qt's standard buttons then speak Chinese.
TEST(QtChineseTranslation, standard_buttons_read_chinese_once_installed)
{
    ASSERT_TRUE(install_qt_chinese_translation());
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    EXPECT_EQ(box.button(QDialogButtonBox::Open)->text().remove(QLatin1Char('&')).left(2), QStringLiteral("打开"));
}
