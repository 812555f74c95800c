// Plain file functions over descriptors. -1 and 0 are both invalid
// descriptors; every function answers its failure result for them and never
// stops the process. Failed system calls print a line on the standard error
// stream.
#pragma once

namespace VelmoraBased {

// Opens for reading and writing, created or emptied, mode 0600: the log
// server's files are the user's own. -1 for a null or empty path.
int velmora_file_create(const char* path);
// Mode 0xFFFF creates as velmora_file_create; otherwise the low two bits say
// read-only (0), write-only (1) or read-write (2); 3 answers -1. The file is
// locked exclusively when no one else holds it.
int velmora_file_open(const char* path, unsigned short mode);
// Bytes read; -1 for a bad descriptor or buffer, a failed read, or at the end
// of the file ("end of file" is printed); 0 for size 0. eof is not written.
int velmora_file_read(int fd, void* buffer, unsigned size, bool* eof);
// Bytes written, all of them or -1; 0 for length 0.
int velmora_file_write(int fd, const void* data, unsigned length);
// Cuts the file at the descriptor's position.
bool velmora_file_set_current_end(int fd);
// whence: 0 begin, 1 current position, 2 end. The new position or -1.
long long velmora_file_seek(int fd, long long offset, int whence);
void velmora_file_close(int fd);

}  // namespace VelmoraBased
