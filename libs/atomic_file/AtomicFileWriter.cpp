#include "atomic_file/AtomicFileWriter.h"

#include "atomic_file/StopSignals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx
{
namespace
{
constexpr size_t bufferBytes = 64 * 1024;
constexpr int randomHexDigits = 8;

const juce::String temporarySuffix { ".tmp" };
// A complete copy of the old content of a file rewritten in place, until the new one is synced.
const juce::String backupSuffix { ".old" };

juce::String ownPrefix (const juce::File& file) { return "." + file.getFileName() + "."; }

juce::File ownSibling (const juce::File& file, const juce::String& suffix)
{
    juce::Random random;
    return file.getSiblingFile (ownPrefix (file)
                                + juce::String::toHexString ((juce::int64) (juce::uint32) random.nextInt())
                                      .paddedLeft ('0', randomHexDigits)
                                + suffix);
}

/** The suffix of one of the file's own temporary names, or empty for any other name. */
juce::String ownSuffixOf (const juce::String& name, const juce::File& file)
{
    const auto prefix = ownPrefix (file);

    for (const auto& suffix : { temporarySuffix, backupSuffix })
    {
        if (! name.startsWith (prefix) || ! name.endsWith (suffix))
            continue;

        const auto middle = name.substring (prefix.length(), name.length() - suffix.length());

        if (middle.length() == randomHexDigits && middle.containsOnly ("0123456789abcdef"))
            return suffix;
    }

    return {};
}

juce::String describe (int error) { return juce::String (std::strerror (error)); }

const char* pathOf (const juce::File& file) { return file.getFullPathName().toRawUTF8(); }

/** The rename or removal reaches the disk with the folder. */
void syncFolder (const juce::File& folder)
{
    const auto descriptor = ::open (pathOf (folder), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (descriptor >= 0)
    {
        ::fsync (descriptor);
        ::close (descriptor);
    }
}

bool isSameFile (int descriptor, const juce::File& path)
{
    struct stat opened {}, named {};
    return ::fstat (descriptor, &opened) == 0 && ::stat (pathOf (path), &named) == 0 && opened.st_dev == named.st_dev
           && opened.st_ino == named.st_ino;
}

/** Holds the file as a running save's own (clearing a killed save's files passes it by), once it
    is sure the name still leads to it: a clearing may have taken it before the lock. */
bool holdAsRunningSave (int descriptor, const juce::File& path)
{
    while (::flock (descriptor, LOCK_EX) != 0)
        if (errno != EINTR)
            return true; // a file system without locks: nothing clears files there

    return isSameFile (descriptor, path);
}

/** Copies size bytes from the start of one file to the start of another; the error, or 0. */
int copyContent (int from, int to, off_t size, char* buffer)
{
    for (off_t done = 0; done < size;)
    {
        const auto wanted = (size_t) juce::jmin ((off_t) bufferBytes, size - done);
        const auto got = ::pread (from, buffer, wanted, done);

        if (got < 0 && errno == EINTR)
            continue;

        if (got <= 0)
            return got < 0 ? errno : EIO;

        for (ssize_t put = 0; put < got;)
        {
            const auto written = ::pwrite (to, buffer + put, (size_t) (got - put), done + put);

            if (written < 0 && errno == EINTR)
                continue;

            if (written <= 0)
                return written < 0 ? errno : EIO;

            put += written;
        }

        done += got;
    }

    return 0;
}

/** Gives the file the content of another, synced; the error, or 0. */
int rewriteWith (int file, int content, off_t size, char* buffer)
{
    if (const auto error = copyContent (content, file, size, buffer); error != 0)
        return error;

    if (::ftruncate (file, size) != 0 || ::fsync (file) != 0)
        return errno;

    return 0;
}

/** A file made for a save, named for the stop handler before it exists and held as the running
    save's own; removed when it goes unless kept. */
struct OwnFile
{
    OwnFile() = default;
    OwnFile (const OwnFile&) = delete;
    OwnFile& operator= (const OwnFile&) = delete;

    ~OwnFile()
    {
        close();

        if (path != juce::File())
        {
            const stop_signals::Step step;
            ::unlink (pathOf (path));
            stop_signals::forget (slot);
        }
    }

    /** Makes a new file of the suffix beside `beside`; the error, or 0. */
    int create (const juce::File& beside, const juce::String& suffix, mode_t mode)
    {
        for (int attempt = 0; attempt < 100; ++attempt)
        {
            const stop_signals::Step step;
            const auto candidate = ownSibling (beside, suffix);
            const auto named = stop_signals::remember (candidate);
            descriptor = ::open (pathOf (candidate), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);

            if (descriptor < 0)
            {
                const auto error = errno;
                stop_signals::forget (named);

                if (error != EEXIST)
                    return error;

                continue;
            }

            if (holdAsRunningSave (descriptor, candidate))
            {
                path = candidate;
                slot = named;
                return 0;
            }

            // A clearing of a killed save's files took it between its making and the lock.
            close();
            stop_signals::forget (named);
        }

        return EEXIST;
    }

    /** The file under another name of the same kind; the error, or 0. */
    int moveTo (const juce::File& newPath)
    {
        const stop_signals::Step step;
        const auto named = stop_signals::remember (newPath);

        if (std::rename (pathOf (path), pathOf (newPath)) != 0)
        {
            const auto error = errno;
            stop_signals::forget (named);
            return error;
        }

        stop_signals::forget (slot);
        path = newPath;
        slot = named;
        return 0;
    }

    /** The file is no longer ours to remove (it was renamed into the user's place). */
    void release()
    {
        stop_signals::forget (slot);
        path = juce::File();
    }

    void close()
    {
        if (descriptor >= 0)
            ::close (descriptor);

        descriptor = -1;
    }

    juce::File path;
    int descriptor = -1, slot = -1;
};

class ForwardingStream final : public juce::OutputStream
{
public:
    explicit ForwardingStream (AtomicFileOutput& o) : output (o) {}

    void flush() override {} // the content reaches the disk at commit
    bool setPosition (juce::int64 newPosition) override { return output.setPosition (newPosition); }
    juce::int64 getPosition() override { return output.getPosition(); }
    bool write (const void* data, size_t numBytes) override { return output.write (data, numBytes); }

private:
    AtomicFileOutput& output;
};
} // namespace

AtomicFileOutput::AtomicFileOutput (const juce::File& targetFile) : target (SaveTarget::inspect (targetFile))
{
    if (target.isRefused())
    {
        status = juce::Result::fail ("could not write " + target.describe() + ": " + target.getRefusal());
        return;
    }

    inPlace = target.getWay() == SaveTarget::Way::rewriteInPlace;
    removeStaleTemporaries (target.getFile());

    if (createTemporary() && keepOwnerAndMode())
        buffer.malloc (bufferBytes);
}

AtomicFileOutput::~AtomicFileOutput()
{
    if (! committed)
        discard();
}

bool AtomicFileOutput::createTemporary()
{
    OwnFile made;

    // The new content stays private until it is the file's: a file rewritten in place keeps its
    // own mode, and a new one gets the old one's below.
    if (const auto error = made.create (target.getFile(), temporarySuffix, inPlace ? 0600 : 0666); error != 0)
        return fail ("write", error);

    temporary = made.path;
    descriptor = made.descriptor;
    temporarySlot = made.slot;
    made.descriptor = -1;
    made.path = juce::File();
    return true;
}

bool AtomicFileOutput::keepOwnerAndMode()
{
    if (target.getWay() != SaveTarget::Way::replace)
        return true;

    const auto& old = target.getExisting();
    struct stat made {};

    if (::fstat (descriptor, &made) != 0)
        return fail ("write", errno);

    // A new file that cannot have the old one's owner and group (another user's file, a folder
    // that gives its own group) would change whose it is: the old file gets the content instead.
    if ((made.st_uid != old.st_uid || made.st_gid != old.st_gid) && ::fchown (descriptor, old.st_uid, old.st_gid) != 0)
    {
        inPlace = true;
        ::fchmod (descriptor, 0600);
        return true;
    }

    // After the owner: a change of owner clears the set-user-ID bits.
    if (::fchmod (descriptor, old.st_mode & 07777) != 0)
        return fail ("write", errno);

    return true;
}

void AtomicFileOutput::discard()
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;

    if (temporary != juce::File())
    {
        const stop_signals::Step step;
        ::unlink (pathOf (temporary));
        stop_signals::forget (temporarySlot);
    }

    temporary = juce::File();
    temporarySlot = -1;
}

bool AtomicFileOutput::fail (const juce::String& what, int error)
{
    if (status.wasOk())
        status = juce::Result::fail ("could not " + what + " " + target.describe() + ": " + describe (error));

    return false;
}

bool AtomicFileOutput::flushBuffer()
{
    const char* data = buffer.get();
    auto remaining = buffered;
    buffered = 0;

    while (remaining > 0)
    {
        const auto written = ::write (descriptor, data, remaining);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return fail ("write", errno);
        }

        if (written == 0)
            return fail ("write", EIO);

        // A short write is followed by another: it reports the error that stopped the first.
        data += written;
        remaining -= (size_t) written;
    }

    return true;
}

bool AtomicFileOutput::write (const void* data, size_t numBytes)
{
    if (status.failed() || descriptor < 0)
        return false;

    auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto count = juce::jmin (numBytes, bufferBytes - buffered);
        std::memcpy (buffer.get() + buffered, bytes, count);
        buffered += count;
        bytes += count;
        numBytes -= count;
        position += (juce::int64) count;

        if (buffered == bufferBytes && ! flushBuffer())
            return false;
    }

    return true;
}

bool AtomicFileOutput::setPosition (juce::int64 newPosition)
{
    if (status.failed() || descriptor < 0 || ! flushBuffer())
        return false;

    if (::lseek (descriptor, (off_t) newPosition, SEEK_SET) < 0)
        return fail ("write", errno);

    position = newPosition;
    return true;
}

std::unique_ptr<juce::OutputStream> AtomicFileOutput::createStream()
{
    return std::make_unique<ForwardingStream> (*this);
}

bool AtomicFileOutput::renameOverTarget()
{
    // A close can be the first to report a failed write (NFS); a copy of the descriptor keeps the
    // file held as this save's own until it is renamed.
    const auto held = ::dup (descriptor);
    const auto closed = ::close (descriptor);
    const auto error = errno;
    descriptor = held;

    if (closed != 0)
        return fail ("write", error);

    const stop_signals::Step step;

    if (std::rename (pathOf (temporary), pathOf (target.getFile())) != 0)
        return fail ("replace", errno);

    stop_signals::forget (temporarySlot);
    temporarySlot = -1;
    temporary = juce::File();
    return true;
}

bool AtomicFileOutput::rewriteTargetInPlace()
{
    const auto& file = target.getFile();
    const auto opened = ::open (pathOf (file), O_RDWR | O_NOFOLLOW | O_CLOEXEC);

    if (opened < 0)
        return fail ("write", errno);

    struct stat old {}, fresh {};

    if (::fstat (opened, &old) != 0 || ::fstat (descriptor, &fresh) != 0)
    {
        const auto error = errno;
        ::close (opened);
        return fail ("write", error);
    }

    // The old content, complete and synced beside the file before the file is touched: a save
    // that is killed part-way leaves it for the next save of the file to put back.
    OwnFile backup;
    auto error = backup.create (file, temporarySuffix, 0600);

    if (error == 0)
        error = rewriteWith (backup.descriptor, opened, old.st_size, buffer.get());

    if (error == 0)
        error = backup.moveTo (ownSibling (file, backupSuffix));

    if (error != 0)
    {
        ::close (opened);
        return fail ("keep a copy of the old content of", error);
    }

    syncFolder (file.getParentDirectory());
    bool whole = true;
    {
        const stop_signals::Step step; // a stop waits until the file is whole again, new or old

        if (error = rewriteWith (opened, descriptor, fresh.st_size, buffer.get()); error != 0)
        {
            whole = rewriteWith (opened, backup.descriptor, old.st_size, buffer.get()) == 0;
            fail ("write", error);

            if (! whole)
            {
                status = juce::Result::fail (status.getErrorMessage() + "; its old content is kept in " + backup.path.getFullPathName());
                backup.close();
                backup.release();
            }
        }
    }

    ::close (opened);
    return error == 0;
}

juce::Result AtomicFileOutput::commit()
{
    if (committed)
        return status;

    if (status.wasOk() && flushBuffer() && ::fsync (descriptor) != 0)
        fail ("write", errno);

    if (status.wasOk() && (inPlace ? rewriteTargetInPlace() : renameOverTarget()))
    {
        committed = true;
        discard(); // the content's copy, once it is in the file in place
        syncFolder (target.getFile().getParentDirectory());
        return status;
    }

    discard();
    return status;
}

int AtomicFileOutput::removeStaleTemporaries (const juce::File& targetFile)
{
    const auto file = SaveTarget::inspect (targetFile).getFile();

    if (file == juce::File())
        return 0;

    const auto folder = file.getParentDirectory();
    auto* entries = ::opendir (pathOf (folder));

    if (entries == nullptr)
        return 0;

    juce::HeapBlock<char> chunk (bufferBytes);
    int removed = 0;

    while (const auto* entry = ::readdir (entries))
    {
        const auto name = juce::String::fromUTF8 (entry->d_name);
        const auto suffix = ownSuffixOf (name, file);

        if (suffix.isEmpty())
            continue;

        const auto stale = folder.getChildFile (name);
        const auto descriptor = ::open (pathOf (stale), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);

        if (descriptor < 0)
            continue;

        struct stat info {};

        // A running save holds its files; one on a file system without locks is never cleared,
        // and one another clearing took while this one waited for it is gone from its name.
        if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode) || ::flock (descriptor, LOCK_EX | LOCK_NB) != 0
            || ! isSameFile (descriptor, stale))
        {
            ::close (descriptor);
            continue;
        }

        bool kept = false;

        if (suffix == backupSuffix)
        {
            // The old content of a file a killed save was rewriting: the file goes back to it.
            const stop_signals::Step step;
            const auto original = ::open (pathOf (file), O_RDWR | O_NOFOLLOW | O_CLOEXEC);

            if (original >= 0)
            {
                kept = rewriteWith (original, descriptor, info.st_size, chunk.get()) != 0;
                ::close (original);
            }
        }

        if (! kept && ::unlink (pathOf (stale)) == 0)
            ++removed;

        ::close (descriptor);
    }

    ::closedir (entries);

    if (removed > 0)
        syncFolder (folder);

    return removed;
}

juce::Result replaceFileAtomically (const juce::File& target, const void* data, size_t numBytes)
{
    AtomicFileOutput output (target);
    output.write (data, numBytes);
    return output.commit();
}

juce::Result replaceFileAtomically (const juce::File& target, const juce::String& text)
{
    return replaceFileAtomically (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

juce::Result replaceFileAtomically (const juce::File& target, const juce::MemoryBlock& bytes)
{
    return replaceFileAtomically (target, bytes.getData(), bytes.getSize());
}

juce::Result copyFileAtomically (const juce::File& source, const juce::File& target)
{
    juce::FileInputStream in (source);

    if (in.failedToOpen())
        return juce::Result::fail ("could not read " + source.getFullPathName() + ": " + in.getStatus().getErrorMessage());

    AtomicFileOutput output (target);
    juce::HeapBlock<char> chunk (bufferBytes);

    while (! output.failed() && ! in.isExhausted())
    {
        const auto read = in.read (chunk.get(), (int) bufferBytes);

        if (read < 0 || in.getStatus().failed())
            return juce::Result::fail ("could not read " + source.getFullPathName());

        if (read == 0)
            break;

        output.write (chunk.get(), (size_t) read);
    }

    return output.commit();
}
} // namespace kx
