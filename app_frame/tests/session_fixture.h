#pragma once
// What the login, exit and backup tests share: a program folder with the
// shipped database, cheap password hashes, a recorded program end, and no
// window left behind.

#include "storage/database.h"
#include "support/test_support.h"

#include <QString>

#include <optional>

class SessionTest : public KorvelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Destroys windows closed with deleteLater.
    static void flush_deletes();
    // Clicks the named button of the next exit dialog once it is shown.
    static void answer_exit_dialog(const QString& button);

    // The code end_program was called with, if it was.
    std::optional<int> ended;
};
