#include "finance_fixture.h"

#include "app_frame/tests/support/meanwhile_prompts.h"

#include "app_frame/session.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

namespace {

class SubjectEditing : public FinanceTest {
protected:
    // A new subject under a parent node key as the editor would save it.
    static SubjectForm new_form(const QString& parent_key, const QString& name)
    {
        SubjectForm form;
        form.edit_id = QLatin1Char('-') + parent_key;
        const std::optional<SubjectCode> code = next_subject_code(parent_key);
        if (code) {
            form.code = code->parent_code;
            form.suffix = code->suffix;
        }
        form.name = name;
        return form;
    }

    static QString row(const QString& id)
    {
        return value(QStringLiteral("select BH||'|'||XMBH||'|'||FXMBH||'|'||PX||'|'||MC||'|'||BZ||'|'||XS||'|'||QC "
                                    "from kjkm where ID=?"),
                     {id});
    }

    // The children of 6051 numbered 001..n.
    static void add_income_subjects(int n)
    {
        exec(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n where i<?) "
                            "insert into kjkm (BH, FXMBH, PX, MC) select '6051'||substr('00'||i, -3), '3', i, 'x' from n"),
             {n});
    }
};

TEST_F(SubjectEditing, first_income_subject_is_6051001_under_its_class)
{
    const std::optional<SubjectCode> code = next_subject_code(QStringLiteral("3"));
    ASSERT_TRUE(code);
    EXPECT_EQ(code->parent_code, QStringLiteral("6051"));
    EXPECT_EQ(code->suffix, QStringLiteral("001"));

    SubjectForm form = new_form(QStringLiteral("3"), QStringLiteral("维修收入"));
    form.remark = QStringLiteral("上门");
    const std::optional<QString> id = save_subject(form);
    ASSERT_TRUE(id);
    EXPECT_GT(id->toInt(), 283);
    EXPECT_EQ(row(*id), QStringLiteral("6051001|%1|3|1|维修收入|上门|假|").arg(*id));

    SubjectForm second = new_form(QStringLiteral("3"), QStringLiteral("配件收入"));
    EXPECT_EQ(second.suffix, QStringLiteral("002"));
    second.stopped = true;
    const std::optional<QString> next = save_subject(second);
    ASSERT_TRUE(next);
    EXPECT_EQ(row(*next), QStringLiteral("6051002|%1|3|2|配件收入||真|").arg(*next));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(SubjectEditing, the_998th_child_is_the_last_one_proposed)
{
    add_income_subjects(997);
    const std::optional<SubjectCode> last = next_subject_code(QStringLiteral("3"));
    ASSERT_TRUE(last);
    EXPECT_EQ(last->suffix, QStringLiteral("998"));
    // A grandchild does not count as a child.
    add_subject(QStringLiteral("6051001001"), QStringLiteral("孙"), QStringLiteral("3"));
    EXPECT_EQ(next_subject_code(QStringLiteral("3"))->suffix, QStringLiteral("998"));

    exec(QStringLiteral("delete from kjkm where BH like '6051___'"));
    add_income_subjects(998);
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where BH like '6051___'")), 998);
    EXPECT_FALSE(next_subject_code(QStringLiteral("3")));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("编号超过数量，请用子目录设置！")});
}

TEST_F(SubjectEditing, refusals_show_their_box_and_write_nothing)
{
    add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    const int before = count(QStringLiteral("select ID from kjkm"));
    struct Case {
        QString suffix;
        QString name;
        QString message;
    };
    const QList<Case> cases{
        {"002", "", "请添写名称！"},
        {"002", "   ", "请添写名称！"},
        {"001", "维修", "科目代码不能重复！"},
        {"02", "维修", "科目代码要为3位数！"},
        {"0002", "维修", "科目代码要为3位数！"},
        {"ab1", "维修", "科目代码要为3位数！"},
        {"０１２", "维修", "科目代码要为3位数！"},
        {"'; ", "维修", "科目代码要为3位数！"},
    };
    for (const Case& c : cases) {
        prompts->shown.clear();
        SubjectForm form;
        form.edit_id = QStringLiteral("-3");
        form.code = QStringLiteral("6051");
        form.suffix = c.suffix;
        form.name = c.name;
        EXPECT_FALSE(save_subject(form)) << c.suffix.toStdString();
        EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.suffix.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm")), before);

    prompts->shown.clear();
    EXPECT_FALSE(next_subject_code(QStringLiteral("9999")));
    EXPECT_FALSE(next_subject_code(QStringLiteral("-1")));
    EXPECT_EQ(prompts->texts(), (QStringList{"无编号读出，失败！", "无编号读出，失败！"}));
}

TEST_F(SubjectEditing, names_with_quotes_and_emoji_are_stored_as_typed)
{
    SubjectForm form = new_form(QStringLiteral("4"), QStringLiteral("O'Neil 的\"费用\" 😀 %_"));
    form.remark = QStringLiteral("'); drop table kjkm; --");
    const std::optional<QString> id = save_subject(form);
    ASSERT_TRUE(id);
    EXPECT_EQ(row(*id), QStringLiteral("6402001|%1|4|1|O'Neil 的\"费用\" 😀 %_|'); drop table kjkm; --|假|").arg(*id));
}

TEST_F(SubjectEditing, edit_keeps_code_and_link_and_passes_its_own_code)
{
    const QString id = add_subject(QStringLiteral("6052001"), QStringLiteral("海尔维修"), QStringLiteral("219"));
    exec(QStringLiteral("update kjkm set QC='<7>' where ID=?"), {id});
    SubjectForm form;
    form.is_new = false;
    form.edit_id = id;
    form.record_id = id;
    form.code = QStringLiteral("6052001");
    form.suffix = QStringLiteral("x");  // ignored for an edit
    form.name = QStringLiteral("海尔上门维修");
    form.remark = QStringLiteral("改");
    form.stopped = true;
    form.brand = QStringLiteral("<8>");
    ASSERT_EQ(save_subject(form), id);
    EXPECT_EQ(row(id), QStringLiteral("6052001|%1|219|1|海尔上门维修|改|真|<7>").arg(id));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// A subject at the top of the 64-bit ID range: an edit saves it under its own
// ID, and the edit ID of a new subject under it names it as the parent.
TEST_F(SubjectEditing, a_subject_at_the_top_of_the_id_range_is_edited_and_named_as_a_parent)
{
    const QString top = QStringLiteral("9223372036854775807");
    exec(QStringLiteral("insert into kjkm (ID, BH, XMBH, FXMBH, PX, MC, BZ, XS, XT, QC) "
                        "values (?, '1002008', ?, '2', 1, '顶行', '', '假', '', '')"),
         {top, top});
    SubjectForm form;
    form.is_new = false;
    form.edit_id = top;
    form.record_id = top;
    form.code = QStringLiteral("1002008");
    form.name = QStringLiteral("顶行银行");
    ASSERT_EQ(save_subject(form), top) << prompts->texts().join(';').toStdString();
    EXPECT_EQ(row(top), QStringLiteral("1002008|%1|2|1|顶行银行||假|").arg(top));
    EXPECT_EQ(subject_parent_key(top), QStringLiteral("2"));
    EXPECT_EQ(subject_parent_key(QLatin1Char('-') + top), top);
    const SubjectForm child = new_form(top, QStringLiteral("子帐户"));
    EXPECT_EQ(child.code + child.suffix, QStringLiteral("1002008001"));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(';').toStdString();
}

TEST_F(SubjectEditing, brand_subjects_take_the_brand_or_the_shared_link)
{
    SubjectForm own = new_form(QString::number(kBrandFeeHeading), QStringLiteral("海尔维修"));
    own.brand = QStringLiteral("<7>");
    const std::optional<QString> a = save_subject(own);
    ASSERT_TRUE(a);
    EXPECT_EQ(row(*a), QStringLiteral("6052001|%1|219|1|海尔维修||假|<7>").arg(*a));

    SubjectForm shared = new_form(QString::number(kBrandFeeHeading), QStringLiteral("通用维修"));
    shared.brand = QStringLiteral("<7>");
    shared.shared_brand = true;
    const std::optional<QString> b = save_subject(shared);
    ASSERT_TRUE(b);
    EXPECT_EQ(row(*b), QStringLiteral("6052002|%1|219|2|通用维修||假|<共用品牌会计科目>").arg(*b));
}

TEST_F(SubjectEditing, parent_key_of_an_edited_subject_is_its_own_parent)
{
    const QString id = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    EXPECT_EQ(subject_parent_key(QStringLiteral("-219")), QStringLiteral("219"));
    EXPECT_EQ(subject_parent_key(id), QStringLiteral("3"));
    EXPECT_EQ(subject_parent_key(QStringLiteral("283")), QStringLiteral("1"));
}

TEST_F(SubjectEditing, a_failure_after_the_insert_leaves_no_row)
{
    exec(QStringLiteral("create trigger no_code before update of BH on kjkm "
                        "begin select raise(abort, 'code refused'); end"));
    const int before = count(QStringLiteral("select ID from kjkm"));
    EXPECT_FALSE(save_subject(new_form(QStringLiteral("3"), QStringLiteral("维修收入"))));
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm")), before);
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where MC='分类'")), 0);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("code refused")));
    EXPECT_FALSE(g_database.in_transaction());
}

TEST_F(SubjectEditing, a_failed_edit_leaves_the_subject_as_it_was)
{
    const QString id = add_subject(QStringLiteral("6402001"), QStringLiteral("房租"), QStringLiteral("4"));
    exec(QStringLiteral("create trigger no_rename before update of MC on kjkm "
                        "begin select raise(abort, 'rename refused'); end"));
    SubjectForm form;
    form.is_new = false;
    form.edit_id = id;
    form.record_id = id;
    form.code = QStringLiteral("6402001");
    form.name = QStringLiteral("房租水电");
    form.stopped = true;
    EXPECT_FALSE(save_subject(form));
    EXPECT_EQ(value(QStringLiteral("select MC||'|'||XS from kjkm where ID=?"), {id}), QStringLiteral("房租|假"));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("rename refused")));
}

class SubjectDelete : public FinanceTest {};

TEST_F(SubjectDelete, checks_run_in_order_and_refusals_keep_the_row)
{
    const QString parent = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    const QString child = add_subject(QStringLiteral("6051001001"), QStringLiteral("上门"), parent);
    const QString posted = add_subject(QStringLiteral("6051002"), QStringLiteral("配件收入"), QStringLiteral("3"));
    post(posted, 10, QStringLiteral("2026-03-01"));
    const QString drafted = add_subject(QStringLiteral("6051003"), QStringLiteral("其它收入"), QStringLiteral("3"));
    exec(QStringLiteral("insert into cg_djfygl (DJID, ZHID, JE) values ('9', ?, 5)"), {drafted});
    exec(QStringLiteral("update kjkm set XT='1' where ID=?"), {child});

    struct Case {
        QString id;
        QString message;
    };
    for (const Case& c : {Case{QStringLiteral("3"), "系统设定，不能删除！"}, Case{child, "系统设定，不能删除！"},
                          Case{parent, "此记录还有下级子项目，不能删除！"},
                          Case{posted, "此记录还有相关数据，不能删除或设置期初！"},
                          Case{drafted, "此记录还有相关数据，不能删除或设置期初！"}}) {
        prompts->shown.clear();
        EXPECT_FALSE(delete_subject_row(c.id, QStringLiteral("确定删除吗?"), QuestionButtons::YesNo));
        EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.id.toStdString();
        EXPECT_EQ(count(QStringLiteral("select ID from kjkm where ID=?"), {c.id}), 1);
    }

    // A parent whose children hang by node key only is still a parent.
    const QString odd = add_subject(QStringLiteral("6051004"), QStringLiteral("杂项"), QStringLiteral("3"));
    add_subject(QStringLiteral("6402009"), QStringLiteral("挂错"), odd);
    prompts->shown.clear();
    EXPECT_FALSE(delete_subject_row(odd, QStringLiteral("确定删除吗?"), QuestionButtons::YesNo));
    EXPECT_EQ(prompts->texts(), QStringList{"此记录还有下级子项目，不能删除！"});
}

TEST_F(SubjectDelete, asks_then_deletes_and_shows_a_failed_delete)
{
    const QString id = add_subject(QStringLiteral("1002001"), QStringLiteral("工商银行"), QStringLiteral("2"));
    prompts->reject();
    EXPECT_FALSE(delete_subject_row(id, QStringLiteral("是否确认删除数据？"), QuestionButtons::YesNo));
    EXPECT_EQ(prompts->texts(), QStringList{"是否确认删除数据？"});
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where ID=?"), {id}), 1);

    exec(QStringLiteral("create trigger keep before delete on kjkm begin select raise(abort, 'kept'); end"));
    prompts->shown.clear();
    prompts->accept();
    EXPECT_FALSE(delete_subject_row(id, QStringLiteral("是否确认删除数据？"), QuestionButtons::YesNo));
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据删除出错啦！")));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("kept")));

    exec(QStringLiteral("drop trigger keep"));
    prompts->accept();
    EXPECT_TRUE(delete_subject_row(id, QStringLiteral("是否确认删除数据？"), QuestionButtons::YesNo));
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where ID=?"), {id}), 0);
}

TEST_F(SubjectDelete, a_sub_account_added_while_the_question_is_open_keeps_the_account)
{
    auto asked = std::make_shared<MeanwhilePrompts>();
    set_prompt_backend(asked);
    prompts = asked;
    const QString id = add_subject(QStringLiteral("1002001"), QStringLiteral("工商银行"), QStringLiteral("2"));
    // The other computer adds a sub-account under it while this one asks.
    std::optional<QString> child;
    asked->meanwhile = [&] {
        SubjectForm form;
        form.edit_id = QStringLiteral("-") + id;
        form.code = QStringLiteral("1002001");
        form.suffix = QStringLiteral("001");
        form.name = QStringLiteral("工行分户");
        child = save_subject(form);
    };
    asked->accept();
    EXPECT_FALSE(delete_subject_row(id, QStringLiteral("是否确认删除数据？"), QuestionButtons::YesNo));
    ASSERT_TRUE(child.has_value());
    EXPECT_EQ(prompts->texts(), (QStringList{"是否确认删除数据？", "此记录还有下级子项目，不能删除！"}));
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where ID=?"), {id}), 1);

    // The other way round: the account is gone before the sub-account is saved.
    const QString gone = add_subject(QStringLiteral("1002002"), QStringLiteral("农业银行"), QStringLiteral("2"));
    exec(QStringLiteral("delete from kjkm where ID=?"), {gone});
    prompts->shown.clear();
    SubjectForm form;
    form.edit_id = QStringLiteral("-") + gone;
    form.code = QStringLiteral("1002002");
    form.suffix = QStringLiteral("001");
    form.name = QStringLiteral("农行分户");
    EXPECT_FALSE(save_subject(form));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("上级科目（ID=%1）已被其他电脑删除，不能保存！").arg(gone)});
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where BH='1002002001'")), 0);
}

} // namespace
