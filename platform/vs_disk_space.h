// Free space of the volume that holds a path (the drive query of the system this was
// designed against), with a switch for tests that need a full disk.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Megabytes free to an unprivileged user on the volume of path (or of its folder when
// the path does not exist yet); 0 when it cannot be determined.
double vs_disk_free_mb(const char *path);
// Tests: from now on every path reports mb (0 = a full disk); a negative value goes back
// to asking the system.
void vs_disk_free_set_override(double mb);

#ifdef __cplusplus
}
#endif
