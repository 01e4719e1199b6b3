#include "atomic_file/AtomicFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kx
{
namespace
{
constexpr size_t bufferBytes = 64 * 1024;
constexpr int randomHexDigits = 8;

juce::String temporaryPrefix (const juce::File& target) { return "." + target.getFileName() + "."; }
const juce::String temporarySuffix { ".tmp" };

bool isOwnTemporaryName (const juce::String& name, const juce::File& target)
{
    const auto prefix = temporaryPrefix (target);

    if (! name.startsWith (prefix) || ! name.endsWith (temporarySuffix))
        return false;

    const auto middle = name.substring (prefix.length(), name.length() - temporarySuffix.length());
    return middle.length() == randomHexDigits && middle.containsOnly ("0123456789abcdef");
}

juce::String describe (int error) { return juce::String (std::strerror (error)); }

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

AtomicFileOutput::AtomicFileOutput (const juce::File& targetFile) : target (targetFile)
{
    const auto folder = target.getParentDirectory();

    if (! folder.isDirectory())
    {
        status = juce::Result::fail (folder.exists() ? folder.getFullPathName() + " is a file, not a folder"
                                                     : "the folder " + folder.getFullPathName() + " does not exist");
        return;
    }

    if (target.isDirectory())
    {
        status = juce::Result::fail (target.getFullPathName() + " is a folder, not a file");
        return;
    }

    // A hidden sibling, so the rename stays within one file system.
    juce::Random random;

    for (int attempt = 0; attempt < 100 && descriptor < 0; ++attempt)
    {
        const auto name = temporaryPrefix (target)
                          + juce::String::toHexString ((juce::int64) (juce::uint32) random.nextInt()).paddedLeft ('0', randomHexDigits)
                          + temporarySuffix;
        temporary = folder.getChildFile (name);
        descriptor = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

        if (descriptor < 0 && errno != EEXIST)
            break;
    }

    if (descriptor < 0)
    {
        const auto error = errno;
        temporary = juce::File();
        status = juce::Result::fail ("could not create a file in " + folder.getFullPathName() + ": " + describe (error));
        return;
    }

    // The new file keeps the permissions the old one had.
    struct stat existing;
    if (::stat (target.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG (existing.st_mode))
        ::fchmod (descriptor, existing.st_mode & 07777);

    buffer.malloc (bufferBytes);
}

AtomicFileOutput::~AtomicFileOutput()
{
    if (! committed)
        discard();
}

void AtomicFileOutput::discard()
{
    if (descriptor >= 0)
        ::close (descriptor);

    descriptor = -1;

    if (temporary != juce::File())
        ::unlink (temporary.getFullPathName().toRawUTF8());

    temporary = juce::File();
}

bool AtomicFileOutput::fail (const juce::String& what, int error)
{
    if (status.wasOk())
        status = juce::Result::fail ("could not " + what + " " + target.getFullPathName() + ": " + describe (error));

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

juce::Result AtomicFileOutput::commit()
{
    if (committed)
        return status;

    if (status.wasOk() && flushBuffer() && ::fsync (descriptor) != 0)
        fail ("write", errno);

    if (status.wasOk())
    {
        const auto closed = ::close (descriptor);
        const auto error = errno;
        descriptor = -1;

        if (closed != 0)
            fail ("write", error);
    }

    if (status.wasOk() && std::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        fail ("replace", errno);

    if (status.failed())
    {
        discard();
        return status;
    }

    committed = true;

    // The rename itself reaches the disk with the folder.
    const auto folder = ::open (target.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    return status;
}

int AtomicFileOutput::removeStaleTemporaries (const juce::File& target)
{
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (target.getParentDirectory(), false, "*", juce::File::findFiles))
        if (isOwnTemporaryName (entry.getFile().getFileName(), target) && entry.getFile().deleteFile())
            ++removed;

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
