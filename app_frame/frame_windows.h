#pragma once
// Makes the frame's shared dialogs that other subsystems open by name known to
// the window registry.

void register_frame_windows();
