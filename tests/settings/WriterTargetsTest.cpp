// Every writer of a user's file, through the entry point the user reaches it by, given every kind
// of file a user may have at its path: a save keeps the file what it is (a link stays a link and
// its file gets the content, a hard link stays one file), keeps its owner, group and mode,
// refuses a read-only file or folder saying so, and leaves nothing beside it.

#include <gtest/gtest.h>

#include "KX_core/presets/PresetManagerComponent.h"
#include "KX_core/recorder/Recorder.h"
#include "KX_core/recorder/RecordingManager.h"
#include "KX_core/settings/SettingsManager.h"
#include "KX_core/standalone/KorvaneStandalonePluginHolder.h"
#include "KX_core/standalone/SettingsFileSaver.h"
#include "graph_view/GraphViewTestSupport.h"
#include "presets/PresetTestSupport.h"
#include "settings/SettingsTestSupport.h"
#include "standalone/StandaloneTestSupport.h"

#include <cstring>
#include <functional>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Both paths come from macros the build has to define: the first is started as a child process,
// the second is handed to it after --plugin.
const juce::File renderTool { TONEWICK_RENDER_TOOL };
const juce::File bundle { TONEWICK_VST3_BUNDLE };

// What lies at the path before the save. For the four link kinds (symlink, chain, dangling, other
// file system) the path is only a link and the content belongs in a second folder; for the others
// the path holds the content itself.
enum class Kind
{
    plainFile,
    symlink,
    symlinkChain,
    danglingSymlink,
    hardLink,
    readOnlyFile,
    readOnlyFolder,
    otherFileSystem
};

// The inner loop walks this table, not the enum, so a new kind is tested only once it has a row
// here. The name serves the trace and the printed lines.
const struct
{
    Kind kind;
    const char* name;
} kinds[] = { { Kind::plainFile, "plain file" },        { Kind::symlink, "symlink" },
              { Kind::symlinkChain, "symlink chain" },  { Kind::danglingSymlink, "dangling symlink" },
              { Kind::hardLink, "hard link" },          { Kind::readOnlyFile, "read-only file" },
              { Kind::readOnlyFolder, "read-only folder" }, { Kind::otherFileSystem, "on another file system" } };

/** What the user is told: nothing when saved, else the words of the writer's own way of telling. */
struct Told
{
    bool saved = false;
    juce::String message;
};

// One row of the writers' table. pathIn is called before the folders exist and may prepare the
// surroundings as well, as the Settings.xml row does with HOME; save then does the writing and
// turns the writer's own way of reporting into a Told.
struct Writer
{
    const char* name;
    /** Where the writer writes, given a fresh folder of the case's own. */
    std::function<juce::File (const juce::File& caseFolder)> pathIn;
    // Put into the file before the save and compared byte for byte after a refusal. It must differ
    // from what the writer produces, since a save that leaves these bytes counts as not done.
    juce::String oldContent;
    std::function<Told (const juce::File& path)> save;
    /** The magic of the new content's format. */
    const char* newContentStart;
    /** A take is saved under a free name beside whatever holds the name: nothing is replaced. */
    bool savesBesideAnythingThere = false;
};

// What is at a path itself, with a link not followed. The zeroed info of a missing file has a mode
// of 0, which is no regular file.
struct Status
{
    bool exists = false, isLink = false;
    juce::String linkText;
    struct stat info {};
};

// Uses lstat, because stat would describe a link's target and report a dangling link as missing.
Status statusOf (const juce::File& file)
{
    Status status;
    status.exists = ::lstat (file.getFullPathName().toRawUTF8(), &status.info) == 0;
    status.isLink = status.exists && S_ISLNK (status.info.st_mode);

    if (status.isLink)
    {
        char text[4096] {};
        const auto length = ::readlink (file.getFullPathName().toRawUTF8(), text, sizeof (text) - 1);
        // readlink writes no terminator, so the buffer starts zeroed and its last byte is held
        // back. Its -1 on failure becomes length 0, an empty text.
        status.linkText = juce::String::fromUTF8 (text, (int) juce::jmax ((ssize_t) 0, length));
    }

    return status;
}

// Follows links, unlike statusOf. The result of the load is ignored, so a file that can't be read
// shows up as an empty block and fails the content checks.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// The size is compared first, so memcmp never reads past the end of a short or empty block.
bool startsWith (const juce::MemoryBlock& bytes, const char* start)
{
    return bytes.getSize() >= std::strlen (start) && std::memcmp (bytes.getData(), start, std::strlen (start)) == 0;
}

/** A folder on another file system than the test's, for links that lead there (a tmpfs). */
juce::File otherFileSystemFolder (const juce::File& local)
{
    const juce::File shm ("/dev/shm");
    struct stat here {}, there {};

    // Two folders are on different file systems when their st_dev differs. When they don't, or
    // /dev/shm is absent or not writable, the empty File returned tells the loop to skip the case.
    if (::stat (local.getFullPathName().toRawUTF8(), &here) != 0 || ::stat ("/dev/shm", &there) != 0 || here.st_dev == there.st_dev
        || ::access ("/dev/shm", W_OK) != 0)
        return {};

    // Only names the folder; the loop creates it and deletes it again for each writer. The Uuid
    // keeps test runs at the same time out of each other's way.
    return shm.getChildFile ("tonewick-writer-targets-" + juce::Uuid().toString());
}

/** A short take of noise in the recorder's temporary file, ready to be saved. */
void recordTake (Recorder& recorder, RecordingManager& recordings)
{
    // Returns void because the ASSERT macros leave a function with a plain return. The recorder
    // gets its rate and channel count before the recording starts.
    recorder.setSampleRate (48000.0);
    recorder.setNumChannels (2);
    ASSERT_TRUE (recordings.startRecording().wasOk());
    // 4800 frames at 48000 Hz are a tenth of a second. The fixed seed gives the same noise each
    // run, between -0.25 and 0.25.
    juce::AudioBuffer<float> block (2, 4800);
    juce::Random random (3);
    for (int c = 0; c < 2; ++c)
        for (int s = 0; s < block.getNumSamples(); ++s)
            block.setSample (c, s, 0.5f * random.nextFloat() - 0.25f);
    recorder.addSamples (block.getArrayOfReadPointers(), 2, block.getNumSamples());
    ASSERT_TRUE (recordings.stopRecording().wasOk());
}

// An exit code of -1 stays when the tool can't be started; as only 0 counts as saved, that is
// reported as a failure and not mistaken for success.
struct RenderRun
{
    int exitCode = -1;
    juce::String output;
};

RenderRun render (const juce::File& input, const juce::File& output)
{
    juce::ChildProcess process;
    RenderRun run;

    if (! process.start (juce::StringArray { renderTool.getFullPathName(), "--plugin", bundle.getFullPathName(), "--set", "Reverb On=0",
                                             input.getFullPathName(), output.getFullPathName() },
                         juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;

    // The output is read to its end before the wait, since a child blocked on a full pipe would
    // never finish. The exit code is asked for last, once the process has had up to 60 seconds to
    // end.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish (60000);
    run.exitCode = (int) process.getExitCode();
    return run;
}

// The real component with its constructors inherited and one hook emptied, so the bar brings in no
// stock presets.
struct Bar : PresetManagerComponent
{
    using PresetManagerComponent::PresetManagerComponent;
    void addStockPresets() override {}
};
} // namespace

// Runs each of the 8 writers against each of the 8 kinds, 64 cases. A case builds its folder,
// notes what is there, saves, and compares. The processors, managers and graph are made once and
// shared, and the writers' lambdas hold references to them, so whatever a save leaves behind in
// them must be reset by the next.
TEST (WriterTargets, EveryWriterOfAUsersFileKeepsWhatTheFileIs)
{
    // Declared first so that it is destroyed last, after the objects below that keep files in its
    // folder.
    RedirectedHome home;
    const auto root = home.getFolder().getChildFile ("cases");
    ASSERT_TRUE (root.createDirectory().wasOk());
    const auto otherFileSystem = otherFileSystemFolder (root);
    // Decides which owner the old files get. Permission bits don't stop root, yet the same
    // refusals are expected from it, so a writer has to check for read-only itself instead of
    // waiting for the system to fail the write.
    const auto asRoot = ::geteuid() == 0;

    // The standalone's holder, with a small processor whose state is its text.
    juce::PropertiesFile::Options holderOptions;
    holderOptions.applicationName = "WriterTargets";
    holderOptions.filenameSuffix = ".settings";
    // An absolute folder name, so JUCE puts the holder's settings into the test home instead of a
    // folder below the user's own.
    holderOptions.folderName = home.getFolder().getFullPathName();
    juce::PropertiesFile holderSettings (holderOptions);
    juce::KorvaneStandalonePluginHolder holder (&holderSettings, false);
    // This text is what the saved file must start with. The cast to a reference throws if the
    // holder made another kind of processor.
    dynamic_cast<StandaloneTestSupport::StereoTestProcessor&> (*holder.processor).stateText = "a saved state";

    // The preset bar, Save As as the dialog's completion runs it.
    const auto savedPresetFolder = StateAndPresetManager::presetDirectory;
    preset_test::PresetTestProcessor presetProcessor;
    preset_test::TestManager presetManager (presetProcessor);
    juce::Component presetHost;
    Bar bar (presetHost, &presetManager, true);
    // The manager and the bar point at each other, so the link back is set by hand once both
    // exist.
    presetManager.presetManagerComponent = &bar;
    juce::StringArray presetFailures;
    // Takes the place of the message box: a save that adds nothing here counts as successful.
    bar.tellSaveFailed = [&] (const juce::String& title, const juce::String& message) { presetFailures.add (title + ": " + message); };
    // Answers yes at once, so saving over an existing preset runs to its end inside the call,
    // without a dialog.
    bar.askToReplace = [] (const juce::String&, std::function<void (bool)> answer) { answer (true); };

    // A take, recorded again before each save (a saved take is gone).
    Recorder recorder;
    RecordingManager recordings (home.getFolder().getChildFile ("take"));
    recordings.setRecorder (&recorder);
    // The folder and format are read through the two callbacks below, so saveTake can change them
    // for each case by setting these variables.
    juce::File recordingFolder;
    bool ogg = false;
    recordings.readRecordingFolderSetting = [&] { return recordingFolder.getFullPathName(); };
    recordings.readOggFormatSetting = [&] { return ogg; };

    // The developer graph's box of one module.
    Nimbleworks::ModuleFactory factory (Nimbleworks::ModuleFactory::CreatorMap { { 0, graph_view_test::creator (graph_view_test::named ("Amp")) } });
    graph_view_test::Graph graph (factory, { true, true, true });
    graph_view_test::Panel panel (graph);
    panel.setSize (600, 400);
    const auto node = graph.createModule (0, 0.5, 0.5);
    panel.updateComponents();
    auto* box = panel.getComponentForPlugin (node->nodeID);
    ASSERT_NE (box, nullptr);
    // The 14 bytes are the text without its terminating zero, and are what the graph's save must
    // write.
    graph_view_test::moduleOf (node).state = juce::MemoryBlock ("a module state", 14);

    // The render tool's input.
    const auto renderInput = home.getFolder().getChildFile ("in.wav");
    {
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It is destroyed at the closing brace, which
        // completes the WAV header and flushes the file before the render tool reads it.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (renderInput.createOutputStream().release(), 48000.0, 1, 24, {}, 0));
        ASSERT_NE (writer, nullptr);
        juce::AudioBuffer<float> tone (1, 4800);
        for (int i = 0; i < tone.getNumSamples(); ++i)
            tone.setSample (0, i, 0.25f * std::sin (0.03f * (float) i));
        writer->writeFromAudioSampleBuffer (tone, 0, tone.getNumSamples());
    }

    // Shared by the WAV and Ogg rows; the extension of the path picks the format. For
    // Recordings/Riff.ogg it sets ogg to true, the folder to Recordings and saves under the name
    // "Riff", leaving the extension to the manager.
    const auto saveTake = [&] (const juce::File& path) {
        recordTake (recorder, recordings);
        recordingFolder = path.getParentDirectory();
        ogg = path.hasFileExtension ("ogg");
        const auto saved = recordings.saveToFile (path.getFileNameWithoutExtension());
        return Told { saved.wasOk(), saved.getErrorMessage() };
    };

    // The order of the fields is that of Writer. Rows that leave out the last one replace the file
    // at the path; the two take rows set it to true.
    const Writer writers[] = {
        { "the standalone's .settings", [] (const juce::File& c) { return c.getChildFile ("config/Tonewick - Gemel.settings"); },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES><VALUE name=\"old\" val=\"1\"/></PROPERTIES>\n",
          [] (const juce::File& path) {
              // The manager is a singleton that outlives a case, so it is deleted before and
              // after: a notice from an earlier case can't be taken for this one's, and the next
              // row starts with a new instance.
              SettingsManager::deleteInstance();
              juce::PropertiesFile::Options options;
              // With doNotSave, JUCE's own save, which its destructor calls too, writes nothing,
              // so new content in the file is the work of the saver below.
              options.doNotSave = true;
              kx::CheckedPropertiesFile properties (path, options, 1u << 20);
              kx::SettingsFileSaver saver (properties);
              properties.setValue ("new", 1);
              const auto saved = saver.saveNow();
              const auto notice = SettingsManager::getInstance()->takeSaveProblemToAnnounce();
              SettingsManager::deleteInstance();
              return Told { saved, notice };
          },
          "<?xml" },
        { "Settings.xml",
          [] (const juce::File& c) {
              ::setenv ("HOME", c.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
              // Asked for once HOME points into the case folder, so the manager created later in
              // save settles on the same file. That is why save can ignore its path argument.
              return SettingsManager::getDefaultSettingsFile();
          },
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TonewickGemel old=\"1\"/>\n",
          [] (const juce::File&) {
              SettingsManager::deleteInstance();
              SettingsManager::getInstance()->setStringSetting ("new", "1");
              // setStringSetting hands back no result here, so an empty notice stands for saved. A
              // save that failed without a word would still be caught by the content check.
              const auto notice = SettingsManager::getInstance()->takeSaveProblemToAnnounce();
              SettingsManager::deleteInstance();
              return Told { notice.isEmpty(), notice };
          },
          "<?xml" },
        { "Save current state", [] (const juce::File& c) { return c.getChildFile ("states/Clean.state"); }, "an old state",
          [&] (const juce::File& path) {
              // The message is the text the holder composes for the user, not the bare error of
              // the Result.
              const auto saved = holder.saveStateToFile (path);
              return Told { saved.wasOk(), saved.failed() ? juce::KorvaneStandalonePluginHolder::describeFailedSave (path, saved) : juce::String() };
          },
          "a saved state" },
        { "a preset (Save As)", [] (const juce::File& c) { return c.getChildFile ("My Presets/Lead.xml"); }, "an old preset",
          [&] (const juce::File& path) {
              // The preset folder is static, so it is pointed at the case before the save. The
              // failures are shared by the cases and have to be emptied, or one refusal would fail
              // the cases after it.
              StateAndPresetManager::presetDirectory = path.getParentDirectory();
              presetFailures.clear();
              bar.saveChosenFileAskingAndTelling (path);
              return Told { presetFailures.isEmpty(), presetFailures.joinIntoString ("\n") };
          },
          "VC2!" },
        { "a take saved as WAV", [] (const juce::File& c) { return c.getChildFile ("Recordings/Riff.wav"); }, "an old take", saveTake, "RIFF",
          true },
        { "a take saved as Ogg", [] (const juce::File& c) { return c.getChildFile ("Recordings/Riff.ogg"); }, "an old take", saveTake, "OggS",
          true },
        { "the graph's Save plugin state", [] (const juce::File& c) { return c.getChildFile ("modules/Amp.state"); }, "an old module state",
          [&] (const juce::File& path) {
              const auto saved = box->savePluginStateTo (path);
              return Told { saved.wasOk(), saved.getErrorMessage() };
          },
          "a module state" },
        { "the render tool", [] (const juce::File& c) { return c.getChildFile ("renders/out.wav"); }, "an earlier render",
          [&] (const juce::File& path) {
              // The tool has no message box, so what it prints is the message, led by its code as
              // in "exit 1: ...".
              const auto run = render (renderInput, path);
              return Told { run.exitCode == 0, run.exitCode == 0 ? juce::String() : "exit " + juce::String (run.exitCode) + ": " + run.output };
          },
          "RIFF" },
    };

    // When the variable is set, each case prints one table row with what the user would be told,
    // for reading the wording as a whole.
    const auto showTold = juce::SystemStats::getEnvironmentVariable ("TONEWICK_SHOW_TOLD", {}).isNotEmpty();
    int caseNumber = 0;

    for (const auto& writer : writers)
    {
        for (const auto& [kind, kindName] : kinds)
        {
            SCOPED_TRACE (juce::String (writer.name) + ", " + kindName);
            const auto caseFolder = root.getChildFile (juce::String (++caseNumber));
            const auto path = writer.pathIn (caseFolder);
            const auto place = path.getParentDirectory();
            // The folder behind the links. It is inside the case folder except for the other file
            // system kind, where it can be the empty File.
            const auto real = kind == Kind::otherFileSystem ? otherFileSystem : caseFolder.getChildFile ("real");

            if (real == juce::File())
            {
                // Printed so that a machine without a second file system shows the gap instead of
                // seeming to pass the case.
                std::cout << "[ SKIPPED  ] " << writer.name << ", " << kindName << ": no other file system to be had" << std::endl;
                continue;
            }

            ASSERT_TRUE (place.createDirectory().wasOk());
            // Made for the kinds without links too, so its listing can be compared in each case
            // and stays empty there.
            ASSERT_TRUE (real.createDirectory().wasOk());
            const auto linked = real.getChildFile (path.getFileName());
            const auto linksThrough = kind == Kind::symlink || kind == Kind::symlinkChain || kind == Kind::danglingSymlink
                                      || kind == Kind::otherFileSystem;
            const auto file = linksThrough ? linked : path; // the file that holds the content
            const auto otherName = place.getChildFile ("other name");
            // 0640 differs from the 0644 a new file gets under the usual umask of 022, so a file
            // written anew without its old mode is noticed.
            const auto oldMode = kind == Kind::readOnlyFile ? 0444 : 0640;
            // Only root may give a file away, so as root the ids differ from the running user's
            // and a lost owner shows. Otherwise the user's own ids are set, which is allowed but
            // proves less.
            const uid_t oldOwner = asRoot ? 4321 : ::geteuid();
            const gid_t oldGroup = asRoot ? 4322 : ::getegid();

            if (kind != Kind::danglingSymlink)
            {
                ASSERT_TRUE (file.replaceWithData (writer.oldContent.toRawUTF8(), writer.oldContent.getNumBytesAsUTF8()));
                ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), (mode_t) oldMode), 0);
                ASSERT_EQ (::chown (file.getFullPathName().toRawUTF8(), oldOwner, oldGroup), 0);
            }

            // A relative link from the link's folder, an absolute one through a chain.
            if (kind == Kind::symlinkChain)
            {
                // The path leads to the middle link by a relative name and the middle one to the
                // file by an absolute path, so a writer that resolves a single step would replace
                // the middle link.
                const auto middle = place.getChildFile (".middle link");
                ASSERT_EQ (::symlink (linked.getFullPathName().toRawUTF8(), middle.getFullPathName().toRawUTF8()), 0);
                ASSERT_EQ (::symlink (middle.getFileName().toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
            }
            else if (linksThrough)
            {
                // For states/Clean.state the relative text is "../real/Clean.state". It counts
                // from the link's folder; resolved against the working directory it would lead
                // elsewhere.
                const auto text = kind == Kind::otherFileSystem ? linked.getFullPathName() : linked.getRelativePathFrom (place);
                ASSERT_EQ (::symlink (text.toRawUTF8(), path.getFullPathName().toRawUTF8()), 0);
            }
            else if (kind == Kind::hardLink)
            {
                // Made after the content is in place: replaceWithData goes through a temporary
                // file, which would part two names linked before it.
                ASSERT_EQ (::link (path.getFullPathName().toRawUTF8(), otherName.getFullPathName().toRawUTF8()), 0);
            }

            // Taken with the links in place, so it holds the link text and inode that the save
            // must leave alone.
            const auto before = statusOf (path);
            const auto namesBefore = namesInFolder (place), realNamesBefore = namesInFolder (real);

            // Closed only now, since the file and its links had to be created in it first.
            if (kind == Kind::readOnlyFolder)
                ASSERT_EQ (::chmod (place.getFullPathName().toRawUTF8(), 0555), 0);

            const auto told = writer.save (path);

            // Opened again straight after the save, because nothing in the folder could be deleted
            // while it is 0555.
            if (kind == Kind::readOnlyFolder)
                ::chmod (place.getFullPathName().toRawUTF8(), 0755);

            if (showTold)
                std::cout << "| " << writer.name << " | " << kindName << " | " << (told.saved ? "saved" : told.message.replace ("\n", " ")) << " |"
                          << std::endl;

            // What the user is told.
            const auto refused = kind == Kind::readOnlyFolder || (kind == Kind::readOnlyFile && ! writer.savesBesideAnythingThere);
            // A read-only file doesn't stop a take, which goes under another name, but a read-only
            // folder stops all the writers.
            EXPECT_EQ (told.saved, ! refused) << "told: " << told.message;

            if (refused)
            {
                // The two refusals have to be told apart: one speaks of "read-only", the other
                // names the folder in full. The file's name is required too, except from a take.
                EXPECT_TRUE (told.message.contains (kind == Kind::readOnlyFile ? "read-only" : "folder " + place.getFullPathName() + " is not writable"))
                    << "told: " << told.message;
                EXPECT_TRUE (told.message.contains (path.getFileName()) || writer.savesBesideAnythingThere) << "told: " << told.message;
            }
            else
            {
                EXPECT_EQ (told.message, juce::String());
            }

            // What the path is afterwards: the same link, or the same kind of file; a hard link
            // still the same file under both names.
            const auto after = statusOf (path);
            EXPECT_EQ (after.isLink, before.isLink);
            // Comparing the text also catches a relative link that was remade as an absolute one
            // to the same file.
            EXPECT_EQ (after.linkText, before.linkText);
            // A path that vanished fails here as well, because its zeroed mode is not that of a
            // regular file.
            EXPECT_TRUE (after.isLink || S_ISREG (after.info.st_mode));

            if (kind == Kind::hardLink)
            {
                // An unchanged inode means the content was written into the existing file; a new
                // file renamed over the path would have another one and leave the old content
                // under the other name.
                EXPECT_EQ (after.info.st_ino, before.info.st_ino) << "the hard link was split";
                EXPECT_EQ (statusOf (otherName).info.st_ino, before.info.st_ino);
            }

            // The content, the mode, the owner and the group of the file that holds it.
            const auto replaced = ! refused && ! writer.savesBesideAnythingThere;
            // Read from the file that holds the content, so for a link it shows whether the save
            // reached the target.
            const auto content = contentOf (file);

            const juce::MemoryBlock oldContent (writer.oldContent.toRawUTF8(), writer.oldContent.getNumBytesAsUTF8());

            // The start alone would not do: the old and new settings both begin with "<?xml", so
            // the bytes must differ too. A take beside a dangling link has no old content to
            // compare and matches neither branch.
            if (replaced)
                EXPECT_TRUE (content != oldContent && startsWith (content, writer.newContentStart)) << "the file holds " << content.toString();
            else if (kind != Kind::danglingSymlink)
                EXPECT_TRUE (content == oldContent) << "the file holds " << content.toString();

            if (kind == Kind::hardLink)
                EXPECT_TRUE (contentOf (otherName) == content);

            // A dangling link had no file whose mode or owner could be kept, so it is left out.
            // The mask 07777 drops the file type bits and keeps the permissions.
            if (struct stat info {}; kind != Kind::danglingSymlink && ::stat (file.getFullPathName().toRawUTF8(), &info) == 0)
            {
                EXPECT_EQ (info.st_mode & 07777, (mode_t) oldMode);
                EXPECT_EQ (info.st_uid, oldOwner);
                EXPECT_EQ (info.st_gid, oldGroup);
            }

            // Nothing else beside it; a take is saved under the next free name.
            auto expectedNames = namesBefore, expectedRealNames = realNamesBefore;

            // With Riff.wav taken, the take becomes Riff_1.wav. A dangling link holds the name as
            // well: the take goes beside it and its target is not created.
            if (writer.savesBesideAnythingThere && ! refused)
                expectedNames.add (path.getFileNameWithoutExtension() + "_1" + path.getFileExtension());

            // Saving through a dangling link creates the file it names, in the other folder, and
            // leaves the link as it was.
            if (kind == Kind::danglingSymlink && replaced)
                expectedRealNames.add (linked.getFileName());

            // The names added above stand at the end, so the lists are sorted again,
            // case-sensitively, before the comparison.
            expectedNames.sort (false);
            expectedRealNames.sort (false);
            EXPECT_EQ (namesInFolder (place).joinIntoString (", "), expectedNames.joinIntoString (", "));
            EXPECT_EQ (namesInFolder (real).joinIntoString (", "), expectedRealNames.joinIntoString (", "));

            // This folder is outside the test home, so it is removed here; the next writer creates
            // it again under the same name.
            if (kind == Kind::otherFileSystem)
                real.deleteRecursively();
        }
    }

    // These are static and outlive the test, so they are put back or emptied; later tests in the
    // same process would otherwise see folders of these cases.
    StateAndPresetManager::presetDirectory = savedPresetFolder;
    StateAndPresetManager::allPresetFilesAvailable.clear();
    StateAndPresetManager::userPresetFolders.clear();
    StateAndPresetManager::userPresetFolderNames.clear();
    StateAndPresetManager::userPresetNamesByFolders.clear();
}
