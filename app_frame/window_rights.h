#pragma once
// The rights a window's opening needs, whoever opens it. open_window asks them
// before it creates the window: a button of one window that opens another (the
// caller display's 新增, the repair order's 客户编辑, the picker's 新增) asks
// what the other window's own menu road asks. Refused, nothing opens
// (check_right's box, "无权操作此单据！" for a document kind's right); the
// rights granted so are those the window's writes need (the operator guard
// checks them again inside each write).

#include <QString>
#include <QStringList>

// The rights an opening of the window with the tag needs: the partner editor
// 5181 as 单位信息 does, a new repair order "913" + kind and the kind's 新增
// box, a new complaint or rework record 2141 or 2151 by g_complaint_kind, ...
// Read from the hand-over globals set before opening. Empty: none.
QStringList window_opening_rights(const QString& name, const QString& tag);
// Asks the rights window_opening_rights gives, as open_window does before it
// opens the window; an editor's save asks them again itself, whoever opened it.
// Refused, says so ("无权操作此单据！" for a document kind's right, otherwise,
// and for the stock document window as its own check words it, "您无权操作此模块！")
// and gives false; granted, the rights are noted for the
// command's writes.
bool window_rights_granted(const QString& name, const QString& tag);
// Every window name window_opening_rights knows (the rights walk).
QStringList windows_opened_through_a_right();

// The right of a complaint kind's records: 2141 (客户投诉) for complaints ("35"),
// 2151 (多次维修) for rework records ("36").
QString complaint_kind_right(const QString& kind_id);
