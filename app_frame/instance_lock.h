#pragma once
// One running copy per program folder: a lock file in the folder, held for as
// long as the process runs (a copy that died leaves a lock the next one takes).

// True when this process holds the lock of the program folder, taking it when
// it is free; false when another running copy holds it.
bool hold_instance_lock();
// Gives the lock up (tests, and the end of the process).
void release_instance_lock();
