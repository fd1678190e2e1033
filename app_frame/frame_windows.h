#pragma once
// Makes the frame's windows known to the code below them: the shared dialogs
// that other subsystems open by name (the window registry), and the login and
// main windows that the program entry, the login and a restore open and close.

void register_frame_windows();
// The openers of the login and main windows (part of register_frame_windows).
void install_session_windows();
