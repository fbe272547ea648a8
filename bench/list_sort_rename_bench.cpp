// Speed of the listing, the sort and the run, each beside the floor the
// system calls or the standard library set for the same work.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_folder.h"
#include "bench/heap_count.h"
#include "cli/command.h"
#include "core/folder/listing.h"
#include "core/folder/ordering.h"
#include "core/job.h"
#include "core/rename/resequence.h"
#include "core/rename/run.h"
#include "core/undo/run_journal.h"
#include "core/undo/undo.h"
#include "platform/directory.h"

namespace korimba::bench {
namespace {

// Folders that the read-only cases share, made once per size.
const BenchFolder& SharedFolder(std::size_t n) {
    static std::map<std::size_t, std::unique_ptr<BenchFolder>> folders;
    auto& folder = folders[n];
    if (!folder)
        folder = std::make_unique<BenchFolder>(n);
    return *folder;
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Heap bytes per row: what the case held at its most beyond what was held
// before it, over its rows.
class HeapPerRow {
  public:
    HeapPerRow() : before_(HeapInUse()) { ResetHeapPeak(); }
    double PeakPerRow(std::size_t rows) const {
        return static_cast<double>(HeapPeak() - before_) /
               static_cast<double>(std::max<std::size_t>(rows, 1));
    }
    double HeldPerRow(std::size_t rows) const {
        return static_cast<double>(HeapInUse() - before_) /
               static_cast<double>(std::max<std::size_t>(rows, 1));
    }

  private:
    std::size_t before_;
};

void BM_ListFill(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const BenchFolder& folder = SharedFolder(n);
    double held = 0, peak = 0;
    for (auto _ : state) {
        FileList list;
        const HeapPerRow heap;
        benchmark::DoNotOptimize(ListFolder(list, platform::Directory::Open(folder.path()).value(),
                                            {SortDirection::Ascending}));
        held = heap.HeldPerRow(list.Count());
        peak = heap.PeakPerRow(list.Count());
        benchmark::DoNotOptimize(list);
    }
    state.counters["rows"] = static_cast<double>(n);
    // Heap bytes a row holds once listed, names included (the names here are
    // 8-22 bytes), and the most the listing and its sort held on the way.
    state.counters["heap_per_row"] = held;
    state.counters["peak_heap_per_row"] = peak;
}
BENCHMARK(BM_ListFill)->Apply(Sizes);

void BM_ListFloor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const BenchFolder& folder = SharedFolder(n);
    for (auto _ : state) {
        const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        DIR* dir = fdopendir(fd);
        std::uint64_t total = 0;
        while (const dirent* d = readdir(dir)) {
            struct statx sx;
            if (statx(fd, d->d_name, 0, STATX_TYPE | STATX_SIZE | STATX_BTIME, &sx) == 0) {
                total += sx.stx_size + sx.stx_btime.tv_sec;
            }
        }
        closedir(dir);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ListFloor)->Apply(Sizes);

// The names of the shared folder in a shuffled order, as entries.
std::vector<FileEntry> ShuffledEntries(std::size_t n) {
    std::vector<FileEntry> entries;
    for (std::string& name : SharedFolder(n).Names())
        entries.push_back({std::move(name), 0, 0});
    std::shuffle(entries.begin(), entries.end(), std::mt19937(42));
    return entries;
}

void BM_SortByName(benchmark::State& state) {
    const auto entries = ShuffledEntries(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        FileList list;
        for (const FileEntry& e : entries)
            list.Append(e);
        state.ResumeTiming();
        SortByColumn(list, kColumnFile, SortDirection::Ascending);
        benchmark::DoNotOptimize(list);
    }
}
BENCHMARK(BM_SortByName)->Apply(Sizes);

void BM_SortFloor(benchmark::State& state) {
    const auto entries = ShuffledEntries(static_cast<std::size_t>(state.range(0)));
    std::vector<std::string> names;
    for (const FileEntry& e : entries)
        names.push_back(e.name);
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> copy = names;
        state.ResumeTiming();
        std::sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
            return std::strcmp(a.c_str(), b.c_str()) < 0;
        });
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_SortFloor)->Apply(Sizes);

std::string AddedNameForRound(int round) {
    std::string added = "r";
    added += std::to_string(round);
    added += '_';
    return added;
}

// The folder listed as the window lists it, every row selected, and the
// folder it was listed from.
struct Listed {
    FileList list;
    std::optional<platform::FolderIdentity> from;
};
Listed ListedAllSelected(const std::string& folder) {
    Listed listed;
    listed.from = ListFolderAt(listed.list, folder, SortDirection::Ascending).identity;
    listed.list.SetAllSelected(true);
    return listed;
}

// A job's progress as the window follows it: the moves reported to `moves`,
// the rebuild to `listing`, `current` the one under way.
class WindowLikeJob final : public JobObserver {
  public:
    WindowLikeJob(RunControl* moves = nullptr, RunControl* listing = nullptr,
                  std::atomic<RunControl*>* current = nullptr)
        : moves_(moves), listing_(listing), current_(current) {}
    RunControl* Begin(JobStep step) override {
        RunControl* control = step == JobStep::Listing ? listing_ : moves_;
        if (current_ != nullptr && control != nullptr)
            *current_ = control;
        return control;
    }

  private:
    RunControl* moves_;
    RunControl* listing_;
    std::atomic<RunControl*>* current_;
};

// The run (or renumbering) as the window makes it: a job of the rows
// selected in `listed`, the moves, then the list rebuilt.
JobOutcome RunAsTheWindow(const Listed& listed, const std::string& folder, Naming naming,
                          const std::string& stateFolder, JobObserver& observer,
                          JobMode mode = JobMode::Run, bool rebuild = true) {
    JobRequest request;
    request.mode = mode;
    request.folder = folder;
    request.execute = true;
    request.naming = std::move(naming);
    request.handed = &listed.list;
    request.listedFrom = listed.from;
    request.rebuild = rebuild;
    request.stateFolder = stateFolder;
    FolderJob job(std::move(request), observer);
    return std::move(job.Run());
}

// Each iteration renames every file of the folder with a fresh added name,
// so no run meets a name it would not change. With record:1 the run keeps its
// undo record (in a state folder of its own), as every real run does; with
// record:0 it keeps none, which shows what recording costs.
void BM_Run(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const bool record = state.range(1) != 0;
    BenchFolder folder(n);
    BenchFolder stateFolder(0);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Listed listed = ListedAllSelected(folder.path());
        const std::string added = AddedNameForRound(round++);
        state.ResumeTiming();
        // The run as the window makes it: its rows taken from the list, the
        // moves, then the list rebuilt.
        const HeapPerRow heap;
        WindowLikeJob observer;
        const JobOutcome job = RunAsTheWindow(listed, folder.path(), Naming{added, 6},
                                              record ? stateFolder.path() : "", observer);
        const RunOutcome& outcome = job.run;
        if (outcome.Count(RowAction::Move) != n || !job.rebuilt)
            state.SkipWithError("not every file moved");
        if (record && outcome.recordError != 0)
            state.SkipWithError("the run was not recorded");
        benchmark::DoNotOptimize(outcome);
        state.counters["peak_heap_per_row"] = heap.PeakPerRow(n);
    }
}
BENCHMARK(BM_Run)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->ArgNames({"", "record"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// From 元に戻す (or korimba-cli --undo) to its question, after a run of every
// file of the folder: the job opens the folder, takes its turn, finds the run
// to undo and counts the files it renamed. The question is answered no, so
// nothing moves and every iteration asks about the same run.
class DeclinesUndo final : public JobObserver {
  public:
    bool ConfirmUndo(const RecordedRun& run) override {
        const platform::Result<RunTally> tally = TallyOf(run);
        files = tally ? tally->files : 0;
        return false;
    }
    std::uint64_t files = 0;
};

void BM_UndoQuestion(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    BenchFolder folder(n);
    BenchFolder stateFolder(0);
    {
        const Listed listed = ListedAllSelected(folder.path());
        WindowLikeJob observer;
        const JobOutcome run = RunAsTheWindow(listed, folder.path(), Naming{"u", 6},
                                              stateFolder.path(), observer, JobMode::Run, false);
        if (run.run.Count(RowAction::Move) != n)
            state.SkipWithError("not every file moved");
    }
    for (auto _ : state) {
        JobRequest request;
        request.mode = JobMode::Undo;
        request.folder = folder.path();
        request.execute = true;
        request.stateFolder = stateFolder.path();
        DeclinesUndo observer;
        FolderJob job(std::move(request), observer);
        benchmark::DoNotOptimize(job.Run());
        if (observer.files != n)
            state.SkipWithError("the question did not count every file");
    }
}
BENCHMARK(BM_UndoQuestion)->Apply(Sizes);

// Reads a control's progress every 50 ms, as the progress window does,
// until stopped.
class ProgressReader {
  public:
    explicit ProgressReader(const std::atomic<RunControl*>& control)
        : thread_([&control](std::stop_token stop) {
              std::mutex mutex;
              std::condition_variable_any wake;
              std::unique_lock lock(mutex);
              while (!stop.stop_requested()) {
                  if (const RunControl* c = control.load())
                      benchmark::DoNotOptimize(c->Read());
                  wake.wait_for(lock, stop, std::chrono::milliseconds(50), [] { return false; });
              }
          }) {}

  private:
    std::jthread thread_;
};

// BM_Run as the window does it: the rows taken from the list first, each
// move reported to a control and checked for a stop, the rebuild reporting
// each file to a second control, and the progress read all along.
void BM_RunWithProgress(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    BenchFolder folder(n);
    BenchFolder stateFolder(0);  // the records go here, not into the user's state
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const Listed listed = ListedAllSelected(folder.path());
        const std::string added = AddedNameForRound(round++);
        RunControl moves;
        RunControl listing;
        std::atomic<RunControl*> current{&moves};
        auto reader = std::make_unique<ProgressReader>(current);
        state.ResumeTiming();
        WindowLikeJob observer(&moves, &listing, &current);
        const JobOutcome job =
            RunAsTheWindow(listed, folder.path(), Naming{added, 6}, stateFolder.path(), observer);
        const RunOutcome& outcome = job.run;
        if (outcome.Count(RowAction::Move) != n || !job.rebuilt || job.rebuilt->Count() != n)
            state.SkipWithError("not every file moved");
        benchmark::DoNotOptimize(outcome);
        state.PauseTiming();
        reader.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunWithProgress)->Apply(Sizes);

void BM_RunFloor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    BenchFolder folder(n);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The same renames in the same order as the run: the list's order.
        FileList list;
        (void)ListFolderAt(list, folder.path(), SortDirection::Ascending);
        std::vector<std::string> names;
        for (std::size_t i = 0; i < list.Count(); ++i)
            names.emplace_back(list.Text(i, 0));
        std::vector<std::string> targets;
        targets.reserve(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) {
            std::string target = AddedNameForRound(round);
            target += std::to_string(i + 1);
            target += ExtensionOf(names[i]);
            targets.push_back(std::move(target));
        }
        ++round;
        const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        state.ResumeTiming();
        for (std::size_t i = 0; i < names.size(); ++i) {
            renameat2(fd, names[i].c_str(), fd, targets[i].c_str(), RENAME_NOREPLACE);
        }
        state.PauseTiming();
        close(fd);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RunFloor)->Apply(Sizes);

// A folder of `n` numbered photos, photo000001.jpg up.
std::string NumberedName(std::size_t number) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "photo%06zu.jpg", number);
    return buffer;
}

void MakeNumberedPhotos(const BenchFolder& folder, std::size_t n) {
    const int dir = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (std::size_t i = 1; i <= n; ++i) {
        const int fd = openat(dir, NumberedName(i).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd >= 0)
            close(fd);
    }
    close(dir);
}

// Each iteration renumbers a folder of numbered photos one number up: every
// file moves, each onto the name the next one leaves, so the plan must move
// the whole chain from its far end. The renumbering of rows handed in (the
// view of the folder, the plan, the moves and the undo record) is measured;
// the listing before it and the rebuild after it are not.
void BM_Resequence(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    BenchFolder folder(0);
    BenchFolder stateFolder(0);  // the records go here, not into the user's state
    MakeNumberedPhotos(folder, n);
    std::int64_t start = 2;
    for (auto _ : state) {
        state.PauseTiming();
        Listed listed = ListedAllSelected(folder.path());
        SortByColumn(listed.list, kColumnFile, SortDirection::Ascending);
        state.ResumeTiming();
        const HeapPerRow heap;
        WindowLikeJob observer;
        const JobOutcome job = RunAsTheWindow(listed, folder.path(), Naming{"photo", 6, start++},
                                              stateFolder.path(), observer, JobMode::Resequence,
                                              /*rebuild=*/false);
        const ResequenceOutcome& outcome = job.resequence;
        if (outcome.ending != ResequenceEnding::Completed || outcome.moves != n)
            state.SkipWithError("not every file moved up");
        benchmark::DoNotOptimize(outcome);
        state.counters["peak_heap_per_row"] = heap.PeakPerRow(n);
    }
}
BENCHMARK(BM_Resequence)->Apply(Sizes);

// The same shift as a bare renameat2 loop, the last file first.
void BM_ResequenceFloor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    BenchFolder folder(0);
    MakeNumberedPhotos(folder, n);
    std::size_t first = 1;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> names, targets;
        names.reserve(n);
        targets.reserve(n);
        for (std::size_t i = first + n; i-- > first;) {
            names.push_back(NumberedName(i));
            targets.push_back(NumberedName(i + 1));
        }
        ++first;
        const int fd = open(folder.path().c_str(), O_RDONLY | O_DIRECTORY);
        state.ResumeTiming();
        for (std::size_t i = 0; i < n; ++i)
            renameat2(fd, names[i].c_str(), fd, targets[i].c_str(), RENAME_NOREPLACE);
        state.PauseTiming();
        close(fd);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ResequenceFloor)->Apply(Sizes);

// korimba-cli as a whole, in this process, its output going to /dev/null:
// the preview, --renumber and --json on the shared folder (nothing moves),
// and --execute on a folder made afresh for each iteration. Beside the time,
// the most heap the command held, per file.
void CliCase(benchmark::State& state, std::vector<std::string> args, bool execute) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::FILE* devNull = std::fopen("/dev/null", "w");
    double peak = 0;
    for (auto _ : state) {
        std::unique_ptr<BenchFolder> fresh;
        std::vector<std::string> command = args;
        if (execute) {
            state.PauseTiming();
            fresh = std::make_unique<BenchFolder>(n);
            command.push_back(fresh->path());
            state.ResumeTiming();
        } else {
            command.push_back(SharedFolder(n).path());
        }
        const HeapPerRow heap;
        benchmark::DoNotOptimize(cli::RunCli(command, devNull, devNull));
        peak = heap.PeakPerRow(n);
        if (execute) {
            state.PauseTiming();
            fresh.reset();
            state.ResumeTiming();
        }
    }
    std::fclose(devNull);
    state.counters["peak_heap_per_row"] = peak;
}

void BM_CliPreview(benchmark::State& state) {
    CliCase(state, {"--name", "p"}, false);
}
BENCHMARK(BM_CliPreview)->Apply(Sizes);

// The same preview giving every file a number of its own: what grouping
// companion files costs.
void BM_CliPreviewNoCompanions(benchmark::State& state) {
    CliCase(state, {"--name", "p", "--no-companions"}, false);
}
BENCHMARK(BM_CliPreviewNoCompanions)->Apply(Sizes);

void BM_CliRenumber(benchmark::State& state) {
    CliCase(state, {"--renumber", "--name", "p"}, false);
}
BENCHMARK(BM_CliRenumber)->Apply(Sizes);

void BM_CliJson(benchmark::State& state) {
    CliCase(state, {"--json", "--name", "p"}, false);
}
BENCHMARK(BM_CliJson)->Apply(Sizes);

void BM_CliExecute(benchmark::State& state) {
    CliCase(state, {"--name", "p", "--execute"}, true);
}
BENCHMARK(BM_CliExecute)->Apply(Sizes);

}  // namespace
}  // namespace korimba::bench

int main(int argc, char** argv) {
    // Runs keep an undo record: keep it out of the user's home.
    char stateDir[] = "/tmp/korimba-bench-state-XXXXXX";
    if (mkdtemp(stateDir) != nullptr)
        setenv("XDG_STATE_HOME", stateDir, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::string cleanup = std::string("rm -rf '") + stateDir + "'";
    return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
