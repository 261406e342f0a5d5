// What the store of earlier versions costs, in page faults (minor faults, as
// /usr/bin/time -v counts them), not in time: a save of a hero whose store holds
// no version against one whose store holds 100, and `kldsheet fassungen` against
// `kldsheet show` on the hero with 100 versions. Each figure is the smallest of
// several runs, each run a process of its own (as /usr/bin/time -v measures a
// program). A save is what "&Speichern" does with the files: keep the version,
// then write the pair.
// Usage: kld_bench_store_faults [KLDSHEET]   (default: kldsheet of this build)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/savefile.h"
#include "state/versions.h"

namespace {

constexpr int kRuns = 7;

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string heroBytes(int n)
{
    std::string b(148, '\0');
    b[0] = static_cast<char>(n & 0xff);
    b[1] = static_cast<char>((n >> 8) & 0xff);
    return b;
}

// One save as the program makes it: the version first, then the pair.
void save(const kld::VersionStore& store, const std::string& hero, int n)
{
    const std::string kld = heroBytes(n), tkl(50, static_cast<char>(n));
    const std::vector<std::string> files = kld::heroFiles(hero);
    std::string history;
    if (!store.keep(files, {kld, tkl}, &history)) std::fprintf(stderr, "keeping failed\n");
    std::vector<kld::FileToSave> pair{{files[0], kld, {}}, {files[1], tkl, {}}};
    kld::writeFilesAtomically(pair);
    store.noteWritten(history, {kld, tkl});
}

// The page faults of a process, the smallest of kRuns.
long processFaults(const std::vector<std::string>& args, int runs)
{
    long best = -1;
    std::fflush(stdout);
    for (int run = 0; run < runs; ++run) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        int status = 0;
        rusage u{};
        ::wait4(pid, &status, 0, &u);
        best = best < 0 ? u.ru_minflt : std::min<long>(best, u.ru_minflt);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    // One save in a process of its own: --save DATA HERO N.
    if (argc == 5 && std::string(argv[1]) == "--save") {
        save(kld::VersionStore(argv[2]), argv[3], std::atoi(argv[4]));
        return 0;
    }
    const std::string self = argv[0];
    const std::string kldsheet = argc > 1 ? argv[1] : KLDSHEET_PATH;
    char pattern[] = "/tmp/kld-bench-store-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    const std::string dir = pattern;
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    const std::string data = dir + "/data/kld-zurez";
    const kld::VersionStore store(data);

    int n = 1;
    const std::string empty = dir + "/Leer.kld";
    const std::string full = dir + "/Voll.kld";
    save(store, full, n++);
    for (size_t i = 0; i < kld::kMaxVersions; ++i) save(store, full, n++);
    std::printf("versions kept of Voll.kld: %zu\n", store.list(full).size());

    // A save of a hero of which no version is kept yet: the hero is there, its
    // store folder is not (each run removes what the one before kept).
    long none = -1;
    for (int run = 0; run < kRuns; ++run) {
        std::filesystem::remove_all(store.folderFor(empty));
        writeFile(empty, heroBytes(0));
        const long f = processFaults({self, "--save", data, empty, std::to_string(n++)}, 1);
        none = none < 0 ? f : std::min(none, f);
    }
    const long hundred = processFaults({self, "--save", data, full, std::to_string(n++)}, kRuns);
    std::printf("%-44s %10s\n", "", "minor faults");
    std::printf("%-44s %10ld\n", "save, no version kept yet", none);
    std::printf("%-44s %10ld\n", "save, 100 versions kept", hundred);
    std::printf("%-44s %10.2f\n", "ratio (at most 1.2)", none > 0 ? double(hundred) / double(none) : 0.0);

    const long show = processFaults({kldsheet, "show", full}, kRuns);
    const long versions = processFaults({kldsheet, "fassungen", full}, kRuns);
    std::printf("%-44s %10ld\n", "kldsheet show Voll.kld", show);
    std::printf("%-44s %10ld\n", "kldsheet fassungen Voll.kld (100 versions)", versions);
    std::printf("%-44s %10.2f\n", "ratio (at most 1.2)", show > 0 ? double(versions) / double(show) : 0.0);

    std::filesystem::remove_all(dir);
    return 0;
}
