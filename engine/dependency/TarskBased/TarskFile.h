// Numbered file handles over POSIX descriptors, and whole-file operations.
// Every function here is guarded: a failure is recorded in the calling
// thread's exception record and the failure value is returned.
#pragma once

#include <string>

namespace TarskBased {

// Access modes of file_open; only the low two bits count.
constexpr unsigned short kFileReadOnly = 0;
constexpr unsigned short kFileWriteOnly = 1;
constexpr unsigned short kFileReadWrite = 2;
constexpr unsigned short kFileCreate = 0xFFFF;

// Creates or truncates for reading and writing (0666 before the umask); a
// symbolic link in the last place and a block device are refused. -1 on failure.
long long file_create(const std::string& name);
// Opens with the mode's access (never exclusively: that would fail on a
// mounted block device and keep it from being mounted); a block device opens
// for reading only. Clears the record on success except when it creates. -1
// on failure.
long long file_open(const std::string& name, unsigned short mode);
// Bytes read, 1 to n; -1 with 10021016 "End of file" when nothing is left.
long long file_read(long long fd, void* buf, unsigned n);
// All n bytes or -1: a short write (disk full) is a failure, not a success.
long long file_write(long long fd, const void* buf, unsigned n);
// The new position; whence is SEEK_SET, SEEK_CUR or SEEK_END.
long long file_seek(long long fd, long long offset, int whence);
// Cuts the file at its current position.
bool file_set_current_end(long long fd);
// Clears the record when the descriptor closed.
void file_close(long long fd);

// Bytes of a file, or of a block device (its status holds no size); 0 on failure.
long long get_file_size(const std::string& name);
bool move_file(const std::string& from, const std::string& to);
// Clears the record on success.
bool file_delete(const std::string& name);
// Something other than a folder exists at path. Never raises.
bool file_exists(const char* path);
bool dir_exists(const char* path);

}  // namespace TarskBased
