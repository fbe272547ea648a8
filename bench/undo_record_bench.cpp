// What keeping the undo record costs a run: the recorder alone, move by move,
// with each file's identity as the listing gives it, beside the floor of one
// write() per move that a plain log would cost.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "bench/bench_folder.h"
#include "core/undo/run_journal.h"
#include "platform/directory.h"

namespace korimba::bench {
namespace {

void RecordSizes(benchmark::internal::Benchmark* b) {
    b->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

struct Moves {
    std::vector<std::string> from;
    std::vector<std::string> to;
    std::vector<KnownFile> listed;  // the files as a listing gives them to the run
    explicit Moves(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) {
            from.push_back(RealisticName(i));
            to.push_back("photo" + std::to_string(i + 1) + ".jpg");
            const auto t = static_cast<std::int64_t>(1700000000 + i);
            listed.push_back({4096 + i, t, t * 1000000000, 1000 + i, 0});
        }
    }
};

void BM_UndoRecord(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Moves moves(n);
    BenchFolder folder(0);
    BenchFolder stateFolder(0);  // the records go here, not into the user's state
    const platform::Directory dir = platform::Directory::Open(folder.path()).value();
    for (auto _ : state) {
        RunJournal journal(dir, nullptr, stateFolder.path());
        std::size_t reserve = 0;
        for (std::size_t i = 0; i < n; ++i)
            reserve += MoveRoom(moves.from[i].size(), moves.to[i].size());
        if (!journal.Open(reserve))
            state.SkipWithError("the record could not be made");
        for (std::size_t i = 0; i < n; ++i) {
            journal.BeforeMove(moves.from[i], moves.to[i], &moves.listed[i]);
            journal.AfterMove(moves.from[i], moves.to[i], 0);
        }
        if (!journal.Close())
            state.SkipWithError("the record could not be written");
    }
}
BENCHMARK(BM_UndoRecord)->Apply(RecordSizes);

// The same lines written with one write() per move and one per result.
void BM_UndoRecordWriteFloor(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    const Moves moves(n);
    BenchFolder stateFolder(0);
    const std::string path = stateFolder.path() + "/floor";
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        for (std::size_t i = 0; i < n; ++i) {
            std::string line = "m " + std::to_string(moves.from[i].size()) + " " + moves.from[i] +
                               " " + std::to_string(moves.to[i].size()) + " " + moves.to[i] + "\n";
            benchmark::DoNotOptimize(write(fd, line.data(), line.size()));
            benchmark::DoNotOptimize(write(fd, "= 0\n", 4));
        }
        close(fd);
    }
}
BENCHMARK(BM_UndoRecordWriteFloor)->Apply(RecordSizes);

}  // namespace
}  // namespace korimba::bench
