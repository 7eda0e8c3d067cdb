// What stands under the output name, and what becomes of it when a command writes there: a
// regular file is replaced by a complete new file, a FIFO, a pipe or a device is written
// directly, and an output that cannot be written is refused, as it always was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "command_test_support.h"

namespace {

constexpr uint32_t BlockOffset = 0x100;
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

struct stat StatusOf(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
    return status;
}

// Reads what a FIFO or pipe holds now, without waiting for more.
std::string DrainWithoutWaiting(int descriptor) {
    fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);
    std::string bytes;
    char chunk[65536];
    ssize_t got;
    while ((got = read(descriptor, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(got));
    return bytes;
}

// The installation's folder, opened to another user who runs the tool there.
void OpenToEveryone(const ToolInstallation& installation) {
    ASSERT_EQ(chmod(installation.Directory().c_str(), 0777), 0);
}

bool CanRunAsAnotherUser() { return geteuid() == 0 && !TestingWindowsBuild(); }

// The two commands that replace their whole output: decompress from a ROM that holds 3,000
// bytes compressed, and compress those bytes at offset 0. Each with what it writes.
struct ReplacingCommand {
    const char* command;
    std::string input;
    const char* address;
    std::string writes;

    std::vector<std::string> To(const std::string& output) const {
        return CommandLine(command, input, output, address);
    }
};

std::vector<ReplacingCommand> ReplacingCommands(const ToolInstallation& installation) {
    const std::string payload = RepetitiveData(3000);
    const std::string rom = installation.Path("rom.bin");
    const std::string block = WriteRomWithBlock(installation, rom, payload, BlockOffset);
    const std::string input = installation.Path("data.bin");
    WriteWholeFile(input, payload);
    return {{"-d", rom, "100", payload}, {"-c", input, "0", block}};
}

TEST(OutputWrite, AnExistingOutputGetsANewFileWithTheOldPermissions) {
    if (TestingWindowsBuild()) GTEST_SKIP() << "Windows files have no permission bits";
    ToolInstallation installation;
    const std::vector<ReplacingCommand> commands = ReplacingCommands(installation);
    for (const ReplacingCommand& c : commands) {
        SCOPED_TRACE(c.command);
        const std::string output = installation.Path("out.bin");
        const std::string hard_link = installation.Path("old-name.bin");
        WriteWholeFile(output, NoiseData(20000));
        ASSERT_EQ(chmod(output.c_str(), 0604), 0);
        ASSERT_EQ(link(output.c_str(), hard_link.c_str()), 0);

        const ProcessResult result = installation.Run(c.To(output));

        EXPECT_TRUE(EndsWith(result.out, "\nDone!\n")) << result.out;
        EXPECT_TRUE(SameBytes(ReadWholeFile(output), c.writes));
        EXPECT_EQ(StatusOf(output).st_mode & 07777, 0604u);
        EXPECT_NE(StatusOf(output).st_ino, StatusOf(hard_link).st_ino);
        EXPECT_TRUE(SameBytes(ReadWholeFile(hard_link), NoiseData(20000))) << "the other name keeps the old file";
        EXPECT_EQ(TemporaryFiles(installation.Directory()), std::vector<std::string>());
        ASSERT_EQ(unlink(output.c_str()), 0);
        ASSERT_EQ(unlink(hard_link.c_str()), 0);
    }

    // A new output gets what a new file gets under the umask.
    const mode_t mask = umask(022);
    umask(mask);
    const std::string created = installation.Path("created.bin");
    ASSERT_EQ(installation.Run(commands[0].To(created)).status, 0);
    EXPECT_EQ(StatusOf(created).st_mode & 07777, 0666u & ~mask);
    EXPECT_EQ(ReadWholeFile(created), commands[0].writes);
}

TEST(OutputWrite, ASymbolicLinkOutputStaysALinkAndItsTargetGetsTheBlock) {
    // Windows links are reparse points, which the tool follows; Wine shows a POSIX link as the
    // file it names, so there is no Windows link to make here.
    if (TestingWindowsBuild()) GTEST_SKIP() << "Wine shows a POSIX link as a plain file";
    ToolInstallation installation;
    const ReplacingCommand decompress = ReplacingCommands(installation)[0];
    const std::string folder = installation.Path("elsewhere");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string target = folder + "/target.bin";
    const std::string link_path = installation.Path("link.bin");
    WriteWholeFile(target, "old content");
    ASSERT_EQ(symlink("elsewhere/target.bin", link_path.c_str()), 0);

    const ProcessResult result = installation.Run(decompress.To(link_path));

    EXPECT_TRUE(EndsWith(result.out, ConsoleText("\nDone!\n"))) << result.out;
    EXPECT_TRUE(S_ISLNK(StatusOf(link_path).st_mode));
    EXPECT_EQ(ReadWholeFile(target), decompress.writes);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>());
    EXPECT_EQ(TemporaryFiles(installation.Directory()), std::vector<std::string>());
}

// A FIFO, a pipe and a device take the block as a stream: there is no file to replace, and no
// start to seek to.
TEST(OutputWrite, StreamsAndDevicesAreWrittenDirectly) {
    ToolInstallation installation;
    for (const ReplacingCommand& c : ReplacingCommands(installation)) {
        SCOPED_TRACE(c.command);
        const ProcessResult device = installation.Run(c.To(TestingWindowsBuild() ? "NUL" : "/dev/null"));
        EXPECT_TRUE(EndsWith(device.out, ConsoleText("\nDone!\n"))) << device.out;
        EXPECT_EQ(device.status, 0);
        if (TestingWindowsBuild()) continue;  // FIFOs and descriptor paths are POSIX's

        // A FIFO, with a reader already waiting.
        const std::string fifo = installation.Path("fifo");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        const ProcessResult to_fifo = installation.Run(c.To(fifo));
        EXPECT_TRUE(EndsWith(to_fifo.out, "\nDone!\n")) << to_fifo.out;
        EXPECT_EQ(DrainWithoutWaiting(reader), c.writes);
        close(reader);
        unlink(fifo.c_str());

        // A pipe, named by the descriptor that the tool inherits, as a shell's >(…) names it.
        int pipe_ends[2];
        ASSERT_EQ(pipe(pipe_ends), 0);
        const ProcessResult to_pipe = installation.Run(c.To("/dev/fd/" + std::to_string(pipe_ends[1])));
        close(pipe_ends[1]);
        EXPECT_TRUE(EndsWith(to_pipe.out, "\nDone!\n")) << to_pipe.out;
        EXPECT_EQ(DrainWithoutWaiting(pipe_ends[0]), c.writes);
        close(pipe_ends[0]);
    }
}

// What could not be opened for writing before is still refused, and stays as it was: a file
// that may be read but not written, a folder, a name in a folder that does not exist. A
// rename would have replaced the read-only file, since its folder may be written.
TEST(OutputWrite, OutputsThatCannotBeWrittenAreRefusedAndLeftAsTheyWere) {
    ToolInstallation installation;
    const std::vector<ReplacingCommand> commands = ReplacingCommands(installation);
    const std::string read_only = installation.Path("read-only.bin");
    WriteWholeFile(read_only, "keep me");
    ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
    const std::string folder = installation.Path("a-folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    OpenToEveryone(installation);

    // Root may write any file, and so may Wine run as root: an ordinary user meets the
    // read-only file as users do.
    ProcessConditions as_user;
    const bool read_only_testable = CanRunAsAnotherUser();
    if (read_only_testable) as_user.user = {{Nobody, NoGroup}};

    std::vector<std::string> refused = {folder, installation.Path("no-such-folder/out.bin")};
    if (read_only_testable) refused.push_back(read_only);
    for (const ReplacingCommand& c : commands) {
        for (const std::string& output : refused) {
            SCOPED_TRACE(std::string(c.command) + " " + output);
            const ProcessResult result = installation.Run(c.To(output), {}, as_user);
            EXPECT_TRUE(EndsWith(result.out, ConsoleText("Could not open file " + output + " for writing.\n")))
                << result.out;
            EXPECT_EQ(result.status, 1);
        }
    }
    EXPECT_EQ(ReadWholeFile(read_only), "keep me");
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_EQ(TemporaryFiles(installation.Directory()), std::vector<std::string>());
    if (!read_only_testable) {
        GTEST_SKIP() << "the read-only case needs root, to run the tool as another user (Wine cannot be)";
    }
}

// A file that may be written in a folder that may not: no new file can be made beside it, so
// it is written where it stands, as before.
TEST(OutputWrite, AFileInAFolderThatMayNotBeWrittenIsWrittenInPlace) {
    if (!CanRunAsAnotherUser()) GTEST_SKIP() << "needs root, to run the tool as another user on POSIX";
    ToolInstallation installation;
    const ReplacingCommand decompress = ReplacingCommands(installation)[0];
    const std::string folder = installation.Path("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string output = folder + "/out.bin";
    WriteWholeFile(output, NoiseData(20000));
    ASSERT_EQ(chmod(output.c_str(), 0666), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    OpenToEveryone(installation);
    const ino_t inode = StatusOf(output).st_ino;

    ProcessConditions as_user;
    as_user.user = {{Nobody, NoGroup}};
    const ProcessResult result = installation.Run(decompress.To(output), {}, as_user);

    EXPECT_TRUE(EndsWith(result.out, "\nDone!\n")) << result.out;
    EXPECT_TRUE(SameBytes(ReadWholeFile(output), decompress.writes));
    EXPECT_EQ(StatusOf(output).st_ino, inode);
    EXPECT_EQ(TemporaryFiles(folder), std::vector<std::string>());
}

}  // namespace
