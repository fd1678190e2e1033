#include "app_frame/rights.h"

#include "app_frame/prompt.h"
#include "app_frame/session.h"

#include <QStringView>

namespace {

bool is_family_code(QStringView code)
{
    if (code.size() < 3)
        return false;
    const QStringView head = code.left(3);
    for (const char16_t* family : {u"911", u"912", u"913", u"917", u"914"})
        if (head == QStringView(family))
            return true;
    return false;
}

// True when the text holds the entry code=flag, code compared whole.
bool has_entry(QStringView rights, QStringView code, QChar flag)
{
    for (const QStringView entry : rights.tokenize(QChar(u'#'))) {
        if (entry.size() == code.size() + 2 && entry.startsWith(code) && entry[code.size()] == u'='
            && entry.back() == flag)
            return true;
    }
    return false;
}

} // namespace

bool check_right(const QString& code, bool with_message)
{
    return check_right(code, with_message, g_operator_rights);
}

bool check_right(const QString& code, bool with_message, const QString& rights)
{
    const bool granted = is_family_code(code) ? !has_entry(rights, code, u'0') : has_entry(rights, code, u'1');
    if (!granted && with_message)
        show_message(QStringLiteral("您无权操作此模块！"));
    return granted;
}

const QString& full_rights_text()
{
    static const QString text = [] {
        QString t = QStringLiteral(
            "#1=1#1121=1#1141=1#1101=1#1111=1#1151=1#1161=1#1131=1#1171=1#"
            "2=1#2101=1#2109=1#21010=1#21011=1#21012=1#21013=1#21014=1#21019=1#21016=1#21020=1#21021=1#"
            "21015=1#21017=0#21018=0#2111=1#2141=1#2131=1#2151=1#2201=1#2202=1#2203=1#2204=1#2206=1#2207=1#"
            "3=1#3101=1#3111=1#4151=1#4101=1#1151=1#4=1#8991=1#899103=1#899104=1#899108=1#3141=1#4231=1#"
            "2171=1#2181=1#4131=1#4121=1#3151=1#4161=1#4181=1#"
            "5=1#5201=1#5222=1#5131=1#5161=1#5111=1#5101=1#5181=1#5171=1#5141=1#5211=1#5191=1#5151=1#5221=1#"
            "5121=1#5224=1#5223=1#"
            "900=1#90010=0#90011=0#90012=1#911=1#9111=1#912=1#9122=1#912283=1#912289=1#913=1#");
        // Each built-in document kind: opening it and its seven actions.
        for (const int kind : {1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 21, 27, 31, 38}) {
            const QString k = QStringLiteral("913") + QString::number(kind);
            t += k + QStringLiteral("=1#");
            for (int action = 1; action <= 7; ++action)
                t += k + QStringLiteral("0") + QString::number(action) + QStringLiteral("=1#");
        }
        t += QStringLiteral("914=1#9142=1#9143=1#9144=1#9145=1#917=1#9171=1#9172=1#9175=1#9176=1#9177=1#9179=1#"
                            "4171=1#21022=1#");
        return t;
    }();
    return text;
}
