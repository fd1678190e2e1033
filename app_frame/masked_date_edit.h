#pragma once
// Typing over a fixed-layout date or time in an edit box (2026-03-05 09:30)
// without breaking its separators.

#include <functional>

class QLineEdit;

// Key codes of the key-down handler of a date or time box.
namespace date_key {
inline constexpr int kBackspace = 8;
inline constexpr int kLeft = 37;
inline constexpr int kRight = 39;
inline constexpr int kDelete = 46;
inline constexpr int kMinus = 189;  // the "-" key of the main keyboard
}

// Called for a key pressed in the box: true lets the key through, false
// swallows it. Arrows pass. A digit selects the character at the caret (the one
// after a "-", " " or ":"), so the typed digit replaces it; typed over a
// selection it is written from the selection's start; at the end of the text it
// is swallowed. A separator ("-", " ", ":") steps over the box's own, so a
// date-time typed in the form the box shows lands as typed. Backspace and
// Delete clear (to "0") the digit before or at the caret, or every digit of a
// selection. Other characters never enter. An empty box takes every key.
bool masked_date_key(QLineEdit* edit, int key);

// Routes the key presses of the box through masked_date_key: the arrows,
// backspace, delete, the main-keyboard "-" and every key that types a
// character. Other keys (Tab, Enter, Home, End, shortcuts) act as usual. With a
// condition, keys are routed only while it holds and pass unchanged otherwise.
void install_masked_date_keys(QLineEdit* edit, std::function<bool()> active = {});
