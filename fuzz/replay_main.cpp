// The main of a fuzz target outside a fuzzing build: it hands the empty input
// and then every file of the folders and files on the command line to the
// target, as libFuzzer does with a corpus it is told to run. A crash, an
// uncaught exception or a broken property (FUZZ_CHECK aborts) ends the
// program unsuccessfully, naming the file, so the test that replays the
// committed inputs says which one to look at.
//
//   fuzz_TARGET PATH...   each PATH a file, or a folder read with its subfolders
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

// Built with the sanitizers (scripts/test --sanitize), a finding ends the
// program inside their runtime, past any handler of ours; the runtime calls
// this hook first. Weak, so that a build without them links all the same.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace
{

namespace fs = std::filesystem;

// The input being run, for the signal handler: a fixed buffer, since the
// handler may not allocate.
char g_current[4096] = "";

void sayCurrentInput()
{
    static const char prefix[] = "replay: failed on input ";
    const ssize_t ignored[] = {write(STDERR_FILENO, prefix, sizeof prefix - 1),
                               write(STDERR_FILENO, g_current, std::strlen(g_current)),
                               write(STDERR_FILENO, "\n", 1)};
    (void)ignored;
}

void onFatalSignal(int signal)
{
    sayCurrentInput();
    // The default action then ends the program with the signal's own status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void nameTheInputOnDeath()
{
    for (const int signal : {SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        struct sigaction previous = {};
        sigaction(signal, nullptr, &previous);
        // A sanitizer's handler stays: it reports more than we could, and
        // its death callback names the input.
        if (previous.sa_handler != SIG_DFL)
            continue;
        struct sigaction action = {};
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(sayCurrentInput);
}

// The files to replay, those of a folder in name order: the block import
// target keeps its track file from one input to the next, so the order has
// to be the same on every run for a failure to come back.
bool collectInputs(const char *arg, std::vector<fs::path> &out)
{
    const fs::path path(arg);
    std::error_code error;
    if (fs::is_regular_file(path, error)) {
        out.push_back(path);
        return true;
    }
    if (!fs::is_directory(path, error)) {
        std::fprintf(stderr, "replay: %s is neither a file nor a folder\n", arg);
        return false;
    }
    std::vector<fs::path> files;
    for (const fs::directory_entry &entry : fs::recursive_directory_iterator(path, error))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    if (error || files.empty()) {
        // A folder that lost its inputs would otherwise pass by testing nothing.
        std::fprintf(stderr, "replay: %s holds no input%s%s\n", arg, error ? ": " : "",
                     error ? error.message().c_str() : "");
        return false;
    }
    std::sort(files.begin(), files.end());
    out.insert(out.end(), files.begin(), files.end());
    return true;
}

bool readInput(const fs::path &path, std::vector<char> &bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// Runs one input from a buffer of exactly its size, as libFuzzer does, so
// that AddressSanitizer sees a read past its end.
bool runInput(const std::string &name, const std::vector<char> &bytes)
{
    std::snprintf(g_current, sizeof g_current, "%s", name.c_str());
    const std::unique_ptr<uint8_t[]> copy(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), copy.get());
    int result = 0;
    try {
        result = LLVMFuzzerTestOneInput(copy.get(), bytes.size());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "replay: input %s: uncaught exception: %s\n", name.c_str(), e.what());
        return false;
    } catch (...) {
        std::fprintf(stderr, "replay: input %s: uncaught exception\n", name.c_str());
        return false;
    }
    // 0 runs the input, -1 keeps it out of the corpus; libFuzzer reserves
    // every other value.
    if (result != 0 && result != -1) {
        std::fprintf(stderr, "replay: input %s: the target returned %d\n", name.c_str(), result);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE_OR_FOLDER...\n", argv[0]);
        return 2;
    }
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i)
        if (!collectInputs(argv[i], inputs))
            return 2;

    nameTheInputOnDeath();
    if (!runInput("(the empty input)", {}))
        return 1;
    for (const fs::path &path : inputs) {
        std::vector<char> bytes;
        if (!readInput(path, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
            return 2;
        }
        if (!runInput(path.string(), bytes))
            return 1;
    }
    std::printf("replay: %zu inputs and the empty one, none failed\n", inputs.size());
    return 0;
}
