#pragma once
// The module dispatcher: every entry of the main menu, the toolbar, the rolling
// menu and the balloon list names what it opens by a module code; open_module
// checks the right of that code and opens the one window (or runs the backup or
// restore) that the code stands for.
//
// Codes "913" + kind ID open a new document of that kind in the window of the
// kind's business family. Fixed codes are looked up in module_table().

#include "app_frame/module_registry.h"

#include <QString>

#include <vector>

// One fixed module code and what it opens.
struct ModuleEntry {
    const char* code;
    const char16_t* window;        // registered window name; nullptr opens no window
    WindowMode mode = WindowMode::Modal;
    const char16_t* tag = nullptr;  // tag handed to the window
    void (*prepare)() = nullptr;    // hand-over globals set before opening
    void (*command)() = nullptr;    // a command instead of a window (backup, restore)
};

// Every fixed code, in the order the dispatcher tests them.
const std::vector<ModuleEntry>& module_table();

// A document window family: the first digit of a kind's business category picks
// the window, and the window's document ID and kind globals.
struct DocumentFamily {
    char16_t digit;
    const char16_t* window;
    QString* id_global;
    QString* kind_global;
};
const std::vector<DocumentFamily>& document_families();
// The family of a business category (field 9 of the kind record); nullptr when
// its first digit has no window (6, 8, 9, 0, or an empty category).
const DocumentFamily* document_family(const QString& business_category);

// Turns a module code into a right check and the opening of its window. True
// when dispatched (also when nothing opens: 5201, an unknown code, a kind of a
// family without window); false when a right was refused or the kind is
// switched off. Modal windows are closed when the call returns.
bool open_module(const QString& code);

// Makes open_module the opener behind request_module (the exit dialog's link).
void install_module_dispatcher();
