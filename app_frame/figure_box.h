#pragma once
// Money and number boxes the program fills.

class QLineEdit;

// A box holding a figure the program put there ("0.00" of a fresh fee box, a
// total it worked out) selects the figure when clicked or entered, so what is
// typed replaces it. A figure the operator typed is left as it is.
void select_figure_on_entry(QLineEdit* box);
