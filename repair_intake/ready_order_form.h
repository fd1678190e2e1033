#pragma once
// 接机登记 is the form a counter opens most. One is kept ready: built between
// events once the main window is shown after the login, a piece a turn, and
// again after each one taken has closed; its opening then only fills it in.

class RepairOrderWindow;

// The program keeps a form ready from now on (with every main window shown).
void keep_an_order_form_ready();

// The form kept ready, for an opening: unopened, whole or not yet; none when
// no form is kept ready. Taken, it is the caller's.
RepairOrderWindow* take_ready_order_form();
