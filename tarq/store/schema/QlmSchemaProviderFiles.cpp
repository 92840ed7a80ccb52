// File helpers of the schema provider, the recovery of the database from its "_bak" copy and
// the making of that copy. Every copy is written to a temporary file, synced and then renamed
// into place, so a crash leaves either the old file or the new one, never half of one.
#include "tarq/store/schema/QlmSchemaProvider.h"

#include "tarq/store/log/StoreLog.h"
#include "tarq/store/sqlite/DatabaseFileCheck.h"

#include "common/WholeWrite.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarq {

namespace {

constexpr std::size_t kCopyBlockSize = 8192;

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Makes a rename in the directory durable.
void syncDirectory(const std::string& path)
{
    const int fd = ::open(directoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Creates or empties a temporary copy. A copy holds link keys and passphrases: readable and
// writable by the daemon's user alone, whatever the process's umask or an earlier file of that
// name allowed; a link in its place is never followed. -1 when it cannot be opened so.
int openTemporary(const std::string& temporary)
{
    const int fd =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0 && ::fchmod(fd, S_IRUSR | S_IWUSR) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int QlmSchemaProvider::sizeFile(std::string path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return 0;
    }
    return static_cast<int>(status.st_size);
}

bool QlmSchemaProvider::existFile(std::string path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

bool QlmSchemaProvider::removeFile(std::string path)
{
    return std::remove(path.c_str()) == 0;
}

void QlmSchemaProvider::removeJournalFiles(const std::string& database)
{
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const std::string journal = database + suffix;
        if (existFile(journal)) {
            removeFile(journal);
        }
    }
}

bool QlmSchemaProvider::writeTemporaryCopy(const std::string& source, const std::string& temporary)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "file open. _src:", source);
        return false;
    }
    const int out = openTemporary(temporary);
    if (out < 0) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "file open. _dest:", temporary);
        ::close(in);
        return false;
    }
    bool copied = true;
    char block[kCopyBlockSize];
    while (copied) {
        const ssize_t count = ::read(in, block, sizeof block);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            copied = count == 0;
            break;
        }
        copied = zorv::writeAll(out, block, static_cast<std::size_t>(count));
    }
    copied = copied && ::fsync(out) == 0;
    copied = ::close(out) == 0 && copied;
    ::close(in);
    if (!copied) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "copy failed. _dest:", temporary);
        removeFile(temporary);
    }
    return copied;
}

bool QlmSchemaProvider::writeTemporaryImage(const DatabaseImage& image, const std::string& temporary)
{
    const int out = openTemporary(temporary);
    if (out < 0) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "file open. _dest:", temporary);
        return false;
    }
    bool written = zorv::writeAll(out, image.data(), image.size()) && ::fdatasync(out) == 0;
    written = ::close(out) == 0 && written;
    if (!written) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "copy failed. _dest:", temporary);
        removeFile(temporary);
    }
    return written;
}

bool QlmSchemaProvider::installCopy(const std::string& temporary, const std::string& destination)
{
    if (::rename(temporary.c_str(), destination.c_str()) != 0) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "rename failed. _dest:", destination);
        removeFile(temporary);
        return false;
    }
    syncDirectory(destination);
    return true;
}

bool QlmSchemaProvider::copyFile(std::string _src, std::string _dest)
{
    if (_src == _dest) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "file same. _src:", _src, ", _dest:", _dest);
        return false;
    }
    const std::string temporary = _dest + ".tmp";
    return writeTemporaryCopy(_src, temporary) && installCopy(temporary, _dest);
}

bool QlmSchemaProvider::copyDatabaseFile(const std::string& source, const std::string& destination)
{
    const std::string temporary = destination + ".tmp";
    if (!writeTemporaryCopy(source, temporary)) {
        return false;
    }
    if (!isIntactDatabaseFile(temporary)) {
        TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "copyFile", kErr, "integrity check failed. _src:", source);
        removeFile(temporary);
        return false;
    }
    // A journal of the file being replaced would be replayed into the copy at the next open.
    removeJournalFiles(destination);
    return installCopy(temporary, destination);
}

bool QlmSchemaProvider::readFile(std::string path, unsigned int _size, void* _buffer)
{
    if (_buffer == nullptr) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "_buffer is nullptr.");
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "file open. _src:", path);
        return false;
    }
    const std::size_t count = std::fread(_buffer, 1, _size, file);
    if (std::ferror(file) != 0) {
        // Opened but not readable (a directory, an I/O error): no content to rely on.
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_ERROR, kErr, "file read. _src:", path);
        std::fclose(file);
        return false;
    }
    if (count != _size) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "size is different. Expected _size:", _size,
                 ", Read size:", static_cast<unsigned long>(count));
    }
    std::fclose(file);
    return true;
}

void QlmSchemaProvider::checkDatabaseRecovery()
{
    if (mIsCheckedDbFile) {
        return;
    }
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_DEBUG, "DB File check, mDbFileName:", mDbFileName,
             "mDbFullPathName:", mDbFullPathName);
    if (sizeFile(backupPath()) != 0) {
        TARQ_LOG(TARQ_SCHEMA, DLT_LOG_WARN, kWarn, "DB RECOVERY!!! from:", backupPath(), " to:", mDbFullPathName);
        copyDatabaseFile(backupPath(), mDbFullPathName);
    }
    mIsCheckedDbFile = true;
}

bool QlmSchemaProvider::doBackup()
{
    TARQ_LOG(TARQ_SCHEMA, DLT_LOG_INFO, "DB BACKUP!!! from:", mDbFullPathName, " to:", backupPath());
    // While the database is open, the new copy is written from the pages its connection sees;
    // otherwise, or when that fails, the committed file is copied and checked.
    DatabaseImage image;
    if (mDbOpen && mDbHelper) {
        image = mDbHelper->imageOfDatabase();
    }
    const bool copied =
        (!image.empty() && installBackupImage(image)) || copyDatabaseFile(mDbFullPathName, backupPath());
    if (!copied) {
        removeStaleBackup();
    }
    mIsCheckedDbFile = false;
    return copied;
}

DatabaseImage QlmSchemaProvider::imageBeforeCommit()
{
    TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_DEBUG, "doBackup", "DB BACKUP!!! from:", mDbFullPathName, " to:", backupPath());
    mIsCheckedDbFile = false;
    DatabaseImage image;
    if (mDbOpen && mDbHelper) {
        image = mDbHelper->imageOfDatabase();
    }
    if (image.empty()) {
        // The file holds only what is committed: no copy of a pending change can come from it.
        removeStaleBackup();
    }
    return image;
}

void QlmSchemaProvider::makeDurableBehind(zorv::LatestWorkThread& worker, DatabaseImage image)
{
    const std::string database = mDbFullPathName;
    // The file as the connection holds it: the connection stays open while the worker has
    // tasks (a reset or the store's end waits for them first).
    sqlite3_file* const file = mDbOpen && mDbHelper ? mDbHelper->databaseFile() : nullptr;
    // One key for all: each copy is of the whole newest state, so a newer one replaces any not
    // taken up yet.
    worker.runInstead("database", zorv::LatestWorkThread::Work([this, database, file, image = std::move(image)] {
        const bool copied =
            (!image.empty() && installBackupImage(image)) || copyDatabaseFile(database, backupPath());
        if (!copied) {
            removeStaleBackup();
        }
        // The connection writes without syncing; its file reaches the disk here, after the copy
        // that a start would restore it from.
        const bool synced = file != nullptr && file->pMethods != nullptr &&
                            file->pMethods->xSync(file, SQLITE_SYNC_NORMAL) == SQLITE_OK;
        if (!synced) {
            TARQ_LOG_AS(TARQ_SCHEMA, DLT_LOG_ERROR, "doBackup", kErr, "sync failed. _db:", database);
        }
    }));
}

bool QlmSchemaProvider::installBackupImage(const DatabaseImage& image)
{
    // The copy replaces the old one by a rename only once it is complete and on the disk.
    const std::string temporary = backupPath() + ".tmp";
    if (!writeTemporaryImage(image, temporary)) {
        return false;
    }
    removeJournalFiles(backupPath());
    return installCopy(temporary, backupPath());
}

void QlmSchemaProvider::removeStaleBackup()
{
    // An out-of-date copy would bring back what the last write removed: better none.
    if (existFile(backupPath())) {
        removeFile(backupPath());
    }
}

} // namespace tarq
