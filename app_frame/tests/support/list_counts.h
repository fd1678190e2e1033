#pragma once
// Lists counted between events, as tests wait for them: a page whose count
// goes on in slices shows at once on an idle machine, later on a loaded one.

class QWidget;

// The ms a page may take to read its count's slices, or its rows, that no
// page of a test takes: given it, a page is read whole in its turn.
inline constexpr long long kWholePage = 3600000;

// However long a page takes to read the slices of its count that hold its
// rows, and its rows within them (a loaded machine), it reads them before it
// shows, for as long as this lives: what a page shows at once is then the
// same on any machine.
class PagesReadWhole {
public:
    PagesReadWhole();
    ~PagesReadWhole();
    PagesReadWhole(const PagesReadWhole&) = delete;
    PagesReadWhole& operator=(const PagesReadWhole&) = delete;
};

// Runs the event loop until the lists of the window have counted their totals
// and shown their pages whole: no label of it shows a total still counted
// ("…") and no grid of it is still filling. False when they are not done
// within a generous deadline.
bool wait_until_counted(const QWidget* window);
