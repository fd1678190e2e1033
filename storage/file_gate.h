#pragma once
// Whether the shop's files may be written now. The writes themselves (a copy of
// the database, the ZIP archives, a compact) ask it, so that a road which
// forgot the operator's file gate writes nothing. The frame's operator guard
// (app_frame/operator_guard.h) keeps the state: guarded while an operator is
// logged in, open while one of its gates that passed lives.

// True without a guard (the start-up, the login's schema upgrade) and while a
// gate is open.
bool file_writes_allowed();
void set_file_writes_guarded(bool guarded);
// A gate that passed opens the writes until it closes; gates nest.
void open_file_writes();
void close_file_writes();
