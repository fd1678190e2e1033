/*
 * Drives open_module, open_window, document_family and the window registry through the
 * DispatcherTest fixture, which records the windows the dispatcher creates and hands ModelessOwned
 * windows a local owner widget. Each test sets g_operator_rights to a string of "#code=1" or
 * "#code=0" entries, makes the call, then checks its return value, the prompt texts captured in
 * prompts, and the recorder's entries with their name, mode, tag, owner and hand-over values.
 * Document codes are "913" followed by a kind, and the kind's family picks the window. The last
 * test refuses, one by one, each right that a window reachable through a right asks for.
 */
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/window_rights.h"
#include "storage/database.h"
#include "support/test_support.h"
#include "support/window_recorder.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

namespace {

using M = WindowMode;

class DispatcherTest : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        // The recorder watches the names dispatcher_windows() returns, and each window it catches
        // is appended to opened.
        recorder = std::make_unique<WindowRecorder>(WindowRecorder::dispatcher_windows());
        // ModelessOwned windows are expected to get this widget as owner, and every other mode a
        // null owner.
        set_window_owner(&owner);
    }
    void TearDown() override
    {
        // The owner pointer is cleared before the fixture's members go, so no later open can be
        // handed the destroyed owner widget.
        set_window_owner(nullptr);
        recorder.reset();
        KorvelTest::TearDown();
    }

    std::unique_ptr<WindowRecorder> recorder;
    QWidget owner;
};

// One row of the fixed-code table: module code, expected window, mode, and the tag the window is
// opened with.
struct FixedCase {
    const char* code;
    const char16_t* window;  // nullptr: nothing opens
    M mode;
    // Empty for every row except the two complaint codes, which open in 新增.
    const char16_t* tag;
};

// Every fixed code with the window it must open.
const FixedCase kFixedCodes[] = {
    {"1131", u"RebuildWindow", M::Modal, u""},
    {"1121", u"SettingsWindow", M::Modal, u""},
    {"1141", u"ImportWizardWindow", M::Modal, u""},
    {"2111", u"RepairManagementWindow", M::Modeless, u""},
    {"2131", u"FollowUpListWindow", M::Modeless, u""},
    {"2141", u"ComplaintWindow", M::Modal, u"新增"},
    {"2151", u"ComplaintWindow", M::Modal, u"新增"},
    {"3101", u"ClockInWindow", M::ModelessOwned, u""},
    {"3111", u"AttendanceSheetWindow", M::Modeless, u""},
    {"3141", u"StockListWindow", M::Modeless, u""},
    {"3151", u"PartDetailStatsWindow", M::Modeless, u""},
    {"4231", u"StaffLoanStockWindow", M::Modeless, u""},
    {"2181", u"ComplaintListWindow", M::Modeless, u""},
    {"2171", u"RepairAnalysisWindow", M::Modeless, u""},
    {"4171", u"StatisticsReportWindow", M::ModelessOwned, u""},
    {"4121", u"BusinessSummaryWindow", M::Modal, u""},
    {"4101", u"PayrollWindow", M::Modal, u""},
    {"4161", u"IncomeExpenseListWindow", M::Modeless, u""},
    {"4151", u"PayrollQueryWindow", M::Modeless, u""},
    {"4131", u"ReceivablePayableWindow", M::Modeless, u""},
    {"5111", u"RightsWindow", M::Modal, u""},
    {"5181", u"PartnerListWindow", M::Modeless, u""},
    {"5171", u"PartsCatalogWindow", M::Modeless, u""},
    {"5222", u"ApplianceCategoryWindow", M::Modal, u""},
    {"5131", u"ApplianceCategoryWindow", M::Modal, u""},
    {"5161", u"ApplianceCategoryWindow", M::Modal, u""},
    {"5101", u"StaffListWindow", M::Modal, u""},
    {"5151", u"ServiceItemWindow", M::Modal, u""},
    {"5141", u"WarehouseWindow", M::Modal, u""},
    {"5211", u"ChartOfAccountsWindow", M::Modal, u""},
    {"5191", u"AccountListWindow", M::Modal, u""},
    {"5201", nullptr, M::Modal, u""},
    {"8991", u"DocumentQueryWindow", M::Modeless, u""},
    {"5221", u"IncomeExpenseCategoryWindow", M::Modal, u""},
    {"5121", u"DictionaryWindow", M::Modal, u""},
    {"1151", u"CommissionSchemeWindow", M::Modal, u""},
    {"4181", u"StocktakeWindow", M::ModelessOwned, u""},
    {"9999", nullptr, M::Modal, u""},  // in no table
};

// Each code is tried twice: first refused, where it must return false with exactly the module
// refusal prompt and no window, then granted, where it must return true with no prompt.
TEST_F(DispatcherTest, every_fixed_code_opens_its_window_only_when_granted)
{
    for (const FixedCase& c : kFixedCodes) {
        const QString code = QString::fromLatin1(c.code);
        SCOPED_TRACE(c.code);

        recorder->opened.clear();
        prompts->shown.clear();
        // The code is present but set to 0, e.g. "#1131=0#".
        g_operator_rights = QStringLiteral("#") + code + QStringLiteral("=0#");
        EXPECT_FALSE(open_module(code));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("您无权操作此模块！")});
        EXPECT_TRUE(recorder->opened.empty());

        prompts->shown.clear();
        // The granted form puts another entry first, e.g. "#1=1#1131=1#" for 1131.
        g_operator_rights = QStringLiteral("#1=1#") + code + QStringLiteral("=1#");
        EXPECT_TRUE(open_module(code));
        EXPECT_TRUE(prompts->shown.empty());
        // 5201 and 9999 still return true when granted, yet open nothing.
        if (!c.window) {
            EXPECT_TRUE(recorder->opened.empty());
            continue;
        }
        ASSERT_EQ(recorder->opened.size(), 1u);
        const OpenedWindow& w = recorder->opened.front();
        EXPECT_EQ(w.name, QString::fromUtf16(c.window));
        EXPECT_EQ(w.mode, c.mode);
        EXPECT_EQ(w.tag, QString::fromUtf16(c.tag));
        EXPECT_EQ(w.owner, c.mode == M::ModelessOwned ? &owner : nullptr);
    }
}

// Backup (1101) shows a save-file prompt starting in the home backup/ folder, and restore (1111)
// shows an open-file prompt. Both return true even with the prompt rejected.
TEST_F(DispatcherTest, backup_and_restore_codes_run_their_commands)
{
    g_operator_rights = QStringLiteral("#1101=1#1111=1#");
    prompts->reject();
    EXPECT_TRUE(open_module(QStringLiteral("1101")));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].kind, PromptKind::SaveFile);
    EXPECT_EQ(prompts->shown[0].initial, home_path(QStringLiteral("backup/")));

    prompts->reject();
    EXPECT_TRUE(open_module(QStringLiteral("1111")));
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_EQ(prompts->shown[1].kind, PromptKind::OpenFile);
    // A rejected restore leaves the database open.
    EXPECT_TRUE(g_database.is_open());

    g_operator_rights = QStringLiteral("#1101=0#1111=0#");
    EXPECT_FALSE(open_module(QStringLiteral("1101")));
    EXPECT_FALSE(open_module(QStringLiteral("1111")));
    // mid(2) skips the two file prompts, leaving one refusal per code.
    EXPECT_EQ(prompts->texts().mid(2),
              (QStringList{QStringLiteral("您无权操作此模块！"), QStringLiteral("您无权操作此模块！")}));
}

// Complaint codes set complaint kinds 35 and 36 and clear the id even though g_complaint_id was
// "77". The appliance codes set start pages 1, 2 and 3 in table order.
TEST_F(DispatcherTest, complaint_and_appliance_codes_set_their_handover)
{
    g_operator_rights = QStringLiteral("#2141=1#2151=1#5222=1#5131=1#5161=1#");
    g_complaint_id = QStringLiteral("77");
    for (const char* code : {"2141", "2151", "5222", "5131", "5161"})
        open_module(QString::fromLatin1(code));
    ASSERT_EQ(recorder->opened.size(), 5u);
    EXPECT_EQ(recorder->opened[0].complaint_kind, QStringLiteral("35"));
    EXPECT_EQ(recorder->opened[0].complaint_id, QString());
    EXPECT_EQ(recorder->opened[1].complaint_kind, QStringLiteral("36"));
    EXPECT_EQ(recorder->opened[1].complaint_id, QString());
    EXPECT_EQ(recorder->opened[2].appliance_start_page, 1);
    EXPECT_EQ(recorder->opened[3].appliance_start_page, 2);
    EXPECT_EQ(recorder->opened[4].appliance_start_page, 3);
}

// With the registry empty, both calls still return true but name the window they could not find;
// 9131 passes although the rights string has no entry for it.
TEST_F(DispatcherTest, a_code_whose_window_is_not_registered_opens_nothing_but_says_so)
{
    clear_window_registry();
    g_operator_rights = QStringLiteral("#5101=1#");
    EXPECT_TRUE(open_module(QStringLiteral("5101")));
    EXPECT_TRUE(open_module(QStringLiteral("9131")));
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("程序中没有窗口“StaffListWindow”，无法打开！"),
                                             QStringLiteral("程序中没有窗口“RepairOrderWindow”，无法打开！")}));
}

// A document kind and the window its family must open.
struct FamilyCase {
    const char* kind;
    const char16_t* window;
};

TEST_F(DispatcherTest, document_code_opens_a_new_document_in_the_window_of_its_family)
{
    // Shipped kinds: 1 repair order (1100), 2 purchase (2101), 7 other income
    // (3101), 4 receipt (4101), 17 transfer (5401), 8 factory settlement (7101).
    const FamilyCase cases[] = {
        {"1", u"RepairOrderWindow"},   {"2", u"StockDocumentWindow"}, {"7", u"IncomeExpenseWindow"},
        {"4", u"ReceiptPaymentWindow"}, {"17", u"TransferWindow"},     {"8", u"BatchSettlementWindow"},
    };
    // An empty rights string refuses none of these document codes.
    g_operator_rights.clear();
    for (const FamilyCase& c : cases) {
        SCOPED_TRACE(c.kind);
        recorder->opened.clear();
        // Every family's id global is first set to "old", so the empty document_id checked below
        // shows it was cleared for a new document.
        for (const DocumentFamily& f : document_families())
            *f.id_global = QStringLiteral("old");
        // E.g. kind 17 gives "91317".
        EXPECT_TRUE(open_module(QStringLiteral("913") + QString::fromLatin1(c.kind)));
        ASSERT_EQ(recorder->opened.size(), 1u);
        const OpenedWindow& w = recorder->opened.front();
        EXPECT_EQ(w.name, QString::fromUtf16(c.window));
        EXPECT_EQ(w.mode, M::Modal);
        EXPECT_EQ(w.tag, QStringLiteral("新增"));
        EXPECT_EQ(w.document_id, QString());
        EXPECT_EQ(w.document_kind, QString::fromLatin1(c.kind));
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(DispatcherTest, document_code_refusals_and_families_without_window)
{
    // Refused kind right.
    g_operator_rights = QStringLiteral("#9131=0#");
    // Kind 1 refused gives the document refusal text, not the module one.
    EXPECT_FALSE(open_module(QStringLiteral("9131")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无权操作此单据！"));

    // Kind switched off.
    g_operator_rights.clear();
    // Flips the switch in the SHWL text of klb row 3, the row that 9133 reads.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("update klb set SHWL = replace(SHWL, '{启用单据:真}', '{启用单据:假}') where ID = 3")));
    EXPECT_FALSE(open_module(QStringLiteral("9133")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单据已被关闭，不能打开！"));

    // A kind without klb row reads as switched off.
    EXPECT_FALSE(open_module(QStringLiteral("91399")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单据已被关闭，不能打开！"));
    EXPECT_TRUE(recorder->opened.empty());

    // Family 6 (salary sheet, kind 39) and 9 (complaint, kind 35): nothing opens.
    prompts->shown.clear();
    EXPECT_TRUE(open_module(QStringLiteral("91339")));
    EXPECT_TRUE(open_module(QStringLiteral("91335")));
    // Both calls return true although no window opens, and no prompt is shown either.
    EXPECT_TRUE(recorder->opened.empty());
    EXPECT_TRUE(prompts->shown.empty());
}

// The category's first digit picks the family: "2309" is the stock family and "7101" batch
// settlement. Empty text, first digits 6, 8, 9 or 0, and text starting with "-" give nullptr.
TEST_F(DispatcherTest, document_family_follows_the_first_digit_of_the_category)
{
    EXPECT_EQ(document_family(QStringLiteral("2309"))->id_global, &g_stock_doc_id);
    EXPECT_EQ(document_family(QStringLiteral("7101"))->kind_global, &g_batch_settlement_doc_kind);
    for (const char* none : {"", "6401", "8000", "9020", "0101", "-1}{"})
        EXPECT_EQ(document_family(QString::fromLatin1(none)), nullptr) << none;
}

// A window that closes itself once shown.
class SelfClosingDialog : public QDialog {
public:
    // The zero-delay timer only fires once an event loop runs, which here is the modal wait, so
    // the dialog accepts itself from inside it.
    explicit SelfClosingDialog(bool* destroyed) : destroyed_(destroyed)
    {
        QTimer::singleShot(0, this, &QDialog::accept);
    }
    ~SelfClosingDialog() override { *destroyed_ = true; }

private:
    // Points at the test's flag, and the destructor sets it so the test can tell the window was
    // deleted.
    bool* destroyed_;
};

TEST_F(DispatcherTest, registry_opens_modal_windows_until_closed_and_leaves_modeless_ones_open)
{
    clear_window_registry();
    // Unlike open_module, open_window returns false for an unregistered name, though it shows the
    // same kind of prompt.
    EXPECT_FALSE(open_window(QStringLiteral("NoSuchWindow"), M::Modal));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("程序中没有窗口“NoSuchWindow”，无法打开！")});

    bool modal_destroyed = false;
    register_window(QStringLiteral("ModalOne"),
                    [&](const WindowRequest&) { return new SelfClosingDialog(&modal_destroyed); });
    EXPECT_TRUE(open_window(QStringLiteral("ModalOne"), M::Modal, QStringLiteral("新增")));
    // The modal open waited for the dialog to close and had deleted it before returning.
    EXPECT_TRUE(modal_destroyed);

    // A modal window that is not a dialog stays open while minimised.
    bool open_after_minimise = false;
    // The flag is set only by the inner timer, which runs after minimising. Its being true proves
    // open_window kept waiting on a minimised non-dialog window until close.
    register_window(QStringLiteral("ModalWidget"), [&](const WindowRequest&) {
        auto* w = new QWidget;
        QTimer::singleShot(0, w, [w, &open_after_minimise] {
            w->showMinimized();
            QTimer::singleShot(0, w, [w, &open_after_minimise] {
                open_after_minimise = true;
                w->close();
            });
        });
        return w;
    });
    EXPECT_TRUE(open_window(QStringLiteral("ModalWidget"), M::Modal));
    EXPECT_TRUE(open_after_minimise);

    // QPointer goes null when the widget is deleted, which the check after the deferred delete
    // relies on.
    QPointer<QWidget> modeless;
    register_window(QStringLiteral("OwnedOne"), [&](const WindowRequest& r) {
        // Parented to r.owner with Qt::Window, so it is its own top-level window.
        modeless = new QWidget(r.owner, Qt::Window);
        return modeless.data();
    });
    EXPECT_TRUE(open_window(QStringLiteral("OwnedOne"), M::ModelessOwned));
    ASSERT_TRUE(modeless);
    EXPECT_TRUE(modeless->isVisible());
    EXPECT_EQ(modeless->parentWidget(), &owner);
    modeless->close();
    // Closing leaves a pending deferred delete; flushing it destroys the window and nulls
    // modeless.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(modeless);

    // A window made without parent gets the owner and keeps its own window flags.
    register_window(QStringLiteral("OwnedDialog"), [&](const WindowRequest&) {
        // Made parentless with a flag, so the dispatcher must reparent it while keeping its type
        // and flags. A plain QWidget::setParent(parent) would reset the window flags.
        modeless = new QDialog(nullptr, Qt::WindowStaysOnTopHint);
        return modeless.data();
    });
    EXPECT_TRUE(open_window(QStringLiteral("OwnedDialog"), M::ModelessOwned));
    ASSERT_TRUE(modeless);
    EXPECT_EQ(modeless->parentWidget(), &owner);
    EXPECT_EQ(modeless->windowType(), Qt::Dialog);
    EXPECT_TRUE(modeless->windowFlags() & Qt::WindowStaysOnTopHint);
    // Deleted by hand, since it is never closed.
    delete modeless.data();
}

} // namespace

namespace {

// The rights walk over the window-opening road: every window a button of
// another window opens asks the rights its own menu road asks, whoever opens
// it. Refused any one of them, nothing opens; with all of them it opens.
TEST_F(DispatcherTest, every_window_a_button_opens_asks_the_rights_of_its_menu_road)
{
    // A second recorder watches exactly the windows this walk opens.
    const QStringList names = windows_opened_through_a_right();
    WindowRecorder opened_windows(names);
    g_repair_order_kind = QStringLiteral("wxsj");  // the caller display's hand-over
    int walked = 0;
    for (const QString& name : names) {
        // Both tags and both complaint kinds are tried, since the rights asked can depend on
        // either.
        for (const QString& tag : {QStringLiteral("新增"), QStringLiteral("修改")}) {
            for (const char* complaint_kind : {"35", "36"}) {
                g_complaint_kind = QString::fromLatin1(complaint_kind);
                const QStringList rights = window_opening_rights(name, tag);
                SCOPED_TRACE((name + QLatin1Char(' ') + tag + QLatin1Char(' ') + g_complaint_kind).toStdString());
                // Combinations that ask no right are skipped and not counted.
                if (rights.isEmpty())
                    continue;
                // E.g. rights {9131, 913101} give "#9131=1#913101=1", and the closing "#" is added
                // where used.
                QString all;
                for (const QString& r : rights)
                    all += QStringLiteral("#") + r + QStringLiteral("=1");
                for (const QString& refused : rights) {
                    opened_windows.opened.clear();
                    prompts->shown.clear();
                    // Only the refused entry turns to 0: refusing 9131 gives "#9131=0#913101=1#".
                    // "#9131=1" cannot match inside "#913101=1" because of the "=".
                    g_operator_rights = QString(all).replace(QStringLiteral("#") + refused + QStringLiteral("=1"),
                                                             QStringLiteral("#") + refused + QStringLiteral("=0"))
                                        + QLatin1Char('#');
                    EXPECT_FALSE(open_window(name, M::Modal, tag)) << refused.toStdString();
                    EXPECT_TRUE(opened_windows.opened.empty()) << refused.toStdString();
                    // A refusal shows exactly one prompt.
                    EXPECT_EQ(prompts->texts().size(), 1) << refused.toStdString();
                }
                opened_windows.opened.clear();
                prompts->shown.clear();
                g_operator_rights = all + QLatin1Char('#');
                EXPECT_TRUE(open_window(name, M::Modal, tag));
                EXPECT_EQ(opened_windows.opened.size(), 1u);
                EXPECT_TRUE(prompts->shown.empty());
                ++walked;
            }
        }
    }
    // At least 20 combinations must be walked, so an empty window list cannot pass.
    EXPECT_GE(walked, 20);
    // A new repair order asks for its kind and the kind's 新增 box; a new
    // complaint or rework record for the code of its menu entry.
    g_complaint_kind = QStringLiteral("36");
    EXPECT_EQ(window_opening_rights(QStringLiteral("RepairOrderWindow"), QStringLiteral("新增")),
              (QStringList{QStringLiteral("9131"), QStringLiteral("913101")}));
    // Matches the hand-over seen for code 2151, which sets complaint kind 36.
    EXPECT_EQ(window_opening_rights(QStringLiteral("ComplaintWindow"), QStringLiteral("新增")),
              QStringList{QStringLiteral("2151")});
    EXPECT_EQ(window_opening_rights(QStringLiteral("PartnerEditWindow"), QStringLiteral("修改")),
              QStringList{QStringLiteral("5181")});
}

} // namespace
