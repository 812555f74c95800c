// Process-wide services the engine takes from its runtime: one exception
// record per thread and the engine logger.
#pragma once

// An exception record. Records are never deleted through this interface.
class ITarskException {
public:
    virtual int GetExceptionCode() = 0;
    virtual const char* GetExceptionMsg() = 0;  // never null
    virtual const char* GetExceptionSource(int* line) = 0;
    virtual void SetException(int code, const char* msg, int line, const char* file) = 0;
    virtual void Clear() = 0;
    virtual void Copy(ITarskException* other) = 0;

protected:
    ~ITarskException() = default;
};

// The levels of the logger's lines, written in each line as "[N]"; SetLevel's
// lowest level counts in them.
constexpr int kLogLevelWarning = 2;
constexpr int kLogLevelError = 3;

// The engine logger: writes timestamped lines to one file, each line as it
// is logged, so that a kill or a crash keeps what led up to it.
class ITarskLogger {
public:
    // Starts a log at path (UTF-8); append != 0 keeps what the file holds.
    // A new file gets mode 0600; a link at path, or anything but a regular
    // file, is refused (a named pipe without waiting for a reader).
    virtual bool Open(const char* path, int append) = 0;
    virtual void Write(int level, const char* text) = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    // Sets the lowest level written (0 writes everything) and whether lines reach the file.
    virtual void SetLevel(int minLevel, int enabled) = 0;
    // Starts a log on fd, a descriptor open for writing that the logger takes
    // over (it is closed even when refused); anything but a regular file is
    // refused. For files opened relative to their folder's descriptor.
    virtual bool OpenDescriptor(int fd) = 0;

protected:
    ~ITarskLogger() = default;
};

// The calling thread's record, created on first use; never null.
ITarskException* GetTarskException();
// Frees the calling thread's record; the next GetTarskException() makes a fresh one.
void ReleaseTarskException();
// The process logger; never null.
ITarskLogger* GetTarskLogger();
