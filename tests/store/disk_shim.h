#pragma once
// A seam under the settings store's disk: an SQLite VFS over the real one that shows every
// disk call to a hook first, on whichever thread makes it. The hook may fail the call, with
// the error a real fault of its kind gives, or only watch it. While a DiskShim lives it is the
// process's default VFS, so every connection opened meanwhile goes through it.
#include <sqlite3.h>

#include <functional>
#include <string_view>
#include <utility>

namespace gearloft::testing {

enum class DiskCall {
    Open,
    Read,
    Write,
    Sync,
    Truncate,
    FileSize,
    Lock,
    ShmMap,
    ShmLock,
    Access,
    Delete
};
constexpr int kDiskCallKinds = 11;

// True fails the call: no descriptor or permission for an open, a full disk for a write,
// another process holding the lock for a lock (an unlock is never shown). `file` is empty for
// SQLite's nameless temporary files.
using DiskHook = std::function<bool(DiskCall call, std::string_view file)>;

namespace shim {

inline DiskHook& hook() {
    static DiskHook h;
    return h;
}
inline bool fails(DiskCall call, const char* file) {
    return hook() && hook()(call, file ? std::string_view(file) : std::string_view());
}
inline sqlite3_vfs*& realVfs() {
    static sqlite3_vfs* v = nullptr;
    return v;
}

struct File {
    sqlite3_file base;
    sqlite3_file* real;  // the real VFS's file, right behind this struct
    const char* name;    // SQLite keeps it valid until the file is closed
};
inline File* self(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
inline sqlite3_file* real(sqlite3_file* f) { return self(f)->real; }
inline const sqlite3_io_methods* io(sqlite3_file* f) { return real(f)->pMethods; }
inline bool fails(DiskCall call, sqlite3_file* f) { return fails(call, self(f)->name); }

inline int fClose(sqlite3_file* f) { return io(f)->xClose(real(f)); }
inline int fRead(sqlite3_file* f, void* buf, int n, sqlite3_int64 off) {
    return fails(DiskCall::Read, f) ? SQLITE_IOERR_READ : io(f)->xRead(real(f), buf, n, off);
}
inline int fWrite(sqlite3_file* f, const void* buf, int n, sqlite3_int64 off) {
    return fails(DiskCall::Write, f) ? SQLITE_FULL : io(f)->xWrite(real(f), buf, n, off);
}
inline int fTruncate(sqlite3_file* f, sqlite3_int64 size) {
    return fails(DiskCall::Truncate, f) ? SQLITE_IOERR_TRUNCATE : io(f)->xTruncate(real(f), size);
}
inline int fSync(sqlite3_file* f, int flags) {
    return fails(DiskCall::Sync, f) ? SQLITE_IOERR_FSYNC : io(f)->xSync(real(f), flags);
}
inline int fFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return fails(DiskCall::FileSize, f) ? SQLITE_IOERR_FSTAT : io(f)->xFileSize(real(f), size);
}
inline int fLock(sqlite3_file* f, int level) {
    return fails(DiskCall::Lock, f) ? SQLITE_BUSY : io(f)->xLock(real(f), level);
}
inline int fUnlock(sqlite3_file* f, int level) { return io(f)->xUnlock(real(f), level); }
inline int fCheckReservedLock(sqlite3_file* f, int* out) {
    return io(f)->xCheckReservedLock(real(f), out);
}
inline int fFileControl(sqlite3_file* f, int op, void* arg) {
    return io(f)->xFileControl(real(f), op, arg);
}
inline int fSectorSize(sqlite3_file* f) { return io(f)->xSectorSize(real(f)); }
inline int fDeviceCharacteristics(sqlite3_file* f) {
    return io(f)->xDeviceCharacteristics(real(f));
}
inline int fShmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
    if (fails(DiskCall::ShmMap, f)) return SQLITE_IOERR_SHMSIZE;
    return io(f)->xShmMap(real(f), page, size, extend, out);
}
inline int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    if ((flags & SQLITE_SHM_LOCK) && fails(DiskCall::ShmLock, f)) return SQLITE_BUSY;
    return io(f)->xShmLock(real(f), offset, n, flags);
}
inline void fShmBarrier(sqlite3_file* f) { io(f)->xShmBarrier(real(f)); }
inline int fShmUnmap(sqlite3_file* f, int deleteFlag) {
    return io(f)->xShmUnmap(real(f), deleteFlag);
}

// Version 2: shared memory but no memory-mapped reads, which the store does not turn on.
inline const sqlite3_io_methods kIo = {
    2,
    fClose,
    fRead,
    fWrite,
    fTruncate,
    fSync,
    fFileSize,
    fLock,
    fUnlock,
    fCheckReservedLock,
    fFileControl,
    fSectorSize,
    fDeviceCharacteristics,
    fShmMap,
    fShmLock,
    fShmBarrier,
    fShmUnmap,
    nullptr,
    nullptr,
};

inline int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                 int* outFlags) {
    File* f = self(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    f->name = name;
    if (fails(DiskCall::Open, name)) return SQLITE_CANTOPEN;
    const int rc = realVfs()->xOpen(realVfs(), name, f->real, flags, outFlags);
    if (f->real->pMethods) f->base.pMethods = &kIo;  // SQLite closes what has methods
    return rc;
}
inline int vDelete(sqlite3_vfs*, const char* name, int syncDir) {
    return fails(DiskCall::Delete, name) ? SQLITE_IOERR_DELETE
                                         : realVfs()->xDelete(realVfs(), name, syncDir);
}
inline int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    return fails(DiskCall::Access, name) ? SQLITE_IOERR_ACCESS
                                         : realVfs()->xAccess(realVfs(), name, flags, out);
}
inline int vFullPathname(sqlite3_vfs*, const char* name, int n, char* out) {
    return realVfs()->xFullPathname(realVfs(), name, n, out);
}
inline void* vDlOpen(sqlite3_vfs*, const char* name) { return realVfs()->xDlOpen(realVfs(), name); }
inline void vDlError(sqlite3_vfs*, int n, char* out) { realVfs()->xDlError(realVfs(), n, out); }
inline void (*vDlSym(sqlite3_vfs*, void* handle, const char* name))(void) {
    return realVfs()->xDlSym(realVfs(), handle, name);
}
inline void vDlClose(sqlite3_vfs*, void* handle) { realVfs()->xDlClose(realVfs(), handle); }
inline int vRandomness(sqlite3_vfs*, int n, char* out) {
    return realVfs()->xRandomness(realVfs(), n, out);
}
inline int vSleep(sqlite3_vfs*, int us) { return realVfs()->xSleep(realVfs(), us); }
inline int vCurrentTime(sqlite3_vfs*, double* out) {
    return realVfs()->xCurrentTime(realVfs(), out);
}
inline int vGetLastError(sqlite3_vfs*, int n, char* out) {
    return realVfs()->xGetLastError(realVfs(), n, out);
}
inline int vCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) {
    return realVfs()->xCurrentTimeInt64(realVfs(), out);
}

inline sqlite3_vfs& vfs() {
    static sqlite3_vfs v = [] {
        realVfs() = sqlite3_vfs_find(nullptr);
        sqlite3_vfs s{};
        s.iVersion = 2;
        s.szOsFile = int(sizeof(File)) + realVfs()->szOsFile;
        s.mxPathname = realVfs()->mxPathname;
        s.zName = "gearloft-shim";
        s.xOpen = vOpen;
        s.xDelete = vDelete;
        s.xAccess = vAccess;
        s.xFullPathname = vFullPathname;
        s.xDlOpen = vDlOpen;
        s.xDlError = vDlError;
        s.xDlSym = vDlSym;
        s.xDlClose = vDlClose;
        s.xRandomness = vRandomness;
        s.xSleep = vSleep;
        s.xCurrentTime = vCurrentTime;
        s.xGetLastError = vGetLastError;
        s.xCurrentTimeInt64 = vCurrentTimeInt64;
        return s;
    }();
    return v;
}

}  // namespace shim

// Close every connection opened through it before it goes.
class DiskShim {
public:
    explicit DiskShim(DiskHook hook) {
        shim::hook() = std::move(hook);
        sqlite3_vfs_register(&shim::vfs(), 1);
    }
    ~DiskShim() {
        sqlite3_vfs_unregister(&shim::vfs());
        shim::hook() = nullptr;
    }
    DiskShim(const DiskShim&) = delete;
    DiskShim& operator=(const DiskShim&) = delete;
};

}  // namespace gearloft::testing
