#pragma once
// The room left on a disk: asked before the program writes a file of the shop
// (a database copy, an archive, an export) so that a full disk is said before a
// half file is left.

#include <QString>

// The disk must keep this much free after a file is written or unpacked.
inline constexpr quint64 kFreeSpaceMargin = quint64(64) << 20;

// True when the disk of folder (or of its nearest existing parent) has room for
// bytes more and kFreeSpaceMargin.
bool disk_can_hold(const QString& folder, quint64 bytes);
// The bytes free on the disk of folder (or of its nearest existing parent);
// -1 when the disk cannot say.
qint64 disk_free_bytes(const QString& folder);
// Tests: every disk reports that many bytes free from now on (a full disk
// without filling one); a negative value gives the disks their own again.
void set_disk_free_bytes_for_tests(qint64 bytes);
