#include "features/storage/repositories/local_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "features/storage/repositories/repository_errors.h"
#include "models/action_exception.h"
#include "utils/localization.h"

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cstdio>
#include <string_view>

#include <cstdint>

#include <cstring>
#endif

namespace corvanta::local {
namespace {

std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdU16String());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromFsPath(const std::filesystem::path& path) {
#ifdef Q_OS_WIN
    return QString::fromStdU16String(path.generic_u16string());
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

bool isSeparator(QChar c) {
#ifdef Q_OS_WIN
    return c == u'/' || c == u'\\';
#else
    return c == u'/';
#endif
}

// The path without separators at its end, which would make the system follow a link there;
// a file-system root ("/", "C:/") keeps its own.
QString withoutTrailingSeparators(QString path) {
    while (path.size() > 1 && isSeparator(path.back()) && !(path.size() == 3 && path[1] == u':'))
        path.chop(1);
    return path;
}

#ifdef Q_OS_LINUX
// An existing entry's path with every link and "." or ".." resolved, in one walk by the kernel:
// the entry opened as a bare reference and its path read back. weakly_canonical and realpath
// walk the path again for each of its parts, which a paste of many files pays several times
// per file. None when the entry is missing (`missing` then set) or the system does not show
// the path.
std::optional<std::filesystem::path> kernelResolved(const char* path, bool* missing = nullptr) {
    const int fd = ::open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        if (missing) *missing = errno == ENOENT;
        return std::nullopt;
    }
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link, buffer, sizeof buffer);
    ::close(fd);
    // Anything but a plain absolute path ("/ (deleted)", a pipe, a cut-off path) is left to the
    // library.
    if (length <= 0 || std::size_t(length) >= sizeof buffer || buffer[0] != '/')
        return std::nullopt;
    const std::string_view text(buffer, std::size_t(length));
    if (text.ends_with(" (deleted)")) return std::nullopt;
    return std::filesystem::path(text);
}
#endif

// The path with every link and "." or ".." resolved as far as it exists; the rest as written.
std::optional<std::filesystem::path> resolvedPath(const std::filesystem::path& path) {
#ifdef Q_OS_LINUX
    bool missing = false;
    if (auto whole = kernelResolved(path.c_str(), &missing)) return whole;
    // A new entry of an existing folder: the folder resolved and the plain name appended, as
    // weakly_canonical would.
    const std::filesystem::path name = path.filename();
    if (missing && !name.empty() && name != "." && name != ".." && path.has_parent_path()) {
        if (auto folder = kernelResolved(path.parent_path().c_str())) return *folder / name;
    }
#endif
    std::error_code ec;
    std::filesystem::path out = std::filesystem::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    if (!out.has_filename() && out != out.root_path()) out = out.parent_path();
    return out;
}

// `path` is `root` or lies below it; both resolved.
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& root) {
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    const QString p = fromFsPath(path);
    QString r = fromFsPath(root);
    if (p.compare(r, kCase) == 0) return true;
    if (!r.endsWith(u'/')) r += u'/';
    return p.startsWith(r, kCase);
}

[[noreturn]] void outsideLibrary(const QString& id) {
    throw ActionException(tr("file_manager.outside_library.title"),
                          tr("file_manager.outside_library.message", {id}));
}

[[noreturn]] void fail(const QString& what, const QString& path, const std::error_code& ec) {
    throw FileSystemError(
        QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(ec.message())));
}

#ifdef Q_OS_UNIX
DateTime localTime(const struct timespec& t) {
    return DateTime::fromMicroseconds(qint64(t.tv_sec) * 1000000 + t.tv_nsec / 1000, false);
}

EntryStatus fromStat(const struct stat& info) {
    EntryStatus s;
    s.isDirectory = S_ISDIR(info.st_mode);
    s.isFile = S_ISREG(info.st_mode);
    s.size = info.st_size;
    s.modified = localTime(info.st_mtim);
    s.created = localTime(info.st_ctim);
    return s;
}
#endif

}  // namespace

std::optional<EntryStatus> status(const QString& path) {
#ifdef Q_OS_UNIX
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return std::nullopt;
    return fromStat(info);
#else
    const QFileInfo info(path);
    if (!info.exists()) return std::nullopt;
    EntryStatus s;
    s.isDirectory = info.isDir();
    s.isFile = info.isFile();
    s.size = info.size();
    s.modified = DateTime(info.lastModified());
    s.created = DateTime(info.birthTime().isValid() ? info.birthTime() : info.lastModified());
    return s;
#endif
}

FolderEntries::FolderEntries(const QString& folder) : folder_(folder) {
#ifdef Q_OS_UNIX
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        fail(QStringLiteral("Cannot list"), folder,
             std::error_code(errno, std::generic_category()));
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
        const std::size_t length = std::strlen(n);
        offsets_.push_back(raw_.size());
        raw_.append(n, length).push_back('\0');
        // Decoded straight from the entry (Qt reads file names as UTF-8 here), without the
        // byte-array copy that QFile::decodeName makes of each.
        names_.append(QString::fromUtf8(n, qsizetype(length)));
    }
    const int error = errno;
    fd_ = ::dup(::dirfd(dir));
    ::closedir(dir);
    if (error)
        fail(QStringLiteral("Cannot list"), folder,
             std::error_code(error, std::generic_category()));
#else
    const QDir dir(folder);
    if (!dir.exists() || !QFileInfo(folder).isReadable())
        fail(QStringLiteral("Cannot list"), folder,
             std::make_error_code(std::errc::permission_denied));
    names_ = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Unsorted);
#endif
}

FolderEntries::~FolderEntries() {
#ifdef Q_OS_UNIX
    if (fd_ >= 0) ::close(fd_);
#endif
}

std::optional<EntryStatus> FolderEntries::status(qsizetype index) const {
#ifdef Q_OS_UNIX
    struct stat info;
    if (fd_ < 0 || ::fstatat(fd_, raw_.c_str() + offsets_[size_t(index)], &info, 0) != 0)
        return std::nullopt;
    return fromStat(info);
#else
    return local::status(join(folder_, names_[index]));
#endif
}

QString join(const QString& folder, const QString& name) {
    // One allocation of the final size: a listing joins every entry's name.
    const bool separated = folder.endsWith(u'/') || folder.endsWith(u'\\');
    QString path;
    path.reserve(folder.size() + (separated ? 0 : 1) + name.size());
    path.append(folder);
    if (!separated) path.append(u'/');
    path.append(name);
    return path;
}

void prefault(void* memory, std::size_t bytes) {
#if defined(Q_OS_LINUX) && defined(MADV_POPULATE_WRITE)
    // Whole pages inside the range only: the pages at its ends may hold other data.
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto begin = (std::uintptr_t(memory) + page - 1) & ~(page - 1);
    const auto end = (std::uintptr_t(memory) + bytes) & ~(page - 1);
    // Best effort: a kernel without it leaves the pages to fault in one by one.
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(memory);
    Q_UNUSED(bytes);
#endif
}

QString baseName(const QString& path) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\'))) p.chop(1);
    const qsizetype slash = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    return slash < 0 ? p : p.mid(slash + 1);
}

QString parentPath(const QString& path) {
    QString p = path;
    while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\'))) p.chop(1);
    const qsizetype slash = std::max(p.lastIndexOf(u'/'), p.lastIndexOf(u'\\'));
    if (slash < 0) return QStringLiteral(".");
    if (slash == 0) return p.left(1);
    return p.left(slash);
}

FileManagerDirectory folderRecord(const QString& parent, const QString& name, const QString& path,
                                  const EntryStatus& status) {
    FileManagerDirectory folder;
    folder.name = name;
    folder.id = path;
    folder.path = path;
    folder.parentId = parent;
    folder.lastModified = status.modified;
    folder.creatad = status.created;
    // A folder's own status size is that of its entry list on the disk (4 KB for any folder),
    // not what it holds: a folder not listed has no size; a listing gives it its files' sizes.
    folder.size = 0;
    folder.isRoot = false;
    return folder;
}

void fillFileRecord(FileManagerFile& file, const QString& parent, const QString& name,
                    const QString& path, const EntryStatus& status) {
    file.name = name;
    file.id = path;
    file.parentId = parent;
    file.lastModified = status.modified;
    file.creatad = status.created;
    file.size = status.size;
}

FileManagerFile fileRecord(const QString& parent, const QString& name, const QString& path,
                           const EntryStatus& status) {
    FileManagerFile file;
    fillFileRecord(file, parent, name, path, status);
    return file;
}

FileManagerDirectory folderRecord(const QString& path, const EntryStatus& status) {
    return folderRecord(parentPath(path), baseName(path), path, status);
}

FileManagerFile fileRecord(const QString& path, const EntryStatus& status) {
    return fileRecord(parentPath(path), baseName(path), path, status);
}

namespace {

// The i-th temporary name beside a copy's target. The name is data: markers such as "%1" in it
// stay as they are.
QString partName(const QString& name, int i) {
    return QLatin1Char('.') + name + QStringLiteral(".part") + QString::number(i);
}

#ifdef Q_OS_LINUX
// Closes a descriptor when it goes out of scope.
struct ClosingFd {
    int fd = -1;
    ~ClosingFd() {
        if (fd >= 0) ::close(fd);
    }
};

std::error_code errnoCode() {
    return std::error_code(errno, std::generic_category());
}

// The name under which the kernel shows an open file ("/proc/self/fd/N"), which links an
// unnamed file in; written without the format machinery, once per copied file.
struct FdLink {
    explicit FdLink(int fd) {
        char digits[12];
        int n = 0;
        for (unsigned v = unsigned(fd); n == 0 || v > 0; v /= 10) digits[n++] = char('0' + v % 10);
        constexpr char kPrefix[] = "/proc/self/fd/";
        std::memcpy(path, kPrefix, sizeof kPrefix - 1);
        char* at = path + sizeof kPrefix - 1;
        while (n > 0) *at++ = digits[--n];
        *at = '\0';
    }
    char path[32];
};

// An absolute path split at its last separator into its folder and a plain name; false for
// anything else. Only '/' separates here: a backslash belongs to the name.
bool splitAtLastSlash(const QString& path, QString& folder, QString& name) {
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || !path.startsWith(u'/')) return false;
    name = path.mid(slash + 1);
    folder = slash == 0 ? QStringLiteral("/") : path.left(slash);
    return isPlainName(name);
}

// Copies the rest of `in` into `out` (`size` bytes as the source's status had it): the kernel
// copies or shares the bytes where the file systems allow it, read and write do the rest and
// whatever lies past `size`.
bool copyFileBytes(int in, int out, off_t size) {
    off_t copied = 0;
    while (copied < size) {
        const ssize_t n =
            ::copy_file_range(in, nullptr, out, nullptr, std::size_t(size - copied), 0);
        if (n > 0) {
            copied += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP &&
            errno != EPERM)
            return false;
        break;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0) return true;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            done += w;
        }
    }
}

// The copy by plain system calls: a paste of many small files pays little more than the copy
// of their bytes (the library's copy checks both paths again and walks each several times).
bool copyEntryInto(const QString& from, const QString& to, bool sameIsDone) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    ClosingFd in{::open(source.constData(), O_RDONLY | O_CLOEXEC)};
    struct stat sourceStatus;
    if (in.fd < 0 || ::fstat(in.fd, &sourceStatus) != 0)
        fail(QStringLiteral("Cannot copy to"), to, errnoCode());
    if (!S_ISREG(sourceStatus.st_mode))
        fail(QStringLiteral("Cannot copy to"), to, std::make_error_code(std::errc::not_supported));
    struct stat targetStatus;
    const bool targetExists = ::stat(target.constData(), &targetStatus) == 0;
    const bool targetMissing = !targetExists && errno == ENOENT;
    if (targetExists && targetStatus.st_dev == sourceStatus.st_dev &&
        targetStatus.st_ino == sourceStatus.st_ino) {
        if (sameIsDone) return false;
        fail(QStringLiteral("Cannot copy a file onto itself"), to,
             std::make_error_code(std::errc::file_exists));
    }
    const QString folder = parentPath(to);
    if (targetMissing) {
        // A new name: the copy is made as a file without a name and linked in once complete,
        // which spares the folder a temporary entry and its rename (a third of a small file's
        // copy). Where the file system has no such files, or the name was taken meanwhile, the
        // copy goes the way below.
        ClosingFd unnamed{::open(QFile::encodeName(folder).constData(),
                                 O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR)};
        if (unnamed.fd >= 0) {
            if (!copyFileBytes(in.fd, unnamed.fd, sourceStatus.st_size) ||
                ::fchmod(unnamed.fd, sourceStatus.st_mode & 07777) != 0)
                fail(QStringLiteral("Cannot copy to"), to, errnoCode());
            const FdLink link(unnamed.fd);
            if (::linkat(AT_FDCWD, link.path, AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) ==
                0) {
                if (::close(std::exchange(unnamed.fd, -1)) == 0) return true;
                const std::error_code ec = errnoCode();
                ::unlink(target.constData());
                fail(QStringLiteral("Cannot copy to"), to, ec);
            }
            if (::lseek(in.fd, 0, SEEK_SET) != 0)
                fail(QStringLiteral("Cannot copy to"), to, errnoCode());
        }
    }
    // A unique name beside the target, then one rename over it.
    const QString name = baseName(to);
    QByteArray temporary;
    ClosingFd out;
    for (int i = 0; out.fd < 0; ++i) {
        temporary = QFile::encodeName(join(folder, partName(name, i)));
        out.fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IWUSR);
        if (out.fd < 0 && errno != EEXIST) fail(QStringLiteral("Cannot copy to"), to, errnoCode());
    }
    const bool copied = copyFileBytes(in.fd, out.fd, sourceStatus.st_size) &&
                        ::fchmod(out.fd, sourceStatus.st_mode & 07777) == 0;
    std::error_code ec = copied ? std::error_code() : errnoCode();
    if (::close(std::exchange(out.fd, -1)) != 0 && !ec) ec = errnoCode();
    if (!ec && ::rename(temporary.constData(), target.constData()) != 0) {
        ec = errnoCode();
        ::unlink(temporary.constData());
        fail(QStringLiteral("Cannot replace"), to, ec);
    }
    if (ec) {
        ::unlink(temporary.constData());
        fail(QStringLiteral("Cannot copy to"), to, ec);
    }
    return true;
}
#else
bool copyEntryInto(const QString& from, const QString& to, bool sameIsDone) {
    std::error_code ec;
    if (std::filesystem::exists(fsPath(to), ec) &&
        std::filesystem::equivalent(fsPath(from), fsPath(to), ec)) {
        if (sameIsDone) return false;
        fail(QStringLiteral("Cannot copy a file onto itself"), to,
             std::make_error_code(std::errc::file_exists));
    }
    // A unique name beside the target, then one rename over it.
    QString temporary;
    for (int i = 0;; ++i) {
        temporary = join(parentPath(to), partName(baseName(to), i));
        if (!std::filesystem::exists(std::filesystem::symlink_status(fsPath(temporary), ec))) break;
    }
    if (!std::filesystem::copy_file(fsPath(from), fsPath(temporary), ec))
        fail(QStringLiteral("Cannot copy to"), to, ec);
    std::filesystem::rename(fsPath(temporary), fsPath(to), ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(fsPath(temporary), ignored);
        fail(QStringLiteral("Cannot replace"), to, ec);
    }
    return true;
}
#endif

}  // namespace

std::optional<EntryStatus> copyAsNewEntry(const QString& source, const LibraryFolder* sourceLibrary,
                                          const QString& folder, const LibraryFolder& folderLibrary,
                                          const QString& name, OpenFolders* openFolders,
                                          bool nameUnchecked) {
#ifdef Q_OS_LINUX
    if (!isPlainName(name)) return std::nullopt;
    // Both as the checks by path take them: absolute, a separator at the end not counting.
    const QString sourcePath = withoutTrailingSeparators(source);
    const QString folderPath = withoutTrailingSeparators(folder);
    // Absolute on this system: a leading separator, read without building a path per file.
    if (!sourcePath.startsWith(u'/') || !folderPath.startsWith(u'/')) return std::nullopt;
    // Not blocking on a pipe's name: only a plain file is copied this way.
    constexpr int kReading = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
    ClosingFd in;
    if (openFolders) {
        // The folder was checked when opened; the name is not followed, so the file is an
        // entry of that folder. A link there goes the way by path, which checks where it ends.
        QString sourceFolderPath, sourceName;
        const int sourceFolder = splitAtLastSlash(sourcePath, sourceFolderPath, sourceName)
                                     ? openFolders->folder(sourceFolderPath, sourceLibrary)
                                     : -1;
        if (sourceFolder >= 0)
            in.fd = ::openat(sourceFolder, QFile::encodeName(sourceName).constData(),
                             kReading | O_NOFOLLOW);
    }
    const bool checked = in.fd >= 0;
    if (!checked) in.fd = ::open(QFile::encodeName(sourcePath).constData(), kReading);
    struct stat sourceStatus;
    if (in.fd < 0 || ::fstat(in.fd, &sourceStatus) != 0 || !S_ISREG(sourceStatus.st_mode))
        return std::nullopt;
    if (!checked && sourceLibrary && !sourceLibrary->holdsOpenEntry(in.fd)) return std::nullopt;
    // Without folders held open, the target folder is opened and checked for this copy alone.
    OpenFolders ownFolders;
    const int into = (openFolders ? *openFolders : ownFolders).folder(folderPath, &folderLibrary);
    if (into < 0) return std::nullopt;
    const QByteArray entryName = QFile::encodeName(name);
    struct stat taken;
    if (nameUnchecked && sourceStatus.st_size > kUncheckedCopyBytes &&
        ::fstatat(into, entryName.constData(), &taken, AT_SYMLINK_NOFOLLOW) == 0)
        return std::nullopt;
    ClosingFd unnamed{::openat(into, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, S_IRUSR | S_IWUSR)};
    if (unnamed.fd < 0) return std::nullopt;
    // The target's path is built for an error only.
    const auto failCopy = [&](const std::error_code& ec) {
        fail(QStringLiteral("Cannot copy to"), join(folder, name), ec);
    };
    if (!copyFileBytes(in.fd, unnamed.fd, sourceStatus.st_size) ||
        ::fchmod(unnamed.fd, sourceStatus.st_mode & 07777) != 0)
        failCopy(errnoCode());
    const FdLink link(unnamed.fd);
    if (::linkat(AT_FDCWD, link.path, into, entryName.constData(), AT_SYMLINK_FOLLOW) != 0) {
        // A taken name goes the way that replaces it; anything else is this copy's failure.
        if (errno == EEXIST) return std::nullopt;
        failCopy(errnoCode());
    }
    struct stat stored;
    const bool known = ::fstat(unnamed.fd, &stored) == 0;
    if (::close(std::exchange(unnamed.fd, -1)) != 0 || !known) {
        const std::error_code ec = errnoCode();
        ::unlinkat(into, entryName.constData(), 0);
        failCopy(ec);
    }
    return fromStat(stored);
#else
    Q_UNUSED(source);
    Q_UNUSED(sourceLibrary);
    Q_UNUSED(folder);
    Q_UNUSED(folderLibrary);
    Q_UNUSED(name);
    Q_UNUSED(openFolders);
    Q_UNUSED(nameUnchecked);
    return std::nullopt;
#endif
}

OpenFolders::~OpenFolders() {
#ifdef Q_OS_UNIX
    for (const Open& o : open_) ::close(o.fd);
#endif
}

int OpenFolders::folder(const QString& path, const LibraryFolder* library) {
#ifdef Q_OS_LINUX
    const QString root = library ? library->root() : QString();
    for (const Open& o : open_)
        if (o.path == path && o.root == root) return o.fd;
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (library && !library->holdsOpenEntry(fd)) {
        ::close(fd);
        return -1;
    }
    // A paste holds the folders of one level at a time: a few suffice, the oldest goes first.
    constexpr std::size_t kKept = 8;
    if (open_.size() == kKept) {
        ::close(open_.front().fd);
        open_.erase(open_.begin());
    }
    open_.push_back({path, root, fd});
    return fd;
#else
    Q_UNUSED(path);
    Q_UNUSED(library);
    return -1;
#endif
}

int OpenFolders::statusIn(const QString& path, const LibraryFolder& library, bool followLink,
                          void* status) {
#ifdef Q_OS_LINUX
    QString parent, name;
    if (!splitAtLastSlash(path, parent, name)) return EINVAL;
    const int fd = folder(parent, &library);
    if (fd < 0) return EINVAL;
    if (::fstatat(fd, QFile::encodeName(name).constData(), static_cast<struct stat*>(status),
                  followLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    return errno;
#else
    Q_UNUSED(path);
    Q_UNUSED(library);
    Q_UNUSED(followLink);
    Q_UNUSED(status);
    return EINVAL;
#endif
}

bool OpenFolders::namesNothing(const QString& path, const LibraryFolder& library) {
#ifdef Q_OS_UNIX
    struct stat info;
    return statusIn(path, library, true, &info) == ENOENT;
#else
    return false;
#endif
}

bool OpenFolders::holdsFile(const QString& path, const LibraryFolder& library) {
#ifdef Q_OS_UNIX
    struct stat info;
    return statusIn(path, library, false, &info) == 0 && S_ISREG(info.st_mode);
#else
    return false;
#endif
}

void copyReplacing(const QString& from, const QString& to) {
    copyEntryInto(from, to, false);
}

bool copyUnlessSame(const QString& from, const QString& to) {
    return copyEntryInto(from, to, true);
}

void moveReplacing(const QString& from, const QString& to) {
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (!ec) return;
    if (ec != std::errc::cross_device_link) fail(QStringLiteral("Cannot move to"), to, ec);
    copyReplacing(from, to);
    removeAll(from);
}

void renameNoReplace(const QString& from, const QString& to) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(fsPath(from), ec)))
        fail(QStringLiteral("Cannot rename"), from,
             std::make_error_code(std::errc::no_such_file_or_directory));
    // Only a change of case may name the same entry; anything else there stays untouched.
    if (std::filesystem::exists(std::filesystem::symlink_status(fsPath(to), ec)) &&
        !sameEntry(from, to))
        fail(QStringLiteral("Cannot rename to"), to, std::make_error_code(std::errc::file_exists));
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (ec) fail(QStringLiteral("Cannot rename to"), to, ec);
}

void removeAll(const QString& path) {
    // "link/" names the folder the link points to: its content must not be what goes.
    const std::filesystem::path entry = fsPath(withoutTrailingSeparators(path));
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(entry, ec)))
        fail(QStringLiteral("Cannot delete"), path,
             std::make_error_code(std::errc::no_such_file_or_directory));
    std::filesystem::remove_all(entry, ec);
    if (ec) fail(QStringLiteral("Cannot delete"), path, ec);
}

bool removeEmptyFolder(const QString& path) {
    const std::filesystem::path entry = fsPath(withoutTrailingSeparators(path));
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(entry, ec)))
        fail(QStringLiteral("Cannot delete"), path,
             std::make_error_code(std::errc::not_a_directory));
    // remove() takes an empty folder only, as rmdir does.
    std::filesystem::remove(entry, ec);
    if (!ec) return true;
    if (ec == std::errc::directory_not_empty || ec == std::errc::file_exists) return false;
    fail(QStringLiteral("Cannot delete"), path, ec);
}

void makeFolder(const QString& path) {
    std::error_code ec;
    std::filesystem::create_directory(fsPath(path), ec);
    if (ec) fail(QStringLiteral("Cannot create the folder"), path, ec);
    if (!std::filesystem::is_directory(fsPath(path), ec))
        fail(QStringLiteral("Cannot create the folder"), path,
             std::make_error_code(std::errc::file_exists));
}

bool sameEntry(const QString& a, const QString& b) {
    std::error_code ec;
    return std::filesystem::equivalent(fsPath(a), fsPath(b), ec) && !ec;
}

QString LibraryFolder::entry(const QString& id) const {
    const std::filesystem::path given = fsPath(withoutTrailingSeparators(id));
    const std::filesystem::path name = given.filename();
    if (!given.is_absolute() || name.empty() || name == "." || name == "..") outsideLibrary(id);
    const auto folder = resolvedPath(given.parent_path());
    if (!folder || !withinRoot(*folder)) outsideLibrary(id);
    return fromFsPath(*folder / name);
}

bool LibraryFolder::withinRoot(const std::filesystem::path& resolved) const {
    // Every leading part of a resolved path names a real folder, so a path that runs through
    // the library folder as written lies in it; only another spelling of the folder (through
    // a link, with "..") needs the folder resolved, which would cost each file of a paste.
#ifdef Q_OS_UNIX
    // Compared as the system's bytes, as the kernel gave them: no conversion per file.
    const QByteArray folder = QFile::encodeName(withoutTrailingSeparators(root_));
    const std::string_view written(folder.constData(), std::size_t(folder.size()));
    const std::string_view path = resolved.native();
    if (path.starts_with(written) &&
        (path.size() == written.size() || written.ends_with('/') || path[written.size()] == '/'))
        return true;
#else
    if (isWithin(resolved, fsPath(withoutTrailingSeparators(root_)))) return true;
#endif
    const auto root = resolvedPath(fsPath(root_));
    return root && isWithin(resolved, *root);
}

bool LibraryFolder::holdsOpenEntry(int fd) const {
#ifdef Q_OS_LINUX
    char link[32];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(link, buffer, sizeof buffer);
    if (length <= 0 || std::size_t(length) >= sizeof buffer || buffer[0] != '/') return false;
    const std::string_view text(buffer, std::size_t(length));
    if (text.ends_with(" (deleted)")) return false;
    return withinRoot(std::filesystem::path(text));
#else
    Q_UNUSED(fd);
    return false;
#endif
}

QString LibraryFolder::resolved(const QString& id) const {
    const std::filesystem::path given = fsPath(withoutTrailingSeparators(id));
    if (!given.is_absolute()) outsideLibrary(id);
    const auto path = resolvedPath(given);
    if (!path || !withinRoot(*path)) outsideLibrary(id);
    return fromFsPath(*path);
}

}  // namespace corvanta::local
